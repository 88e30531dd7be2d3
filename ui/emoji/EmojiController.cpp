/*
 * Launches the survey panel of a window only if the installed connection check, kept in the
 * current host's state, answers true at construction.
 */
#include "ui/emoji/EmojiController.h"

#include <utility>

#include "platform/host/Host.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/emoji/EmojiPanel.h"

namespace Kelvo3D::Controller {
namespace {

struct ConnectionSeam {
    std::function<bool()> IsConnected;
};

ConnectionSeam& Seam() { return Platform::Host::Current().State<ConnectionSeam>(); }

}  // namespace

void EmojiController::SetIsConnected(std::function<bool()> isConnected) { Seam().IsConnected = std::move(isConnected); }

bool EmojiController::IsConnected() {
    const std::function<bool()>& isConnected = Seam().IsConnected;
    // Tested first because calling an empty std::function throws std::bad_function_call.
    return isConnected && isConnected();
}

EmojiController::EmojiController(UI::DesignerWindow& designerWindow) {
    if (!IsConnected()) return;
    UI::EmojiPanel& panel = designerWindow.Panel<UI::EmojiPanel>();
    // Without this callback HandleSurveyDue shows nothing and only reschedules.
    panel.OnCanOpen = [] { return true; };
    panel.Launch();
}

}  // namespace Kelvo3D::Controller
