#pragma once
// The designer menu: a drawer from the left edge with the Designer's scene-level entries (Save,
// Home, Collaborate, Export, Import, in this order). An inactive entry is drawn faint and ignores
// touches. A tap on an entry raises OnActionClick with its type and closes the drawer; what the
// entries do is the DesignerMenuController's.
//
// A window resource ("DesignerMenuView"), hidden until opened. Widget paths below it:
//   DesignerMenuView/Backdrop                 a tap beside the drawer closes it
//   DesignerMenuView/Drawer/BtnClose
//   DesignerMenuView/Drawer/Entries/<Type>    one button per entry, named after its type (Save, ...)

#include <cstdint>
#include <string>
#include <vector>

#include "platform/events/Event.h"
#include "ui/designer_menu/NavigationDrawerActionType.h"
#include "ui/windows/PanelBase.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::UI {

struct NavigationDrawerSettings {
    NavigationDrawerActionType Type = NavigationDrawerActionType::None;
    std::string Title;
    std::string IconId;
    bool Active = true;
};

class DesignerMenuView : public PanelBase {
public:
    static constexpr UiWindow WINDOW_ID = UiWindow::DesignerMenuView;
    static constexpr float INACTIVE_ALPHA = 0.13f;

    Platform::Event<NavigationDrawerActionType> OnActionClick;

    // Rebuilds the entries (the drawer keeps none from an earlier Designer).
    void Build(const std::vector<NavigationDrawerSettings>& entries);
    const std::vector<NavigationDrawerSettings>& Entries() const { return _entries; }

    void EnableRoot() override;
    void DisableRoot() override;

private:
    void Click(NavigationDrawerActionType type);

    std::vector<NavigationDrawerSettings> _entries;
    std::vector<Platform::ScopedSubscription> _subscriptions;
};

// Registers the "DesignerMenuView" resource.
void RegisterDesignerMenuViewResource();

}  // namespace Kelvo3D::UI
