/*
 * Shows one of two notices and hides the second after a delay. Each Show method first cancels the
 * pending hide, then sets both views and activates the panel. The found view also starts a timer
 * task holding a token from _pendingHide.
 */
#include "ui/designer_window/SurfaceScanningPanel.h"

#include "platform/tasks/Awaitables.h"

namespace Kelvo3D::UI {
namespace {

void Show(const Platform::Ref<Platform::SceneObject>& view, bool shown) {
    if (Platform::SceneObject* object = view.Get()) object->SetActive(shown);
}

}  // namespace

void SurfaceScanningPanel::ShowSearchSurfaceView() {
    CancelPendingHide();
    Show(_parts.SearchSurfaceView, true);
    Show(_parts.SurfaceFoundView, false);
    SetActive(true);
}

void SurfaceScanningPanel::ShowSurfaceFoundView() {
    CancelPendingHide();
    Show(_parts.SearchSurfaceView, false);
    Show(_parts.SurfaceFoundView, true);
    SetActive(true);
    Platform::Forget(HideFoundViewLater(this, _pendingHide.Token()), "SurfaceScanningPanel hide");
}

Platform::Task<void> SurfaceScanningPanel::HideFoundViewLater(Platform::Ref<SurfaceScanningPanel> panel,
                                                              Platform::CancellationToken token) {
    auto wait = Platform::Delay(FOUND_VIEW_SECONDS, token);
    co_await wait;
    // The task is static and holds only a Ref, as the panel may be destroyed during the wait.
    SurfaceScanningPanel* self = panel.Get();
    if (!self) co_return;
    Show(self->_parts.SurfaceFoundView, false);
    self->SetActive(false);
}

void SurfaceScanningPanel::CancelPendingHide() {
    _pendingHide.Cancel();
    // A fresh source is needed because the old one stays cancelled, and the next timer takes its
    // token from here.
    _pendingHide = Platform::CancellationSource();
}

void SurfaceScanningPanel::OnDestroy() { _pendingHide.Cancel(); }

}  // namespace Kelvo3D::UI
