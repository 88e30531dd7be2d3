#pragma once
// Finds widgets by path and operates them the way a finger would, for scripts and tests: every
// press goes through EventSystem at the widget's centre, so what the driver can press is what
// a user could (covered, hidden or non-interactable widgets fail).
//
// Path syntax: names of scene objects separated by '/', starting at a root object of any loaded
// scene (or of the objects kept across scene changes): "MainCanvas/ModalWindow/BtnApply".
// Among siblings of the same name the first active one is taken; "Name[2]" takes the third
// sibling of that name (0-based, active or not). Names are compared exactly.
//
// Failures throw UiDriverError with a message that names the path and what went wrong.

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/math/Math.h"

namespace Kelvo3D::Platform {

class SceneObject;

class UiDriverError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Null when nothing matches.
SceneObject* FindWidget(std::string_view path);
// The path FindWidget resolves back to this object ("Root/Child"); siblings of the same name get an index.
std::string WidgetPath(const SceneObject& object);

class UiDriver {
public:
    static constexpr int POINTER_ID = 0;

    // Throws when nothing matches, with the first segment that did not resolve.
    static SceneObject& Require(std::string_view path);
    // Down and up at the widget's centre.
    static void Click(std::string_view path, int pointerId = POINTER_ID);
    static void Press(std::string_view path, int pointerId = POINTER_ID);
    static void Release(std::string_view path, int pointerId = POINTER_ID);
    // Press at the widget's centre, move by `delta` pixels in steps, release.
    static void Drag(std::string_view path, Vector2 delta, int steps = 5, int pointerId = POINTER_ID);
    // Clicks the input field (taking focus) and types through the system keyboard.
    static void Type(std::string_view path, std::string_view text);
    // The widget's centre after checking it can be pressed there.
    static Vector2 PressPoint(std::string_view path);
};

}  // namespace Kelvo3D::Platform
