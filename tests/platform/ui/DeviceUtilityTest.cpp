/*
 * Tests the thin helpers around the device: touch and orientation, raycasting on one canvas, the
 * on-screen keyboard, image decoding, camera previews and loading packaged files. The input,
 * raycast and keyboard tests make a change, run one host frame and then read the helper's answer.
 * The file loading tests use a fixture with its own host and temporary folder, because their reads
 * finish on another thread and need frames to be delivered.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host/RichScreen.h"
#include "platform/host/Screen.h"
#include "platform/input/Input.h"
#include "platform/input/RichInput.h"
#include "platform/io/StreamingAssetPathLoader.h"
#include "platform/render/Camera.h"
#include "platform/render/CameraRenderingUtility.h"
#include "platform/render/Renderer.h"
#include "platform/render/RgbaImage.h"
#include "platform/render/Texture2DUtility.h"
#include "platform/ui/GraphicRaycasterWrapper.h"
#include "platform/ui/InputField.h"
#include "platform/ui/SystemKeyboard.h"
#include "platform/ui/TouchScreenKeyboardWrapper.h"
#include "tests/platform/ui/UiFixture.h"

namespace Kelvo3D::Platform {
namespace {

using Platform::Input;
using ::testing::ElementsAre;

class DeviceUtilityTest : public Platform::Testing::UiTest {
protected:
    // Touches made since the last frame show up in the helpers once this tick has run.
    void Frame() { host.Tick(1.0 / 60.0); }
};

TEST_F(DeviceUtilityTest, TouchDownAndUpFollowTheFirstTouchOnly) {
    struct Step {
        const char* Action;
        bool Down;
        bool Up;
    };
    // Down and up each hold for a single frame, so "hold" and "after" expect both to be false
    // again. The second finger comes and goes while the first is held and must change neither.
    const std::vector<Step> steps{{"none", false, false},     {"press0", true, false},
                                  {"hold", false, false},     {"press1", false, false},
                                  {"release1", false, false}, {"release0", false, true},
                                  {"after", false, false}};
    // A row whose action matches none of the conditions only advances one frame.
    for (const Step& step : steps) {
        const std::string action = step.Action;
        if (action == "press0") Input::PressTouch(0, {10.0f, 10.0f});
        if (action == "press1") Input::PressTouch(1, {50.0f, 50.0f});
        if (action == "release1") Input::ReleaseTouch(1);
        if (action == "release0") Input::ReleaseTouch(0);
        Frame();
        EXPECT_EQ(RichInput::TouchDown(), step.Down) << action;
        EXPECT_EQ(RichInput::TouchUp(), step.Up) << action;
    }
}

TEST_F(DeviceUtilityTest, CancelledTouchIsNotARelease) {
    Input::PressTouch(0, {10.0f, 10.0f});
    Frame();
    // Ends the touch without a lift, so code that acts on TouchUp() does not take an interrupted
    // touch for a tap.
    Input::CancelTouch(0);
    Frame();
    EXPECT_FALSE(RichInput::TouchUp());
}

TEST_F(DeviceUtilityTest, OrientationModes) {
    RichScreen::SetAutoOrientation();
    EXPECT_EQ(Platform::Screen::Orientation(), Platform::ScreenOrientation::AutoRotation);
    RichScreen::SetPortraitOrientation();
    EXPECT_EQ(Platform::Screen::Orientation(), Platform::ScreenOrientation::Portrait);
}

TEST_F(DeviceUtilityTest, RaycasterReportsOnlyItsOwnCanvasTopMostFirst) {
    auto& canvas = MakeCanvas("Panel", 0);
    auto& wrapper = canvas.AddComponent<GraphicRaycasterWrapper>();
    auto& back = ImageBox(canvas, "Back", 0, 0, 500, 500);
    // Front is a child of Back and so is drawn over it. It covers 100 to 200 on both axes, Back 0
    // to 500.
    auto& front = ImageBox(back, "Front", 100, 100, 100, 100);
    // This canvas sorts above Panel and also covers the touched points, yet its image must not
    // appear in the results.
    auto& other = MakeCanvas("Other", 5);
    ImageBox(other, "Elsewhere", 0, 0, 500, 500);

    // The list starts with a stale entry to show that Raycast() replaces the contents, even when
    // there is no pointer to cast from.
    std::vector<Platform::SceneObject*> results{&other};
    wrapper.Raycast(results);
    EXPECT_TRUE(results.empty()) << "no pointer yet";

    Input::PressTouch(0, {150.0f, 150.0f});
    Frame();
    wrapper.Raycast(results);
    EXPECT_THAT(results, ElementsAre(&front, &back));

    // Now outside Front but still inside Back, so only one hit remains.
    Input::MoveTouch(0, {400.0f, 400.0f});
    Frame();
    wrapper.Raycast(results);
    EXPECT_THAT(results, ElementsAre(&back));
}

// Adds a keyboard wrapper to the scene and records its callbacks as text, so tests can compare
// both which ones ran and in what order.
class KeyboardTest : public DeviceUtilityTest {
protected:
    KeyboardTest()
        : keyboard(Platform::SceneObject::Create("Keyboard").AddComponent<TouchScreenKeyboardWrapper>()) {
        Frame();
    }
    // The callbacks hold `this` and write to `calls`, so the fixture has to outlive an open edit.
    void Open(const std::string& text) {
        keyboard.Open(
            text, [this](const std::string& edited) { calls.push_back("done:" + edited); },
            [this] { calls.push_back("cancel"); });
    }
    TouchScreenKeyboardWrapper& keyboard;
    std::vector<std::string> calls;
};

TEST_F(KeyboardTest, FinishedEditCallsDoneThenCancelInOneFrame) {
    Open("Chair");
    EXPECT_TRUE(Platform::SystemKeyboard::IsVisible());
    EXPECT_EQ(keyboard.Text(), "Chair");
    Frame();
    EXPECT_EQ(keyboard.Status(), KeyboardStatus::Visible);
    EXPECT_TRUE(calls.empty());
    // Typing appends to the opening text: "Chair" becomes "Chairs", and that edited text is what
    // the done callback gets.
    EXPECT_TRUE(Platform::SystemKeyboard::TypeText("s"));
    EXPECT_TRUE(Platform::SystemKeyboard::Submit());
    Frame();
    // Cancel also follows a successful edit, so a caller's cancel handler has to expect to run
    // after done.
    EXPECT_THAT(calls, ElementsAre("done:Chairs", "cancel"));
    EXPECT_FALSE(keyboard.IsOpen());
    Frame();
    EXPECT_EQ(calls.size(), 2u) << "callbacks are forgotten";
}

TEST_F(KeyboardTest, AnyOtherEndCallsOnlyCancel) {
    struct Case {
        const char* Name;
        void (*End)();
    };
    // The lambdas capture nothing, which lets them convert to plain function pointers.
    const Case cases[] = {
        {"KeyboardDismissed", [] { Platform::SystemKeyboard::Hide(); }},
        {"AnotherFieldTookFocus",
         [] {
             // Activating another field takes the system keyboard away from the wrapper, which has
             // to treat that as the end of its edit.
             Platform::SceneObject::Create("Other").AddComponent<Platform::InputField>().ActivateInputField();
         }},
    };
    for (const Case& c : cases) {
        // The cases share one fixture, so old calls are cleared. Opening again also shows that the
        // wrapper can be reused after each kind of ending.
        calls.clear();
        Open("Lamp");
        Frame();
        c.End();
        Frame();
        EXPECT_THAT(calls, ElementsAre("cancel")) << c.Name;
        EXPECT_FALSE(keyboard.IsOpen()) << c.Name;
    }
}

TEST_F(KeyboardTest, ReopeningDropsTheFirstEditQuietly) {
    Open("First");
    // Opened again with no frame in between. The first edit's callbacks are dropped, neither done
    // nor cancel, and only the second pair runs later.
    keyboard.Open(
        "Second", [this](const std::string& edited) { calls.push_back("second-done:" + edited); },
        [this] { calls.push_back("second-cancel"); });
    Frame();
    EXPECT_TRUE(calls.empty());
    Platform::SystemKeyboard::Submit();
    Frame();
    EXPECT_THAT(calls, ElementsAre("second-done:Second", "second-cancel"));
}

TEST(Texture2DUtilityTest, DecodesBothFormatsAtTheirOwnSizeWithACentredPivot) {
    // Width and height differ, so swapping them would be noticed.
    Platform::RgbaImage image(3, 2);
    for (auto& byte : image.Rgba) byte = 200;
    for (const auto& bytes : {Platform::EncodePng(image), Platform::EncodeJpeg(image, 90)}) {
        auto sprite = Texture2DUtility::ImageDataToSprite(bytes);
        ASSERT_TRUE(sprite.has_value());
        EXPECT_EQ(sprite->Width(), 3);
        EXPECT_EQ(sprite->Height(), 2);
        EXPECT_EQ(sprite->Pivot, Platform::Vector2(0.5f, 0.5f));
        EXPECT_FLOAT_EQ(sprite->PixelsPerUnit, 100.0f);
    }
}

TEST(Texture2DUtilityTest, BadBytesGiveNoPicture) {
    // Starts like a PNG but breaks off after a few bytes, so the decoder has to fail on the
    // content and fill in the error text.
    const std::vector<std::uint8_t> garbage{0x89, 'P', 'N', 'G', 1, 2, 3};
    std::string error;
    EXPECT_FALSE(Texture2DUtility::ImageDataToSprite(garbage, &error).has_value());
    EXPECT_FALSE(error.empty());
    // The error argument is optional; empty input must also yield no sprite without it.
    EXPECT_FALSE(Texture2DUtility::ImageDataToSprite({}).has_value());
}

TEST_F(DeviceUtilityTest, PreviewIsA256SquareJpegOfTheCameraAndTheCameraKeepsItsOutput) {
    auto renderer = Platform::Renderer::CreateOffscreen(64, 64);
    // Without an off-screen context there is nothing to render with, so the test is skipped rather
    // than failed.
    if (!renderer) GTEST_SKIP() << "no off-screen OpenGL here";
    auto& camera = Platform::SceneObject::Create("Camera").AddComponent<Platform::Camera>();
    camera.BackgroundColor = {1.0f, 0.0f, 0.0f, 0.0f};
    const auto bytes = CameraRenderingUtility::GetRenderImageData(camera, renderer.get());
    ASSERT_GE(bytes.size(), 3u);
    // Every JPEG starts with the bytes FF D8.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    auto image = Platform::DecodeJpeg(bytes);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->Width, 256);
    EXPECT_EQ(image->Height, 256);
    // JPEG is lossy, so red is checked with some slack. Alpha reads 255 although the background
    // has alpha 0, because JPEG stores no alpha.
    const std::uint8_t* centre = image->Pixel(128, 128);
    EXPECT_GT(centre[0], 230);
    EXPECT_LT(centre[1], 25);
    EXPECT_EQ(centre[3], 255);
    // The preview is drawn at 256 by 256. Matching the screen again shows that the camera was not
    // left pointing at the preview's target.
    EXPECT_EQ(camera.PixelWidth(), Platform::Screen::Width());
    EXPECT_EQ(camera.PixelHeight(), Platform::Screen::Height());
    EXPECT_EQ(renderer->Width(), 64) << "the renderer's own target is left as it was";
}

class DataLoaderTest : public ::testing::Test {
protected:
    DataLoaderTest() {
        Platform::Log::SetConsoleEnabled(false);
        // The process id in the name keeps test processes that run side by side out of each
        // other's folders.
        _folder = std::filesystem::temp_directory_path() / ("kelvo-data-" + std::to_string(::getpid()));
        // Clears what an earlier run with the same id may have left; this has to come before the
        // folders are created.
        std::filesystem::remove_all(_folder);
        std::filesystem::create_directories(_folder / "Data");
        // Binary mode keeps the newline and the two-byte UTF-8 character exactly as written. The
        // temporary stream closes at the end of the statement, so the file is complete before the
        // host starts.
        std::ofstream(_folder / "Data" / "Catalogue.json", std::ios::binary) << "{\"a\": \"\xC3\xA9\"}\n";
        _host = std::make_unique<Platform::Host>(Platform::HostOptions{_folder, _folder / "prefs.json"});
    }
    ~DataLoaderTest() override {
        // The host goes first, while the folder it was given still exists.
        _host.reset();
        std::filesystem::remove_all(_folder);
    }
    // The number of frames is bounded, so a read that never completes fails the caller's assertion
    // instead of hanging the test run.
    template <typename T>
    bool RunUntilDone(Platform::Task<T>& task) {
        // The read runs on another thread; frames are stepped until it is handed back.
        for (int i = 0; i < 1'000'000 && !task.IsDone(); ++i) _host->Tick(1.0 / 60.0);
        return task.IsDone();
    }
    std::filesystem::path _folder;
    std::unique_ptr<Platform::Host> _host;
};

TEST_F(DataLoaderTest, LoadsTheFileFromThePackagedFolder) {
    auto load = StreamingAssetPathLoader::LoadText("Data/Catalogue.json");
    ASSERT_TRUE(RunUntilDone(load));
    EXPECT_EQ(load.Result(), "{\"a\": \"\xC3\xA9\"}\n");
}

TEST_F(DataLoaderTest, MissingFileFailsNamingIt) {
    // The call itself does not throw; the failure is kept in the task and comes out of Result().
    auto load = StreamingAssetPathLoader::LoadText("Data/Absent.json");
    ASSERT_TRUE(RunUntilDone(load));
    try {
        load.Result();
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("Absent.json"));
    }
}

TEST_F(DataLoaderTest, PathsOutsideTheFolderAreRefused) {
    for (const char* path : {"../prefs.json", "Data/../../x", "/etc/hostname", ""}) {
        auto load = StreamingAssetPathLoader::LoadText(path);
        // Refused before any read starts, so the task is done without a frame. "Data/../../x"
        // begins inside the folder and then climbs out, so checking only the start of a path would
        // miss it.
        ASSERT_TRUE(load.IsDone()) << path;
        EXPECT_THROW(load.Result(), std::invalid_argument) << path;
    }
}

}  // namespace
}  // namespace Kelvo3D::Platform
