#pragma once
// Whether a figure record can become a figure: the one judgement both the Designer (through
// FigureCreator, which skips a record it fails) and kelvo-doc validate (which reports it) apply,
// so the tool never calls a document sound that the Designer opens with figures missing.

#include <optional>
#include <string>
#include <vector>

#include "document/KelvoScene.h"

namespace Kelvo3D::Figures {

class FigureRecordCheck {
public:
    FigureRecordCheck() = delete;

    // Why no figure can be made of the record, or none: a primitive type outside the five solids,
    // or a mesh whose arrays disagree. The text starts with the field, e.g.
    // "kelvoPrimitiveType = 99 is not a primitive type (0 to 4)" or
    // "renderer.mesh.uvs hold 2 coordinates for 3 vertices".
    static std::optional<std::string> Problem(const Document::KelvoPrimitiveObject& record);
    static std::optional<std::string> Problem(const Document::KelvoSketchObject& record);
    static std::optional<std::string> Problem(const Document::KelvoModelObject& record);

    // Why a figure is refused although its record is sound: its id is already in the scene.
    static constexpr const char* ID_IN_USE = "a figure with that id is already in the scene";

    // Every record of the scene that opening it into an empty Designer skips, in the order the
    // figures are built (primitives, sketches, models), one line each, led by the record's place,
    // e.g. "kelvoSketches[0].renderer.mesh.triangles[0].triangles[1] = 9 is not one of the 3
    // vertices" or "kelvoModels[2].id \"x\" is already the id of kelvoPrimitives[0]".
    static std::vector<std::string> SceneProblems(const Document::KelvoScene& scene);
};

}  // namespace Kelvo3D::Figures
