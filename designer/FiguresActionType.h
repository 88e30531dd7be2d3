/*
 * Names the two modes in which figures take gestures and the actions reported to listeners, each
 * with its 32-bit value written out.
 */
#pragma once

#include <cstdint>

namespace Kelvo3D::Designer {

enum class FigureBehaviourMode : std::int32_t { Transform = 0, Edit = 1 };

// What the figures manager reports through OnAction.
enum class FiguresActionType : std::int32_t {
    TransformMode = 0,
    EditMode = 1,
    Dragging = 2,
    Lifting = 3,
    Rotation = 4,
    SurfaceFinding = 5,
    SurfaceLosing = 6,
    MultipleSelection = 7,
    Deselection = 8,
    GroupSelection = 9,
    SingleSelection = 10,
};

}  // namespace Kelvo3D::Designer
