/*
 * Builds touch markers, plays their animations and places them under a screen point. CreateMarker
 * assembles two ring images and an animator with one state per effect type; Play then fires the
 * state whose name TriggerName returns. Clip names, trigger names and the child names "Ring" and
 * "Echo" have to agree, as they are matched as text. Tap markers start a delayed removal with each
 * play, and a play counter lets a newer play cancel the older removal.
 */
#include "ui/touch_effects/TouchEffect.h"

#include <memory>
#include <string>
#include <utility>

#include "platform/host/SceneObject.h"
#include "platform/render/Texture.h"
#include "platform/tasks/Awaitables.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Image.h"
#include "platform/host/Host.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/WidgetBuilder.h"
#include "ui/icons/IconCanvas.h"

namespace Kelvo3D::UI {
namespace {

using Platform::AnimatedProperty;
using Platform::AnimationClip;
using Platform::AnimationKey;
using Platform::AnimationTrack;
using Platform::Vector4;

constexpr int RING_TEXTURE_SIZE = 128;

// One texture per host for every marker: the ring is the same picture, only its pose changes.
struct RingTextures {
    std::shared_ptr<Platform::Texture> Ring;
};

// Draws the ring on first use and keeps it in the current host's state, so later markers get the
// same texture.
std::shared_ptr<Platform::Texture> RingTexture() {
    auto& textures = Platform::Host::Current().State<RingTextures>();
    if (!textures.Ring) {
        IconCanvas canvas(RING_TEXTURE_SIZE, RING_TEXTURE_SIZE);
        const Platform::Vector2 centre{RING_TEXTURE_SIZE * 0.5f, RING_TEXTURE_SIZE * 0.5f};
        // The radius is 64 - 8 = 56. The margin equals the stroke width, so even a stroke lying
        // wholly outside the radius ends at 64, the edge of the texture.
        const float radius = RING_TEXTURE_SIZE * 0.5f - 8.0f;
        // A soft fill keeps the marker readable over a white figure; the ring carries the shape.
        canvas.FillCircle(centre, radius, {1.0f, 1.0f, 1.0f, 0.22f});
        canvas.StrokeCircle(centre, radius, 8.0f, {1.0f, 1.0f, 1.0f, 0.95f});
        textures.Ring = canvas.ToTexture("TouchEffectRing");
    }
    return textures.Ring;
}

// Scale keys need the same value on x, y and z, whereas Scalar fills only x, which is where alpha
// keys carry their value.
Vector4 Uniform(float value) { return Vector4(value, value, value, 0.0f); }
Vector4 Scalar(float value) { return Vector4(value, 0.0f, 0.0f, 0.0f); }

AnimationTrack Track(std::string path, AnimatedProperty property, std::vector<AnimationKey> keys) {
    return AnimationTrack{std::move(path), property, std::move(keys)};
}

// A quick ring that grows out from under the finger and fades.
AnimationClip OneTapClip() {
    AnimationClip clip{"OneTap", 0.45f, false, {}};
    clip.Tracks.push_back(Track("Ring", AnimatedProperty::Scale, {{0.0f, Uniform(0.35f)}, {0.45f, Uniform(1.15f)}}));
    clip.Tracks.push_back(Track("Ring", AnimatedProperty::Alpha,
                                {{0.0f, Scalar(1.0f)}, {0.15f, Scalar(0.9f)}, {0.45f, Scalar(0.0f)}}));
    // The single key at 0 keeps the second ring hidden in this state, also when the same marker
    // played a double tap before.
    clip.Tracks.push_back(Track("Echo", AnimatedProperty::Alpha, {{0.0f, Scalar(0.0f)}}));
    return clip;
}

// The same pulse twice, the second ring a beat behind the first.
AnimationClip DoubleTapClip() {
    AnimationClip clip{"DoubleTap", 0.7f, false, {}};
    clip.Tracks.push_back(Track("Ring", AnimatedProperty::Scale, {{0.0f, Uniform(0.35f)}, {0.4f, Uniform(1.1f)}}));
    clip.Tracks.push_back(Track("Ring", AnimatedProperty::Alpha, {{0.0f, Scalar(1.0f)}, {0.4f, Scalar(0.0f)}}));
    // Repeating 0.35 at 0.25 s holds the echo small until its turn. It then grows until 0.7 s,
    // overlapping the first ring, which has faded out at 0.4 s.
    clip.Tracks.push_back(Track("Echo", AnimatedProperty::Scale,
                                {{0.0f, Uniform(0.35f)}, {0.25f, Uniform(0.35f)}, {0.7f, Uniform(1.25f)}}));
    clip.Tracks.push_back(Track("Echo", AnimatedProperty::Alpha,
                                {{0.0f, Scalar(0.0f)}, {0.25f, Scalar(1.0f)}, {0.7f, Scalar(0.0f)}}));
    return clip;
}

// Held fingers: a steady ring that breathes slowly while it follows the finger.
AnimationClip LongTapClip() {
    AnimationClip clip{"LongTap", 1.6f, true, {}};
    // The scale begins and ends at 0.9, so the repeating clip joins up without a jump.
    clip.Tracks.push_back(Track("Ring", AnimatedProperty::Scale,
                                {{0.0f, Uniform(0.9f)}, {0.8f, Uniform(1.05f)}, {1.6f, Uniform(0.9f)}}));
    clip.Tracks.push_back(Track("Ring", AnimatedProperty::Alpha, {{0.0f, Scalar(0.9f)}}));
    clip.Tracks.push_back(Track("Echo", AnimatedProperty::Alpha, {{0.0f, Scalar(0.0f)}}));
    return clip;
}

// The name given here is the path the animation tracks use to find the object. The image takes no
// hits, so a marker cannot block the touch it illustrates.
Platform::SceneObject& RingObject(Platform::SceneObject& parent, std::string name) {
    auto& object = Platform::WidgetBuilder::Create(std::move(name), parent);
    Platform::WidgetBuilder::Stretch(object);
    Platform::WidgetBuilder::AddImage(object, RingTexture(), Vector4(1.0f), false);
    return object;
}

}  // namespace

std::string_view TouchEffect::TriggerName(EffectType type) {
    switch (type) {
        case EffectType::Long: return "LongTap";
        case EffectType::DoubleTap: return "DoubleTap";
        case EffectType::OneTap: return "OneTap";
    }
    // Reached only by a value outside the enumeration, for example one cast from a stored number;
    // it is treated as a single tap.
    return "OneTap";
}

TouchEffect& TouchEffect::CreateMarker(Platform::SceneObject& parent) {
    auto& marker = Platform::WidgetBuilder::Create("TouchEffect", parent);
    // The bottom-left anchor and centred pivot are what PlaceAt counts on: the anchored position
    // is then the offset of the marker's centre from the parent's corner.
    Platform::WidgetBuilder::Place(marker, {0.0f, 0.0f}, {0.5f, 0.5f}, {0.0f, 0.0f},
                                   {MARKER_SIZE, MARKER_SIZE});
    RingObject(marker, "Ring");
    RingObject(marker, "Echo").GetComponent<Platform::Image>()->Color.w = 0.0f;
    // The animator goes on before TouchEffect, whose OnCreate looks it up once and keeps the
    // reference.
    auto& animator = marker.AddComponent<Platform::Animator>();
    animator.AddState(OneTapClip());
    animator.AddState(DoubleTapClip());
    animator.AddState(LongTapClip());
    return marker.AddComponent<TouchEffect>();
}

void TouchEffect::OnCreate() { _animator = GetComponent<Platform::Animator>(); }

// Each play gets its own number, which its removal timer remembers. A tap played at 0 s and again
// at 1 s survives the first timer at 2 s, because 1 no longer equals _plays, and goes at 3 s.
// Replaying it as Long also outdates the running timer and starts no new one.
void TouchEffect::Play(EffectType type) {
    _type = type;
    ++_plays;
    if (Platform::Animator* animator = _animator.Get()) animator->SetTrigger(TriggerName(type));
    if (type != EffectType::Long) Platform::Forget(DestroyAfter(this, _plays, TAP_LIFETIME), "TouchEffect");
}

void TouchEffect::PlaceAt(const Platform::Vector3& screenPoint) {
    auto* rect = GetComponent<Platform::RectTransform>();
    Platform::SceneObject* parent = Object().Parent();
    if (!rect || !parent) return;
    // Anchored at the parent's bottom-left corner: the offset from there, in the parent's units.
    const Platform::RectPlacement placement = Platform::RectTransform::PlacementOf(*parent);
    const Platform::Vector2 local = placement.ToLocal(Platform::Vector2(screenPoint));
    rect->AnchoredPosition = local - Platform::Vector2(placement.Local.X, placement.Local.Y);
    // Depth and rotation are reset so the marker lies flat in its parent's plane; x and y keep the
    // values they have at this point.
    GetTransform().SetLocalPosition({GetTransform().LocalPosition().x, GetTransform().LocalPosition().y, 0.0f});
    GetTransform().SetLocalRotation(Platform::IdentityQuaternion());
}

bool TouchEffect::MoveTo(const Platform::Vector3& screenPoint) {
    if (_type != EffectType::Long) return false;
    PlaceAt(screenPoint);
    return true;
}

// Takes a Ref instead of a bare pointer because the marker may be destroyed during the wait; Get
// is checked before anything is touched.
Platform::Task<void> TouchEffect::DestroyAfter(Platform::Ref<TouchEffect> self, int play, double seconds) {
    auto wait = Platform::Delay(seconds);
    co_await wait;
    // A marker played again since then keeps living on the later play's terms.
    if (TouchEffect* effect = self.Get(); effect && effect->_plays == play)
        Platform::SceneObject::Destroy(effect->Object());
}

}  // namespace Kelvo3D::UI
