#pragma once
// The sixteen steps of the basic tutorial, in the order the user goes through them; a step's
// value is its index into the tutorial's animations, labels and animator states.

#include <array>
#include <cstdint>
#include <string_view>

namespace Kelvo3D::UI::DesignerWindowComponent {

enum class TutorialType : std::int32_t {
    Create = 0,
    Move,
    Scale,
    Appearance,
    Extrude,
    Duplicate,
    Undo,
    Redo,
    BoxSelect,
    Group,
    Ungroup,
    Rotate,
    Lift,
    Relocate,
    Erase,
    Draw,
};

inline constexpr int TUTORIAL_STEP_COUNT = 16;

// What the tutorial card shows for the step, and the name of the step's animator state.
inline constexpr std::array<std::string_view, TUTORIAL_STEP_COUNT> TUTORIAL_LABELS{
    "Create", "Move", "Scale", "Appearance", "Extrude", "Duplicate", "Undo", "Redo",
    "Box Select", "Group", "Ungroup", "Rotate", "Lift", "Relocate", "Erase", "Draw",
};

// Empty for a value outside the steps.
constexpr std::string_view TutorialLabel(TutorialType type) {
    const auto index = static_cast<std::int32_t>(type);
    return index >= 0 && index < TUTORIAL_STEP_COUNT ? TUTORIAL_LABELS[static_cast<std::size_t>(index)]
                                                     : std::string_view{};
}

}  // namespace Kelvo3D::UI::DesignerWindowComponent
