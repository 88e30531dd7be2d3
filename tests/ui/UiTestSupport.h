#pragma once
// What the UI tests share: the half-size screens the render tests draw on and the window's strips
// at that size, the graphics a panel really shows, an off-screen view that keeps snapshots when
// asked, rect arithmetic in screen pixels, and the fixtures' stepped clock, throw-away data folder
// and widget look-ups. Only helpers live here, no assertions: a failure points at the test that
// checked it.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/Host.h"
#include "platform/host/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/render/RgbaImage.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/UiRenderer.h"
#include "ui/designer_window/DesignerWindow.h"

namespace Kelvo3D::UI::Testing {

// Half the reference size keeps the images small; the canvas scaler halves everything alike.
inline constexpr int SHORT_SIDE = 540;
inline constexpr int LONG_SIDE = 960;
inline constexpr float SCALE = SHORT_SIDE / DesignerWindow::REFERENCE_WIDTH;
// The window's header along the top and its bottom strip, at that scale.
inline constexpr float HEADER = 200.0f * SCALE;
inline constexpr float BOTTOM_STRIP = 420.0f * SCALE;

inline int HalfSizeWidth(bool landscape) {
    return landscape ? LONG_SIDE : SHORT_SIDE;
}
inline int HalfSizeHeight(bool landscape) {
    return landscape ? SHORT_SIDE : LONG_SIDE;
}
// Snapshot names and instance names of the suites that run once per orientation.
inline std::string OrientationSuffix(bool landscape) {
    return landscape ? "-landscape" : "-portrait";
}
inline std::string OrientationName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "Landscape" : "Portrait";
}

