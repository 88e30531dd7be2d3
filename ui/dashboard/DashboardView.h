#pragma once
// The home screen after sign-in: a scrolling grid of the user's scenes (preview and name, newest
// first) after the fixed "new scene" tile, a first-scene button while there is none, a settings
// and a Teams button. It raises intents to its controller and talks to the cloud only to load
// previews: lazily, after the tiles are laid out, each cancelled when the dashboard hides.
// Scene tiles exist only while the view is shown.
//
// A window resource ("DashboardView"). Widget paths below it:
//   DashboardView/Header/BtnSettings, DashboardView/Header/BtnCollab, DashboardView/Header/TxtTitle
//   DashboardView/BtnFirstScene
//   DashboardView/ScrollRect/Viewport/Content/NewScene      the "new scene" tile
//   DashboardView/ScrollRect/Viewport/Content/Tile[i]       the scene tiles, in list order
//   DashboardView/DrawerEdge      the left edge's strip that pulls the user menu out

#include <map>
#include <string>
#include <vector>

#include "document/KelvoSceneApi.h"
#include "platform/events/Event.h"
#include "platform/host/Ref.h"
#include "platform/tasks/Cancellation.h"
#include "ui/dashboard/DashboardElement.h"
#include "ui/windows/PanelBase.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::Platform {
class ScrollRect;
class TouchScreenKeyboardWrapper;
}  // namespace Kelvo3D::Platform

namespace Kelvo3D::UI {

class DrawerEdgeHandle;

class DashboardView : public PanelBase {
public:
    static constexpr UiWindow WINDOW_ID = UiWindow::DashboardView;
    // The tile template's resource.
    static constexpr const char* TILE_RESOURCE = "DashboardElement";

    Platform::Event<> OnCreateNewKelvoScene;
    Platform::Event<std::string, std::string> OnSelectKelvoScene;  // id, name
    Platform::Event<std::string, std::string> OnRenameKelvoScene;  // id, name
    Platform::Event<std::vector<std::string>> OnDeleteKelvoScene;
    Platform::Event<> OnOpenUserPanel;
    Platform::Event<> OnOpenCollabPanel;

    // Hiding also cancels the running preview loads and destroys the scene tiles.
    void SetActive(bool active) override;
    void Initialize(const std::optional<std::vector<Document::KelvoSceneData>>& kelvoSceneData);
    void DeleteScenes(const std::vector<std::string>& sceneIds);

    // The scene tiles in grid order.
    std::vector<Dashboard::DashboardElement*> Elements() const;
    Dashboard::DashboardElement* Element(const std::string& id) const;
    Dashboard::DashboardElement* MainElement() const { return _mainDashboardElement.Get(); }
    std::size_t RunningPreviewLoads() const { return _cancellationTokenSources.size(); }

    // Set by the layout.
    Platform::Ref<Platform::Button> _btnFirstScene;
    Platform::Ref<Platform::Button> _btnSettings;
    Platform::Ref<Platform::ScrollRect> _scrlRect;
    Platform::Ref<Platform::Button> _btnCollab;
    Platform::Ref<Platform::TouchScreenKeyboardWrapper> _keyboard;
    Platform::Ref<DrawerEdgeHandle> _drawerEdge;

    void EnableRoot() override;
    void DisableRoot() override;

protected:
    void OnStart() override;
    void OnLateUpdate() override;

private:
    static Platform::Task<void> LoadPreview(Platform::Ref<DashboardView> self, std::string key, std::string sceneId,
                                            Platform::CancellationToken token);
    void EnsureMainElement();
    void ClearElements();
    void UpdateView();
    // Places the tiles in rows as wide as the screen allows.
    void LayoutTiles();
    void Subscribe(Dashboard::DashboardElement& element);

    Platform::Ref<Dashboard::DashboardElement> _mainDashboardElement;
    std::vector<std::string> _order;
    std::map<std::string, Platform::Ref<Dashboard::DashboardElement>> _elements;
    std::map<std::string, Platform::CancellationSource> _cancellationTokenSources;
    std::vector<Platform::ScopedSubscription> _buttonSubscriptions;
    std::map<std::string, std::vector<Platform::ScopedSubscription>> _elementSubscriptions;
    std::vector<Platform::ScopedSubscription> _mainSubscriptions;
    float _laidOutWidth = -1.0f;
};

// Registers the "DashboardView" resource.
void RegisterDashboardViewResource();

}  // namespace Kelvo3D::UI
