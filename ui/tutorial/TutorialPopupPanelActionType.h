#pragma once
// What the user chose in the help pop-up; the designer controllers act on it.

#include <cstdint>

namespace Kelvo3D::UI::DesignerWindowComponent {

enum class TutorialPopupPanelActionType : std::int32_t {
    OpenTutorial = 0,
    OpenMessageUs = 1,
    OpenNews = 2,
    OpenVideo = 3,
};

}  // namespace Kelvo3D::UI::DesignerWindowComponent
