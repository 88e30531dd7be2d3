/*
 * Judges whether figure records can be built and words each refusal as one line. Every kind of
 * record ends in the same mesh check, and primitives have their type checked before that. A whole
 * scene is judged by running its three arrays through one template, with a single map from id to
 * place shared between the passes, so an id taken by a primitive is also taken for sketches and
 * models.
 */
#include "figures/FigureRecordCheck.h"

#include <map>

#include "document/DocumentJson.h"
#include "document/KelvoMesh.h"

namespace Kelvo3D::Figures {

namespace {

// Puts the field path in front of the mesh finding, so the text locates it from the record down.
std::optional<std::string> MeshProblem(const Document::KelvoAssetObject& record) {
    if (auto problem = Document::FindMeshProblem(record.Renderer.Mesh)) return "renderer.mesh." + *problem;
    return std::nullopt;
}

// The id as a message shows it: ids come from documents, so quoted and escaped to stay one line.
std::string ShownId(const std::string& id) {
    try {
        return Document::JsonQuote(id);
    } catch (const std::exception&) {
        return "(an id that is not UTF-8)";
    }
}

// Adds at most one line per record: a repeated id is reported without checking the rest. If sound
// records kelvoPrimitives[0] and kelvoSketches[2] share an id, the line starts with
// kelvoSketches[2].id and names kelvoPrimitives[0].
template <typename Record>
void CheckRecords(const std::vector<Record>& records, const char* arrayName,
                  std::map<std::string, std::string>& seen, std::vector<std::string>& problems) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Record& record = records[i];
        const std::string place = std::string(arrayName) + "[" + std::to_string(i) + "]";
        // A skipped record takes no id, so a later record with its id is built; the order of the
        // checks is the creator's.
        if (const auto earlier = seen.find(record.Id); earlier != seen.end()) {
            problems.push_back(place + ".id " + ShownId(record.Id) + " is already the id of " +
                               earlier->second);
        } else if (auto problem = FigureRecordCheck::Problem(record)) {
            problems.push_back(place + "." + *problem);
        } else {
            seen.emplace(record.Id, place);
        }
    }
}

}  // namespace

std::optional<std::string> FigureRecordCheck::Problem(const Document::KelvoPrimitiveObject& record) {
    // Compared as a number because the enum can hold a value outside its names; 99 fails the upper
    // bound.
    const auto type = static_cast<std::int32_t>(record.KelvoPrimitiveType);
    if (type < static_cast<std::int32_t>(Document::KelvoPrimitiveType::Cube) ||
        type > static_cast<std::int32_t>(Document::KelvoPrimitiveType::Torus))
        return "kelvoPrimitiveType = " + std::to_string(type) + " is not a primitive type (0 to 4)";
    return MeshProblem(record);
}

std::optional<std::string> FigureRecordCheck::Problem(const Document::KelvoSketchObject& record) {
    return MeshProblem(record);
}

std::optional<std::string> FigureRecordCheck::Problem(const Document::KelvoModelObject& record) {
    return MeshProblem(record);
}

std::vector<std::string> FigureRecordCheck::SceneProblems(const Document::KelvoScene& scene) {
    std::map<std::string, std::string> seen;
    std::vector<std::string> problems;
    // The pass order decides which of two records sharing an id keeps it, so it must stay the
    // build order.
    CheckRecords(scene.KelvoPrimitives, "kelvoPrimitives", seen, problems);
    CheckRecords(scene.KelvoSketches, "kelvoSketches", seen, problems);
    CheckRecords(scene.KelvoModels, "kelvoModels", seen, problems);
    return problems;
}

}  // namespace Kelvo3D::Figures
