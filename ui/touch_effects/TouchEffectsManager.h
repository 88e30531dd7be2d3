#pragma once
// Demonstration markers under every touch in the Designer: a pulse for a tap or a pressed panel
// button, another for a double tap, and markers that follow the fingers of a drag or of a
// two-finger gesture. Listens to the scene's gesture source and to the Designer window's header,
// figure, joystick and group panels (each one that is present); places TouchEffect markers under
// its own full-screen object. Everything it does waits for AppServices::AppConfig::TouchesEffect.
//
// Not a touch receiver and not a gesture recognizer: it only shows what others recognised.

#include <vector>

#include "designer/Gestures.h"
#include "platform/events/Event.h"
#include "platform/host/Ref.h"
#include "platform/math/Math.h"
#include "ui/touch_effects/EffectType.h"
#include "ui/windows/PanelBase.h"

namespace Kelvo3D::Platform {
class SceneObject;
}

namespace Kelvo3D::UI {

class DesignerWindow;
class TouchEffect;

class TouchEffectsManager : public UI::UIBase {
public:
    // Builds a fresh, hidden marker under `parent`. The host has no object cloning, so "copying
    // the template marker" is running this builder; a scene may swap in a marker of its own.
    using MarkerTemplate = TouchEffect& (*)(Platform::SceneObject& parent);
    MarkerTemplate tabEffectTemplate = nullptr;  // null: TouchEffect::CreateMarker

    // A marker of `type` at a screen point (pixels, z dropped) under the manager's object.
    TouchEffect& CreateEffect(const Platform::Vector3& screenPoint, EffectType type);
    // Moves every Long marker to the point.
    void MoveEffects(const Platform::Vector3& screenPoint);
    // Destroys every Long marker at once.
    void ClearEffects();

    // The Long markers now shown, in creation order (entries whose marker went are skipped).
    std::vector<TouchEffect*> LongEffects() const;

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    void AttachGestures();
    void AttachPanels();
    void Listen(Platform::ScopedSubscription subscription) { _subscriptions.push_back(std::move(subscription)); }

    void HandleTap(const Platform::Vector3& point);
    void HandleDoubleTap(const Platform::Vector3& point);
    void HandleMultiTap(const Designer::Gestures::Touches& touches);
    void HandleBeginDrag(const Platform::Vector3& point);
    void HandleDragUpdated(const Platform::Vector3& point);
    void HandleEndGesture();
    void HandleBeginTouches(const Designer::Gestures::Touches& touches);
    void HandleTouchesUpdated();
    void HandleButton(const Platform::Vector3& position);
    void HandleClearingButton(const Platform::Vector3& position);

    Platform::Ref<Designer::Gestures> _gestures;
    Platform::Ref<DesignerWindow> _designerWindow;
    // The recognizer's own live list handed with the gesture's begin; read only while the
    // gesture source lives.
    const Designer::Gestures::Touches* _gestureTouches = nullptr;
    std::vector<Platform::Ref<TouchEffect>> effectsObjects;
    std::vector<Platform::ScopedSubscription> _subscriptions;
    bool _panelsAttached = false;
};

}  // namespace Kelvo3D::UI
