/*
 * Assembles the Designer's overlay canvas from builders that were added to a list kept in the
 * current host's state. A part has to be added before the window is made, because the list is read
 * once, while BuildDesignerWindow runs. RegisterResource hands that function to the resources
 * under the path the window registry gives.
 */
#include "ui/designer_window/DesignerWindow.h"

#include <algorithm>
#include <vector>

#include "platform/host/Host.h"
#include "platform/host/Resources.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/RectTransform.h"

namespace Kelvo3D::UI {
namespace {

struct NamedPart {
    std::string Name;
    int Order = 0;
    DesignerWindow::Part Build;
};

std::vector<NamedPart>& Parts() { return Platform::Host::Current().State<std::vector<NamedPart>>(); }

// Below the dialog (1000) and the loading window, above the scene's own canvas.
constexpr int CANVAS_SORT_ORDER = 100;

Platform::SceneObject& BuildDesignerWindow() {
    auto& window =
        Platform::SceneObject::Create(std::string(UI::UiManager::Info(DesignerWindow::WINDOW_ID).ResourcePath));
    window.AddComponent<Platform::RectTransform>().StretchToParent();
    window.AddComponent<Platform::Canvas>().SortOrder = CANVAS_SORT_ORDER;
    auto& scaler = window.AddComponent<Platform::CanvasScaler>();
    scaler.ReferenceResolution = {DesignerWindow::REFERENCE_WIDTH, DesignerWindow::REFERENCE_HEIGHT};
    // Sorting a copy leaves the stored list in adding order, and a builder that adds a part cannot
    // disturb the loop below. Parts added with orders 20, 10, 10 run as second, third, first.
    std::vector<NamedPart> parts = Parts();
    std::stable_sort(parts.begin(), parts.end(),
                     [](const NamedPart& a, const NamedPart& b) { return a.Order < b.Order; });
    for (const NamedPart& part : parts) part.Build(window);
    // Attached after the parts have run, so their panels already exist below the canvas.
    window.AddComponent<DesignerWindow>().SetRoot(&window);
    return window;
}

}  // namespace

void DesignerWindow::AddPart(std::string name, int order, Part build) {
    Parts().push_back({std::move(name), order, std::move(build)});
}

void DesignerWindow::ClearParts() { Parts().clear(); }

void DesignerWindow::RegisterResource() {
    Platform::Resources::Register(std::string(UI::UiManager::Info(WINDOW_ID).ResourcePath), BuildDesignerWindow);
}

void DesignerWindow::OnCreate() {
    PanelBase::OnCreate();
    SetActive(true);
}

}  // namespace Kelvo3D::UI
