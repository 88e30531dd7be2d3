/*
 * Shows touch markers for gestures and for certain panel buttons, as long as
 * AppConfig::TouchesEffect is on. Handlers subscribed to the gesture source and to the panels of
 * the enclosing DesignerWindow all create markers through CreateEffect. Tap markers are left to
 * remove themselves, while Long markers are kept in effectsObjects so they can follow the fingers
 * and be cleared when the gesture ends. For gestures with several fingers the begin event hands
 * over the touch list; the manager keeps a pointer to it, because the update events carry only a
 * number.
 */
#include "ui/touch_effects/TouchEffectsManager.h"

#include <algorithm>

#include "appservices/AppConfig.h"
#include "platform/host/Host.h"
#include "platform/host/SceneObject.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/designer_window/FigureActorPanel.h"
#include "ui/designer_window/GroupPanel.h"
#include "ui/designer_window/HeaderPanel.h"
#include "ui/joystick/TouchJoystickPanel.h"
#include "ui/touch_effects/TouchEffect.h"

namespace Kelvo3D::UI {
namespace {

// Read anew at each event and each frame, so switching the setting takes effect without
// subscribing again.
bool Shown() { return AppServices::AppConfig::TouchesEffect; }

Platform::Vector3 AtScreen(const Platform::Touch& touch) { return {touch.Position, 0.0f}; }

// Starts at the object itself and climbs through its parents, returning the nearest window, or
// null when there is none up to the root.
DesignerWindow* WindowAbove(const Platform::SceneObject& object) {
    for (const Platform::SceneObject* at = &object; at; at = at->Parent())
        if (auto* window = at->GetComponent<DesignerWindow>()) return window;
    return nullptr;
}

}  // namespace

// Uses the custom factory if one is set and the standard marker otherwise; either gets this
// manager's object as the parent. The marker is placed before it is played, so its animation
// starts under the finger. Only Long markers are recorded.
TouchEffect& TouchEffectsManager::CreateEffect(const Platform::Vector3& screenPoint, EffectType type) {
    TouchEffect& effect = (tabEffectTemplate ? tabEffectTemplate : &TouchEffect::CreateMarker)(Object());
    effect.PlaceAt(screenPoint);
    effect.Play(type);
    if (type == EffectType::Long) effectsObjects.emplace_back(&effect);
    return effect;
}

// Sends all followers to the same point, which suits a drag with its single marker. Gestures with
// several fingers go through HandleTouchesUpdated instead.
void TouchEffectsManager::MoveEffects(const Platform::Vector3& screenPoint) {
    for (TouchEffect* effect : LongEffects()) effect->MoveTo(screenPoint);
}

void TouchEffectsManager::ClearEffects() {
    // The type is checked again because a recorded marker can be played as a tap later on; it then
    // has its own removal timer and is only dropped from the list here.
    for (TouchEffect* effect : LongEffects())
        if (effect->Type() == EffectType::Long) Platform::SceneObject::Destroy(effect->Object());
    effectsObjects.clear();
}

// Returns the followers in the order they were created, leaving out those already gone or about to
// be destroyed. The stored list itself is not trimmed; ClearEffects empties it.
std::vector<TouchEffect*> TouchEffectsManager::LongEffects() const {
    std::vector<TouchEffect*> effects;
    for (const auto& ref : effectsObjects)
        if (TouchEffect* effect = ref.Get(); effect && !effect->Object().IsDestroying()) effects.push_back(effect);
    return effects;
}

void TouchEffectsManager::OnCreate() {
    AttachGestures();
    AttachPanels();
}

// The window or the gesture source may be made after this object (a manager added by hand, a
// scene that makes its gesture source late): whatever was missing is looked for once more.
void TouchEffectsManager::OnStart() {
    AttachGestures();
    AttachPanels();
}

void TouchEffectsManager::OnUpdate() {
    // Switched off in the middle of a gesture: its end would be ignored, so the followers go now.
    if (!Shown() && !effectsObjects.empty()) ClearEffects();
}

void TouchEffectsManager::OnDestroy() {
    // The handlers capture this, so the subscriptions have to end before the manager does.
    _subscriptions.clear();
    _gestureTouches = nullptr;
}

void TouchEffectsManager::AttachGestures() {
    // OnCreate and OnStart both call this method. Once a source has been found the second call
    // stops here; otherwise each gesture would be subscribed twice and show two markers.
    if (_gestures) return;
    auto* gestures = Platform::Host::Current().FindObjectOfType<Designer::Gestures>(true);
    if (!gestures) return;
    _gestures = gestures;
    Designer::Gestures& g = *gestures;
    Listen(g.OnTapUpdated.SubscribeScoped([this](const Platform::Vector3& p) { HandleTap(p); }));
    Listen(g.OnDoubleTapUpdated.SubscribeScoped([this](const Platform::Vector3& p) { HandleDoubleTap(p); }));
    auto multiTap = [this](const Designer::Gestures::Touches& touches) { HandleMultiTap(touches); };
    Listen(g.OnTapTwoFingersUpdated.SubscribeScoped(multiTap));
    Listen(g.OnTapThreeFingersUpdated.SubscribeScoped(multiTap));
    Listen(g.OnBeginDrag.SubscribeScoped([this](const Platform::Vector3& p) { HandleBeginDrag(p); }));
    Listen(g.OnDragUpdated.SubscribeScoped([this](const Platform::Vector3& p) { HandleDragUpdated(p); }));
    Listen(g.OnEndDrag.SubscribeScoped([this](const Platform::Vector3&) { HandleEndGesture(); }));
    // Scale, rotate and lift share three handlers: begin puts a marker under each finger, update
    // moves them and end clears them. The float in the updates is ignored, as the positions come
    // from the stored touch list.
    auto begin = [this](const Designer::Gestures::Touches& touches) { HandleBeginTouches(touches); };
    Listen(g.OnBeginScale.SubscribeScoped(begin));
    Listen(g.OnBeginRotate.SubscribeScoped(begin));
    Listen(g.OnBeginLift.SubscribeScoped(begin));
    auto updated = [this](float) { HandleTouchesUpdated(); };
    Listen(g.OnScaleUpdated.SubscribeScoped(updated));
    Listen(g.OnRotateUpdated.SubscribeScoped(updated));
    Listen(g.OnLift.SubscribeScoped(updated));
    auto end = [this] { HandleEndGesture(); };
    Listen(g.OnEndScale.SubscribeScoped(end));
    Listen(g.OnEndRotate.SubscribeScoped(end));
    Listen(g.OnEndLift.SubscribeScoped(end));
}

void TouchEffectsManager::AttachPanels() {
    if (_panelsAttached) return;
    DesignerWindow* window = WindowAbove(Object());
    if (!window) return;
    _designerWindow = window;
    // Only the window is waited for. Once it is found, a panel it does not have at that moment is
    // skipped and not looked for again.
    _panelsAttached = true;
    auto button = [this](const Platform::Vector3& position) { HandleButton(position); };
    auto clearing = [this](const Platform::Vector3& position) { HandleClearingButton(position); };
    if (auto* header = window->FindPanel<HeaderPanel>()) {
        Listen(header->OnOpenNavigationDrawer.SubscribeScoped(button));
        Listen(header->OnOpenGuide.SubscribeScoped(button));
    }
    if (auto* figures = window->FindPanel<FigureActorPanel>()) {
        Listen(figures->OnMaterial.SubscribeScoped(
            [this](Document::KelvoMaterialType, const Platform::Vector3& position) { HandleButton(position); }));
        Listen(figures->OnCreatePrimitiveActor.SubscribeScoped(
            [this](Document::KelvoPrimitiveType, const Platform::Vector3& position) { HandleButton(position); }));
    }
    // Joystick and group buttons use the clearing handler, which also removes the followers of a
    // gesture still in progress; the header and figure buttons above leave those alone.
    if (auto* joystick = window->FindPanel<TouchJoystickPanel>()) Listen(joystick->OnClick.SubscribeScoped(clearing));
    if (auto* group = window->FindPanel<GroupPanel>()) {
        Listen(group->OnGroup.SubscribeScoped(clearing));
        Listen(group->OnUngroup.SubscribeScoped(clearing));
    }
}

void TouchEffectsManager::HandleTap(const Platform::Vector3& point) {
    if (Shown()) CreateEffect(point, EffectType::OneTap);
}

void TouchEffectsManager::HandleDoubleTap(const Platform::Vector3& point) {
    if (Shown()) CreateEffect(point, EffectType::DoubleTap);
}

void TouchEffectsManager::HandleMultiTap(const Designer::Gestures::Touches& touches) {
    if (!Shown()) return;
    _gestureTouches = &touches;
    // These are tap markers, so they never enter effectsObjects and each one disappears by its own
    // timer.
    for (const Platform::Touch& touch : touches) CreateEffect(AtScreen(touch), EffectType::OneTap);
}

// Creates the one follower that HandleDragUpdated moves and HandleEndGesture clears.
void TouchEffectsManager::HandleBeginDrag(const Platform::Vector3& point) {
    if (Shown()) CreateEffect(point, EffectType::Long);
}

void TouchEffectsManager::HandleDragUpdated(const Platform::Vector3& point) {
    if (Shown()) MoveEffects(point);
}

void TouchEffectsManager::HandleEndGesture() {
    if (!Shown()) return;
    ClearEffects();
    // The recognizer reuses its list for the next gesture.
    _gestureTouches = nullptr;
}

void TouchEffectsManager::HandleBeginTouches(const Designer::Gestures::Touches& touches) {
    if (!Shown()) return;
    _gestureTouches = &touches;
    // Markers are recorded in the order of the touches, which HandleTouchesUpdated relies on when
    // it pairs them by index.
    for (const Platform::Touch& touch : touches) CreateEffect(AtScreen(touch), EffectType::Long);
}

void TouchEffectsManager::HandleTouchesUpdated() {
    // The touch list belongs to the gesture source, so both the pointer and _gestures are checked
    // before the list is read.
    if (!Shown() || !_gestureTouches || !_gestures) return;
    const std::vector<TouchEffect*> effects = LongEffects();
    const Designer::Gestures::Touches& touches = *_gestureTouches;
    // The two counts can differ when a finger is added or lifted during the gesture. With three
    // markers and two touches, two markers move and the third stays where it was.
    const std::size_t count = std::min(effects.size(), touches.size());
    for (std::size_t i = 0; i < count; ++i) effects[i]->MoveTo(AtScreen(touches[i]));
}

void TouchEffectsManager::HandleButton(const Platform::Vector3& position) {
    if (Shown()) CreateEffect(position, EffectType::OneTap);
}

void TouchEffectsManager::HandleClearingButton(const Platform::Vector3& position) {
    if (!Shown()) return;
    CreateEffect(position, EffectType::OneTap);
    // The tap marker just created survives this call, since only Long markers are recorded for
    // clearing.
    ClearEffects();
}

}  // namespace Kelvo3D::UI
