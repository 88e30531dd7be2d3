#include "history/MeshCommand.h"

#include <algorithm>
#include <limits>

#include "figures/MeshUtility.h"
#include "figures/PrimitiveShapes.h"

namespace Kelvo3D::History {
namespace {

// A torus lies flat, so half its height is the tube radius whatever its ring radius: the only
// record of the radius before an edit is the mesh the figure copied when the edit began.
std::optional<float> TubeRadiusOf(const Platform::Mesh& mesh) {
    if (mesh.Vertices().empty()) return std::nullopt;
    float low = std::numeric_limits<float>::max();
    float high = std::numeric_limits<float>::lowest();
    for (const auto& v : mesh.Vertices()) {
        low = std::min(low, v.y);
        high = std::max(high, v.y);
    }
    const float radius = (high - low) * 0.5f;
    if (!(radius > 0.0f)) return std::nullopt;
    return radius;
}

std::size_t BytesOf(const Platform::Mesh& mesh) {
    return mesh.Vertices().size() * sizeof(Platform::Vector3) + mesh.Normals().size() * sizeof(Platform::Vector3) +
           mesh.Tangents().size() * sizeof(Platform::Vector4) + mesh.Uv0().size() * sizeof(Platform::Vector2) +
           mesh.Uv3().size() * sizeof(Platform::Vector2) + mesh.IndexCount() * sizeof(int);
}

}  // namespace

void MeshCommand::Initialize(const std::vector<Figures::FigureActor*>& inputFigures) {
    for (Figures::FigureActor* figure : FiguresOrSelection(inputFigures)) {
        // Without the copy taken at the start of an edit there is no "before" to go back to.
        if (!figure || !figure->PreviousMesh || !figure->GetMesh()) continue;
        auto before = Figures::MeshExtension::Clone(figure->PreviousMesh.get());
        auto after = Figures::MeshExtension::Clone(figure->GetMesh().get());
        State previous{before, std::nullopt};
        State current{after, std::nullopt};
        if (auto* torus = dynamic_cast<Figures::TorusActor*>(figure)) {
            previous.TorusRadius = TubeRadiusOf(*before);
            current.TorusRadius = torus->Radius();
        }
        _ids.push_back(figure->Id);
        _previous.push_back(std::move(previous));
        _current.push_back(std::move(current));
    }
}

void MeshCommand::Do() { Restore(_current); }

void MeshCommand::Undo() { Restore(_previous); }

void MeshCommand::Restore(const std::vector<State>& states) {
    BeginReplay();
    for (std::size_t i = 0; i < _ids.size(); ++i) {
        Figures::FigureActor* figure = Find(_ids[i]);
        if (!figure || !figure->MeshContainer()) continue;
        const State& state = states[i];
        auto* torus = dynamic_cast<Figures::TorusActor*>(figure);
        // The radius first: setting it rebuilds the ring, which the stored copy then replaces
        // vertex for vertex.
        if (torus && state.TorusRadius) torus->UpdateTorusRemotely(*state.TorusRadius);
        if (!figure->GetMesh()) figure->MeshContainer()->SetSharedMesh(std::make_shared<Platform::Mesh>());
        Figures::MeshExtension::CopyFrom(*figure->GetMesh(), *state.Mesh);
        // The collider baked the mesh it was last given; without this, picks would still hit the
        // triangles from before the replay.
        if (figure->Collider()) figure->Collider()->SetSharedMesh(figure->GetMesh());
        SelectIfTransforming(*figure);
        if (torus)
            Sync().UpdateTorusMesh(_ids[i], torus->Radius(), true);
        else
            Sync().UpdateFigureMesh(_ids[i], state.Mesh->Vertices(), true);
    }
    EndReplay(_ids);
}

std::size_t MeshCommand::HeldBytes() const {
    std::size_t bytes = 0;
    for (const State& state : _previous) bytes += BytesOf(*state.Mesh);
    for (const State& state : _current) bytes += BytesOf(*state.Mesh);
    return bytes;
}

}  // namespace Kelvo3D::History
