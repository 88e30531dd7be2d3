/*
 * Turns paths into scene objects and sends pointer events to EventSystem at their centres. Resolve
 * walks a path segment by segment, with ParseSegment splitting off the index and Pick choosing
 * among the siblings; Require turns its failure into an exception. PressPoint adds the checks that
 * Click, Press and Drag rely on, while Release makes its own, lighter ones. WidgetPath goes the
 * other way, from an object to its path.
 */
#include "platform/ui/UiDriver.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "platform/host/Host.h"
#include "platform/host/SceneObject.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/SystemKeyboard.h"

namespace Kelvo3D::Platform {
namespace {

// Name is a view into the path text, so a Segment must not outlive it.
struct Segment {
    std::string_view Name;
    std::optional<std::size_t> Index;
};

std::optional<Segment> ParseSegment(std::string_view text) {
    Segment segment{text, std::nullopt};
    if (!text.empty() && text.back() == ']') {
        // The last '[' opens the index, so names may contain brackets: "Slot[a][2]" is index 2 of
        // "Slot[a]". A name that ends in ']' therefore needs an index after it to be found.
        const auto open = text.rfind('[');
        if (open == std::string_view::npos) return std::nullopt;
        std::size_t index = 0;
        const std::string_view digits = text.substr(open + 1, text.size() - open - 2);
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
        // The whole text between the brackets must be a number that fits: "Row[]", "Row[2x]" and
        // "Row[-1]" are all refused.
        if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
        segment.Name = text.substr(0, open);
        segment.Index = index;
    }
    // Catches "[2]" as well as the empty segments in "A//B" and "A/".
    if (segment.Name.empty()) return std::nullopt;
    return segment;
}

SceneObject* Pick(const std::vector<SceneObject*>& candidates, const Segment& segment) {
    std::vector<SceneObject*> named;
    // Objects being destroyed are dropped before counting, so they do not take up an index.
    for (SceneObject* o : candidates)
        if (!o->IsDestroying() && o->Name() == segment.Name) named.push_back(o);
    // An index past the last match gives null; it does not fall back to another sibling.
    if (segment.Index) return *segment.Index < named.size() ? named[*segment.Index] : nullptr;
    for (SceneObject* o : named)
        if (o->ActiveSelf()) return o;
    // Falls back to an inactive object, which lets PressPoint report it as inactive rather than
    // missing.
    return named.empty() ? nullptr : named.front();
}

std::vector<SceneObject*> Roots() {
    std::vector<SceneObject*> roots;
    Host* host = Host::TryCurrent();
    if (!host) return roots;
    for (Scene* scene : host->LoadedScenes())
        for (SceneObject* root : scene->RootObjects()) roots.push_back(root);
    // The order sets what a root index means: same-named roots are counted through the loaded
    // scenes first, then through the kept objects.
    for (SceneObject* root : host->DontDestroyOnLoadScene().RootObjects()) roots.push_back(root);
    return roots;
}

std::vector<SceneObject*> Children(const SceneObject& object) {
    std::vector<SceneObject*> children;
    for (std::size_t i = 0; i < object.ChildCount(); ++i) children.push_back(&object.Child(i));
    return children;
}

// Resolves the path; on failure `problem` says where it stopped.
SceneObject* Resolve(std::string_view path, std::string* problem) {
    if (path.empty()) {
        if (problem) *problem = "the path is empty";
        return nullptr;
    }
    SceneObject* current = nullptr;
    std::string walked;
    while (true) {
        // For "A/B[1]" the first pass takes "A" and leaves "B[1]"; the second finds no slash, so
        // substr takes all the rest and the loop returns after picking.
        const auto slash = path.find('/');
        const std::string_view text = path.substr(0, slash);
        const auto segment = ParseSegment(text);
        if (!segment) {
            if (problem) *problem = "'" + std::string(text) + "' is not a name or Name[index]";
            return nullptr;
        }
        SceneObject* next = Pick(current ? Children(*current) : Roots(), *segment);
        if (!next) {
            if (problem)
                *problem = current ? "'" + walked + "' has no child '" + std::string(text) + "'"
                                   : "no loaded scene has a root object '" + std::string(text) + "'";
            return nullptr;
        }
        current = next;
        // Holds the part already resolved, so the message can name the parent that lacks the next
        // child.
        walked += (walked.empty() ? "" : "/") + std::string(text);
        if (slash == std::string_view::npos) return current;
        path = path.substr(slash + 1);
    }
}

std::string Quote(std::string_view path) { return "'" + std::string(path) + "'"; }

bool IsSameOrAncestor(const SceneObject* ancestor, const SceneObject* object) {
    for (const SceneObject* o = object; o; o = o->Parent())
        if (o == ancestor) return true;
    return false;
}

}  // namespace

SceneObject* FindWidget(std::string_view path) { return Resolve(path, nullptr); }

std::string WidgetPath(const SceneObject& object) {
    std::vector<SceneObject*> siblings = object.Parent() ? Children(*object.Parent()) : Roots();
    std::size_t index = 0;
    std::size_t sameName = 0;
    for (SceneObject* s : siblings)
        if (s->Name() == object.Name()) {
            // Counts same-named siblings ahead of the object: the second of three called Row
            // becomes "Row[1]", and a lone Row stays bare.
            if (s == &object) index = sameName;
            ++sameName;
        }
    std::string segment = object.Name();
    if (sameName > 1) segment += "[" + std::to_string(index) + "]";
    return object.Parent() ? WidgetPath(*object.Parent()) + "/" + segment : segment;
}

SceneObject& UiDriver::Require(std::string_view path) {
    std::string problem;
    SceneObject* object = Resolve(path, &problem);
    if (!object) throw UiDriverError("UI: no widget at " + Quote(path) + ": " + problem);
    return *object;
}

Vector2 UiDriver::PressPoint(std::string_view path) {
    SceneObject& object = Require(path);
    if (!object.ActiveInHierarchy()) throw UiDriverError("UI: widget " + Quote(path) + " is not visible (inactive)");
    if (!object.GetComponent<RectTransform>())
        throw UiDriverError("UI: " + Quote(path) + " is not a widget (no RectTransform)");
    // Every Selectable on the object has to be interactable; an object with none passes.
    for (const auto* selectable : object.GetComponents<Selectable>())
        if (!selectable->IsInteractable()) throw UiDriverError("UI: widget " + Quote(path) + " is not interactable");
    const Vector2 centre = object.GetComponent<RectTransform>()->ScreenCenter();
    // Only the centre is probed, so a widget covered there fails even when its edges are free.
    SceneObject* hit = EventSystem::Raycast(centre);
    if (!hit) throw UiDriverError("UI: widget " + Quote(path) + " is not visible (nothing takes touches at its centre)");
    // A hit on the widget or on something inside it (its label) is the widget.
    if (!IsSameOrAncestor(&object, hit))
        throw UiDriverError("UI: widget " + Quote(path) + " is covered by " + Quote(WidgetPath(*hit)));
    return centre;
}

void UiDriver::Click(std::string_view path, int pointerId) {
    const Vector2 point = PressPoint(path);
    EventSystem::PointerDown(pointerId, point);
    // Reuses the point from before the press, so a widget that moves on being pressed does not
    // shift the release.
    EventSystem::PointerUp(pointerId, point);
}

// Leaves the pointer down until Release is called with the same pointer id.
void UiDriver::Press(std::string_view path, int pointerId) { EventSystem::PointerDown(pointerId, PressPoint(path)); }

void UiDriver::Release(std::string_view path, int pointerId) {
    SceneObject& object = Require(path);
    const auto* rect = object.GetComponent<RectTransform>();
    if (!rect) throw UiDriverError("UI: " + Quote(path) + " is not a widget (no RectTransform)");
    // The pointer must be down, but PressPoint's checks are not made, so a release over a covered
    // or inactive widget goes through.
    if (!EventSystem::Pointer(pointerId) || !EventSystem::Pointer(pointerId)->IsPressed)
        throw UiDriverError("UI: cannot release over " + Quote(path) + ": pointer " + std::to_string(pointerId) +
                            " is not pressed");
    EventSystem::PointerUp(pointerId, rect->ScreenCenter());
}

void UiDriver::Drag(std::string_view path, Vector2 delta, int steps, int pointerId) {
    const Vector2 start = PressPoint(path);
    // Zero or negative steps become one, which also keeps the division below valid.
    steps = std::max(1, steps);
    EventSystem::PointerDown(pointerId, start);
    // A delta of 100 pixels in 5 steps moves to 20, 40, 60, 80 and 100, so the last move already
    // stands where the release happens.
    for (int i = 1; i <= steps; ++i)
        EventSystem::PointerMove(pointerId, start + delta * (static_cast<float>(i) / static_cast<float>(steps)));
    EventSystem::PointerUp(pointerId, start + delta);
}

void UiDriver::Type(std::string_view path, std::string_view text) {
    SceneObject& object = Require(path);
    auto* field = object.GetComponent<InputField>();
    if (!field) throw UiDriverError("UI: widget " + Quote(path) + " is not an input field");
    // A field that already has the focus is not clicked, so PressPoint's checks do not apply to
    // it.
    if (!field->IsFocused()) Click(path);
    // TypeText takes no field, so the focus has to be confirmed before any text is sent.
    if (!field->IsFocused()) throw UiDriverError("UI: input field " + Quote(path) + " did not take the focus");
    SystemKeyboard::TypeText(text);
}

}  // namespace Kelvo3D::Platform
