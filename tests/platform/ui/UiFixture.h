#pragma once
// A headless host with a phone-sized portrait screen and helpers to build small widget trees.
// Boxes are anchored at their parent's bottom-left corner, so a box's rect is its (x, y, w, h)
// in canvas units — equal to screen pixels while the screen matches the reference resolution.

#include <gtest/gtest.h>

#include <string>

#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace Kelvo3D::Platform::Testing {

class UiTest : public ::testing::Test {
protected:
    UiTest() {
        Log::SetConsoleEnabled(false);
        host.GetScreen().Width = 1080;
        host.GetScreen().Height = 1920;
    }
    ~UiTest() override { Log::SetConsoleEnabled(true); }

    SceneObject& MakeCanvas(const std::string& name = "Canvas", int sortOrder = 0) {
        auto& object = SceneObject::Create(name);
        object.AddComponent<Canvas>().SortOrder = sortOrder;
        object.AddComponent<CanvasScaler>();
        return object;
    }

    static SceneObject& Box(SceneObject& parent, const std::string& name, float x, float y, float w, float h) {
        auto& object = SceneObject::Create(name, &parent);
        auto& rect = object.AddComponent<RectTransform>();
        rect.AnchorMin = rect.AnchorMax = rect.Pivot = {0.0f, 0.0f};
        rect.AnchoredPosition = {x, y};
        rect.SizeDelta = {w, h};
        return object;
    }

    static SceneObject& ImageBox(SceneObject& parent, const std::string& name, float x, float y, float w, float h) {
        auto& object = Box(parent, name, x, y, w, h);
        object.AddComponent<Image>();
        return object;
    }

    Host host;
};

inline void ExpectRect(const UiRect& actual, const UiRect& expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
    EXPECT_NEAR(actual.Width, expected.Width, tolerance);
    EXPECT_NEAR(actual.Height, expected.Height, tolerance);
}

}  // namespace Kelvo3D::Platform::Testing