// Screen rects, pixels from the bottom-left corner.
inline Platform::UiRect ScreenBounds(int width, int height) {
    return {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
}
inline Platform::UiRect HeaderArea(int width, int height) {
    return {0.0f, height - HEADER, static_cast<float>(width), HEADER};
}
inline Platform::UiRect BottomStripArea(int width) {
    return {0.0f, 0.0f, static_cast<float>(width), BOTTOM_STRIP};
}
// The joystick stands at the right end of the bottom strip and reaches above it.
inline Platform::UiRect JoystickArea(int width) {
    return {width - BOTTOM_STRIP, 0.0f, BOTTOM_STRIP, 2.0f * BOTTOM_STRIP};
}
// The middle third of the screen each way: where new figures appear and the user touches them.
inline Platform::UiRect MiddleArea(int width, int height) {
    return {width / 3.0f, height / 3.0f, width / 3.0f, height / 3.0f};
}
inline float Area(const Platform::UiRect& rect) {
    return rect.Width * rect.Height;
}
// Touching edges and rounding slivers do not count.
inline bool Overlaps(const Platform::UiRect& a, const Platform::UiRect& b) {
    const Platform::UiRect overlap = Platform::Intersect(a, b);
    return overlap.Width > 0.5f && overlap.Height > 0.5f;
}
inline Platform::UiRect ScreenRectOf(const Platform::Component& component) {
    return component.GetComponent<Platform::RectTransform>()->ScreenRect();
}
inline Platform::UiRect ScreenRectOf(const Platform::SceneObject& object) {
    return object.GetComponent<Platform::RectTransform>()->ScreenRect();
}

// Whether graphics below a RectMask count: a swiped list keeps its other pages beside the
// viewport on purpose, clipped, so a layout check that means "what is seen" skips them.
enum class MaskedParts { Counted, Skipped };

// Every graphic at or below `path` on an object active in the hierarchy; none when nothing is there.
inline std::vector<const Platform::Graphic*> ShownGraphics(const std::string& path,
                                                           MaskedParts masked = MaskedParts::Counted) {
    std::vector<const Platform::Graphic*> found;
    std::vector<Platform::SceneObject*> stack{Platform::FindWidget(path)};
    while (!stack.empty()) {
        Platform::SceneObject* object = stack.back();
        stack.pop_back();
        if (!object || !object->ActiveInHierarchy()) continue;
        if (masked == MaskedParts::Skipped && object->GetComponent<Platform::RectMask>()) continue;
        for (auto* graphic : object->GetComponents<Platform::Graphic>()) found.push_back(graphic);
        for (std::size_t i = 0; i < object->ChildCount(); ++i) stack.push_back(&object->Child(i));
    }
    return found;
}

// A muted green no panel uses, so whatever a panel draws stands out of it.
inline const Platform::Vector4 SNAPSHOT_BACKDROP{0.35f, 0.42f, 0.36f, 1.0f};

struct Rgb {
    int R, G, B;
    int DistanceTo(const Rgb& o) const { return std::abs(R - o.R) + std::abs(G - o.G) + std::abs(B - o.B); }
};

// The UI drawn off screen by a camera of its own. Where no OpenGL context can be had it is not
// Available and draws nothing, so layout checks still run without it.
class OffscreenView {
public:
    // Without a backdrop the camera keeps its own clear colour.
    OffscreenView(int width, int height, std::optional<Platform::Vector4> backdrop = SNAPSHOT_BACKDROP)
        : _height(height) {
        _renderer = Platform::Renderer::CreateOffscreen(width, height);
        if (!_renderer) return;
        auto& cameraObject = Platform::SceneObject::Create("camera");
        _camera = &cameraObject.AddComponent<Platform::Camera>();
        _camera->SetTargetSize(std::pair{width, height});
        if (backdrop) _camera->BackgroundColor = *backdrop;
    }
    bool Available() const { return _renderer != nullptr; }

    // The UI as it stands now (an empty image when not Available). Kept for a person to look at
    // when asked for (KELVO_UI_SNAPSHOTS=folder), as <name>.png.
    Platform::RgbaImage Render(const std::string& name) {
        if (!_renderer) return {};
        const Platform::UiDrawList list = Platform::UiRenderer::Build();
        _renderer->Render(*_camera, &list);
        Platform::RgbaImage image = _renderer->ReadPixels();
        if (const char* folder = std::getenv("KELVO_UI_SNAPSHOTS"))
            Platform::WritePng(std::filesystem::path(folder) / (name + ".png"), image);
        return image;
    }
    // The colour at a screen point (bottom-left origin) of an image this view rendered.
    Rgb At(const Platform::RgbaImage& image, Platform::Vector2 screen) const {
        const int x = static_cast<int>(screen.x), y = static_cast<int>(screen.y);
        const std::uint8_t* p = image.Pixel(x, _height - 1 - y);
        return {p[0], p[1], p[2]};
    }

private:
    int _height;
    std::unique_ptr<Platform::Renderer> _renderer;
    Platform::Camera* _camera = nullptr;
};

// The fixtures' stepped clock: `frames` frames of `frame` seconds each.
inline void StepFrames(Platform::Host& host, double frame, int frames) {
    for (int i = 0; i < frames; ++i) host.Tick(frame);
}
// Whole frames until `seconds` have passed; a remainder shorter than a frame is not run.
inline void StepSeconds(Platform::Host& host, double frame, double seconds) {
    for (double t = 0.0; t < seconds - 1e-9; t += frame) host.Tick(frame);
}

inline bool IsShown(const std::string& path) {
    Platform::SceneObject* object = Platform::FindWidget(path);
    return object && object->ActiveInHierarchy();
}
inline std::string TextAt(const std::string& path) {
    Platform::SceneObject* object = Platform::FindWidget(path);
    if (!object || !object->GetComponent<Platform::Text>()) throw std::runtime_error("no text at " + path);
    return object->GetComponent<Platform::Text>()->Content;
}

// A fresh folder under the test's temporary directory, gone with its owner. Whoever holds a host
// on it lets the host go first.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& prefix) {
        std::string pattern = (std::filesystem::path(::testing::TempDir()) / (prefix + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        _path = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& Path() const { return _path; }

private:
    std::filesystem::path _path;
};

}  // namespace Kelvo3D::UI::Testing
