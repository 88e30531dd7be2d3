#pragma once
// The notice in the middle of the screen while the AR tracker looks for a surface ("move your
// phone…"), and the short confirmation once it found one, which hides itself after
// FOUND_VIEW_SECONDS. Only the latest request counts: showing either view again cancels a
// confirmation's pending hide, so an old timer never hides a newer notice.

#include "platform/host/Ref.h"
#include "platform/host/SceneObject.h"
#include "platform/tasks/Cancellation.h"
#include "platform/tasks/Task.h"
#include "ui/windows/PanelBase.h"

namespace Kelvo3D::UI {

class SurfaceScanningPanel : public UI::PanelBase {
public:
    static constexpr double FOUND_VIEW_SECONDS = 2.0;
    static constexpr const char* SEARCH_TEXT = "Move your phone slowly to find a surface";
    static constexpr const char* FOUND_TEXT = "Surface found";

    // Wired by the layout before the panel's creation hook runs.
    struct Parts {
        Platform::Ref<Platform::SceneObject> SearchSurfaceView;
        Platform::Ref<Platform::SceneObject> SurfaceFoundView;
    };

    void SetParts(Parts parts) { _parts = std::move(parts); }

    void ShowSearchSurfaceView();
    // Shows the found view now and hides it with the panel FOUND_VIEW_SECONDS later.
    void ShowSurfaceFoundView();

protected:
    void OnDestroy() override;

private:
    static Platform::Task<void> HideFoundViewLater(Platform::Ref<SurfaceScanningPanel> panel,
                                                   Platform::CancellationToken token);
    void CancelPendingHide();

    Parts _parts;
    Platform::CancellationSource _pendingHide;
};

}  // namespace Kelvo3D::UI
