#pragma once
// What the event system tells widgets about pointers (touches, or the desktop mouse), and the
// interfaces a component implements to hear it. A component may implement any subset; the event
// system looks each one up separately, bubbling from the touched object to its ancestors, so a
// button inside a scroll view takes the click while the scroll view takes the drag.
//
// PointerEventsComponent offers the same notifications as Events for code that would rather
// subscribe than derive.

#include "platform/events/Event.h"
#include "platform/host/Component.h"
#include "platform/host/Ref.h"
#include "platform/math/Math.h"

namespace Kelvo3D::Platform {

class SceneObject;

struct PointerEventData {
    int PointerId = 0;
    Vector2 Position{0.0f};       // screen pixels, origin bottom-left
    Vector2 Delta{0.0f};          // since this pointer's previous event
    Vector2 PressPosition{0.0f};  // where it went down
    Ref<SceneObject> Hovered;     // top-most raycast target under it now (null: none)
    Ref<SceneObject> Pressed;     // the object that took the press (its down handler or click handler)
    Ref<SceneObject> Dragged;     // the object that takes the drag
    bool IsPressed = false;
    bool Dragging = false;
};

class PointerEnterHandler {
public:
    virtual ~PointerEnterHandler() = default;
    virtual void OnPointerEnter(const PointerEventData& event) = 0;
};
class PointerExitHandler {
public:
    virtual ~PointerExitHandler() = default;
    virtual void OnPointerExit(const PointerEventData& event) = 0;
};
class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& event) = 0;
};
class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    // Sent to the object that took the press, wherever the pointer is released.
    virtual void OnPointerUp(const PointerEventData& event) = 0;
};
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& event) = 0;
};
class BeginDragHandler {
public:
    virtual ~BeginDragHandler() = default;
    virtual void OnBeginDrag(const PointerEventData& event) = 0;
};
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void OnDrag(const PointerEventData& event) = 0;
};
class EndDragHandler {
public:
    virtual ~EndDragHandler() = default;
    virtual void OnEndDrag(const PointerEventData& event) = 0;
};
// The selected object changes on every press: the pressed object's nearest select handler, or
// nothing when the press hits no such object.
class SelectHandler {
public:
    virtual ~SelectHandler() = default;
    virtual void OnSelect() = 0;
    virtual void OnDeselect() = 0;
};

class PointerEventsComponent : public Component,
                               public PointerEnterHandler,
                               public PointerExitHandler,
                               public PointerDownHandler,
                               public PointerUpHandler,
                               public PointerClickHandler {
public:
    Event<const PointerEventData&> OnEnter;
    Event<const PointerEventData&> OnExit;
    Event<const PointerEventData&> OnDown;
    Event<const PointerEventData&> OnUp;
    Event<const PointerEventData&> OnClick;

    void OnPointerEnter(const PointerEventData& event) override { OnEnter.Raise(event); }
    void OnPointerExit(const PointerEventData& event) override { OnExit.Raise(event); }
    void OnPointerDown(const PointerEventData& event) override { OnDown.Raise(event); }
    void OnPointerUp(const PointerEventData& event) override { OnUp.Raise(event); }
    void OnPointerClick(const PointerEventData& event) override { OnClick.Raise(event); }
};

}  // namespace Kelvo3D::Platform
