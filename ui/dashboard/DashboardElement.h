#pragma once
// One tile of the dashboard: a saved scene (preview and name) or the fixed "new scene" tile.
// A tap selects it; holding a scene tile for HOLDING_INTERVAL puts it into edit mode, where its
// rename and delete buttons show until a touch begins anywhere but on them. The rename goes
// through the on-screen keyboard. The tile raises intents; it changes nothing in the cloud.
//
// Widget paths below the tile's object ("Tile" in the dashboard's content, "NewScene" for the
// fixed one): ImgPreview, TxtTitle, Plus, BtnEdit, BtnDelete.

#include <optional>
#include <string>
#include <vector>

#include "platform/events/Event.h"
#include "platform/host/Ref.h"
#include "platform/render/Texture2DUtility.h"
#include "platform/tasks/Cancellation.h"
#include "platform/tasks/Task.h"
#include "platform/ui/PointerHandlers.h"
#include "ui/windows/PanelBase.h"

namespace Kelvo3D::Platform {
class Button;
class Image;
class Text;
class TouchScreenKeyboardWrapper;
}  // namespace Kelvo3D::Platform

namespace Kelvo3D::UI::Dashboard {

// Marks the widgets a touch may begin on without ending a tile's edit mode.
class DashboardElementRaycastIgnore : public UIBase {};

class DashboardElement : public UIBase, public Platform::PointerDownHandler, public Platform::PointerUpHandler {
public:
    static constexpr int HOLDING_INTERVAL = 500;  // milliseconds of scaled frame time

    Platform::Event<std::string, std::string> OnSelect;     // id, title
    Platform::Event<std::string, std::string> OnEditTitle;  // id, new title
    Platform::Event<std::string> OnEdit;
    Platform::Event<std::string> OnDelete;

    // Set by the layout.
    Platform::Ref<Platform::Image> _imgBackground;
    Platform::Ref<Platform::Button> _button;
    Platform::Ref<Platform::Button> _btnEdit;
    Platform::Ref<Platform::Button> _btnDelete;
    Platform::Ref<Platform::Image> _imgPreview;
    Platform::Ref<Platform::SceneObject> _plus;
    Platform::Ref<Platform::Text> _txtTitle;
    Platform::Ref<Platform::TouchScreenKeyboardWrapper> _keyboard;

    void Construct(std::string id, std::string title, bool isMainElement);
    void SetPreview(const std::optional<Platform::Sprite>& preview);
    void SetPreviewMode();
    void SetEditMode();

    const std::string& Id() const { return _id; }
    std::string Title() const;
    bool IsEditMode() const { return _isEditMode; }
    bool IsMainElement() const { return _isMainElement; }

    void OnPointerDown(const Platform::PointerEventData& event) override;
    void OnPointerUp(const Platform::PointerEventData& event) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;
    void OnDestroy() override { _cancellationTokenSource.Cancel(); }

private:
    static Platform::Task<void> WaitForHold(Platform::Ref<DashboardElement> self, Platform::CancellationToken token);
    void HandleClick();
    void HandleRename();

    std::string _id;
    bool _isMainElement = false;
    bool _isEditMode = false;
    // A press that began in edit mode (or ended it) never selects the tile on its release.
    bool _pressBeganInEditMode = false;
    Platform::CancellationSource _cancellationTokenSource;
    std::vector<Platform::ScopedSubscription> _subscriptions;
};

}  // namespace Kelvo3D::UI::Dashboard
