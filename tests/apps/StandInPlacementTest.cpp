/*
 * Drives the placing of primitives in the running application, against a simulated room and
 * without a window. The fixture installs the app on its own host, and OpenDesigner brings it from
 * the main scene to an empty designer scene by ticking frames. Tests then place a figure at a
 * screen point or press a primitive button, and check the scene's storage, the selection, the
 * joystick and the reason given on refusal. Placing needs an open designer scene first and a
 * detected surface after that.
 */
#include "apps/designer/StandInPlacement.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "appservices/ScenesManager.h"
#include "designer/FiguresManager.h"
#include "figures/PrimitiveActor.h"
#include "platform/ar/ARPlaneManager.h"
#include "platform/ar/SimulatedDevice.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/host/Screen.h"
#include "platform/render/Outline.h"
#include "shell/Application.h"
#include "shell/scenes/SceneInitializers.h"
#include "ui/joystick/TouchJoystickButton.h"
#include "ui/joystick/TouchJoystickPanel.h"

namespace Kelvo3D::Desktop {
namespace {

using Document::KelvoPrimitiveType;

TEST(PrimitiveNamesTest, NamesAndDigitsAgree) {
    // The order matters: entry i belongs to the key '1' + i, so i = 2 ties '3' to the cylinder.
    // The mixed case shows that parsing ignores it.
    const std::pair<const char*, KelvoPrimitiveType> names[] = {
        {"cube", KelvoPrimitiveType::Cube},   {"Sphere", KelvoPrimitiveType::Sphere},
        {"CYLINDER", KelvoPrimitiveType::Cylinder}, {"cone", KelvoPrimitiveType::Cone},
        {"torus", KelvoPrimitiveType::Torus},
    };
    for (std::size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(names[i].first);
        EXPECT_EQ(ParsePrimitiveName(names[i].first), names[i].second);
        EXPECT_EQ(PrimitiveForDigit(static_cast<char>('1' + i)), names[i].second);
        // Whatever PrimitiveName returns has to parse back to the same type.
        EXPECT_EQ(ParsePrimitiveName(PrimitiveName(names[i].second)), names[i].second);
    }
    // "cub" and "cubes" rule out matching by prefix in either direction.
    for (const char* bad : {"", "cubes", "cub", "pyramid"}) EXPECT_EQ(ParsePrimitiveName(bad), std::nullopt) << bad;
    // '0' and '6' lie just outside the five keys.
    for (const char digit : {'0', '6', 'a'}) EXPECT_EQ(PrimitiveForDigit(digit), std::nullopt) << digit;
}

class StandInPlacementTest : public ::testing::Test {
protected:
    // The object's address goes into the file name, so two fixtures alive in one process never
    // share a preferences file. _preferences is declared before _host because members are built in
    // that order and the host's options use it.
    StandInPlacementTest()
        : _preferences(std::filesystem::temp_directory_path() /
                       ("kelvo-placement-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".json")),
          _host(Platform::HostOptions{KELVO_SOURCE_DIR "/data", _preferences}) {
        Platform::Log::SetConsoleEnabled(false);
        Shell::InstallApplication(_host);
        Platform::Screen::SetSize(540, 960);
    }
    // The host quits before the file is removed, so anything it wrote to the file while quitting
    // would go as well.
    ~StandInPlacementTest() override {
        _host.Quit();
            std::filesystem::remove(_preferences);
    }

    template <typename Predicate>
    bool RunUntil(Predicate done, int maxFrames = 600) {
        // The condition is tested before each tick, so one that already holds costs no frame. The
        // default 600 frames stand for 10 seconds of app time; the last test of it, after the
        // loop, still counts the final frame.
        for (int i = 0; i < maxFrames && !done(); ++i) _host.Tick(1.0 / 60.0);
        return done();
    }

    // ASSERT macros return from this function only, so callers wrap it in ASSERT_NO_FATAL_FAILURE
    // to stop as well.
    void OpenDesigner() {
        _host.LoadSceneNow("0_main", Platform::LoadSceneMode::Single);
        auto* init = _host.FindObjectOfType<Shell::MainInit>();
        ASSERT_NE(init, nullptr);
        // The designer scene is asked for only once startup has completed.
        ASSERT_TRUE(RunUntil([&] { return init->State() == Shell::MainInit::StartupState::Completed; }));
        // The load is started but not awaited; the frames run below carry it on, and a storage
        // turning up is the sign that the scene is ready.
        Platform::Forget(AppServices::ScenesManager::LoadEmptyDesignerScene(), "test designer");
        ASSERT_TRUE(RunUntil([&] { return Storage() != nullptr; })) << testing::PrintToString(_log.Lines());
    }

    // The open scene's storage: the one its initialiser handed to a figures manager.
    Figures::FiguresStorage* Storage() const {
        // Managers without a storage are passed over, so the result stays null until one has been
        // given its own.
        for (auto* manager : _host.FindObjectsOfType<Designer::FiguresManager>())
            if (manager->FiguresStorage()) return manager->FiguresStorage();
        return nullptr;
    }

    // The middle of the 540 by 960 screen set in the constructor.
    static constexpr Platform::Vector2 CENTRE{270.0f, 480.0f};

    Platform::CapturingLogSink _log;
    std::filesystem::path _preferences;
    Platform::Host _host;
};

TEST_F(StandInPlacementTest, NothingIsPlacedWithoutADesignerScene) {
    _host.LoadSceneNow("0_main", Platform::LoadSceneMode::Single);
    std::string why;
    // A refusal is a null result with the reason written to why, which may also be left out, as
    // the calls further down do.
    EXPECT_EQ(PlacePrimitiveAt(KelvoPrimitiveType::Cube, CENTRE, &why), nullptr);
    EXPECT_EQ(why, "no Designer scene is open");
}

TEST_F(StandInPlacementTest, PlacesASelectedPrimitiveOnTheSurfaceUnderThePoint) {
    ASSERT_NO_FATAL_FAILURE(OpenDesigner());
    Figures::FiguresStorage* storage = Storage();

    // The room's start pose looks at the table top, 0.45 m below the phone; the tracker needs a
    // moment to find it.
    auto* planes = _host.FindObjectOfType<Platform::ARPlaneManager>();
    ASSERT_NE(planes, nullptr);
    ASSERT_TRUE(RunUntil([&] { return !planes->Planes().empty(); }, 300));
    Figures::PrimitiveActor* cone = PlacePrimitiveAt(KelvoPrimitiveType::Cone, CENTRE);
    ASSERT_NE(cone, nullptr);
    EXPECT_EQ(cone->PrimitiveType, KelvoPrimitiveType::Cone);
    // Two centimetres of tolerance around the table's height leave room for the tracker's
    // estimate.
    EXPECT_NEAR(cone->Object().GetTransform().Position().y, -0.45f, 0.02f);
    EXPECT_TRUE(cone->Selected());
    ASSERT_NE(cone->Outline(), nullptr);
    ASSERT_NE(cone->Outline()->GetOutline(), nullptr);
    EXPECT_TRUE(cone->Outline()->GetOutline()->IsActiveAndEnabled());
    EXPECT_EQ(storage->Count(), 1u);

    // The next one takes the selection: only one figure is held at a time.
    Figures::PrimitiveActor* torus = PlacePrimitiveAt(KelvoPrimitiveType::Torus, CENTRE + Platform::Vector2(60, 0));
    ASSERT_NE(torus, nullptr);
    EXPECT_EQ(storage->Count(), 2u);
    EXPECT_TRUE(torus->Selected());
    EXPECT_FALSE(cone->Selected());
    EXPECT_GT(torus->Object().GetTransform().Position().x, cone->Object().GetTransform().Position().x);
}

// A number key goes the primitive button's way: the figure is created in edit mode, so the
// joystick comes up as cancel and apply, and the buttons (and the keys) wait for the edit to end.
TEST_F(StandInPlacementTest, APrimitiveKeyPressesTheButtonAndBringsUpTheJoystick) {
    ASSERT_NO_FATAL_FAILURE(OpenDesigner());
    auto* planes = _host.FindObjectOfType<Platform::ARPlaneManager>();
    ASSERT_NE(planes, nullptr);
    ASSERT_TRUE(RunUntil([&] { return !planes->Planes().empty(); }, 300));
    auto* joystick = _host.FindObjectOfType<UI::TouchJoystickPanel>();
    ASSERT_NE(joystick, nullptr);
    EXPECT_FALSE(joystick->LeftButton().Object().ActiveInHierarchy()) << "an empty scene shows no joystick";

    std::string why;
    ASSERT_TRUE(PressPrimitiveButton(KelvoPrimitiveType::Cone, &why)) << why;
    // One frame lets the panel react to the new figure before its buttons are checked.
    _host.Tick(1.0 / 60.0);
    EXPECT_EQ(Storage()->Count(), 1u);
    EXPECT_TRUE(joystick->LeftButton().Object().ActiveInHierarchy());
    EXPECT_TRUE(joystick->RightButton().Object().ActiveInHierarchy());
    EXPECT_EQ(joystick->LeftButton().JoystickType(), UI::TouchJoystickType::Cancel);
    EXPECT_EQ(joystick->RightButton().JoystickType(), UI::TouchJoystickType::Apply);

    // The cone is still being edited, so the second press must be refused, with a reason and
    // without adding a figure.
    EXPECT_FALSE(PressPrimitiveButton(KelvoPrimitiveType::Cube, &why));
    EXPECT_EQ(why, "the primitive buttons are not shown (apply or cancel the edit first)");
    EXPECT_EQ(Storage()->Count(), 1u);
}

TEST_F(StandInPlacementTest, APrimitiveKeyWithoutADesignerSaysSo) {
    _host.LoadSceneNow("0_main", Platform::LoadSceneMode::Single);
    std::string why;
    EXPECT_FALSE(PressPrimitiveButton(KelvoPrimitiveType::Cube, &why));
    EXPECT_EQ(why, "no Designer scene is open");
}

TEST_F(StandInPlacementTest, APointWithNoSurfaceBehindItPlacesNothing) {
    ASSERT_NO_FATAL_FAILURE(OpenDesigner());
    auto* device = _host.FindObjectOfType<Platform::SimulatedDevice>();
    ASSERT_NE(device, nullptr);
    // The scene is open here, so the refusal comes from the missing surface and not from a missing
    // designer.
    device->SetPose({0.0f, 0.0f, 0.0f}, Platform::Vector3(0.0f, 10.0f, 0.3f));  // at the ceiling
    _host.Tick(1.0 / 60.0);
    std::string why;
    EXPECT_EQ(PlacePrimitiveAt(KelvoPrimitiveType::Cube, CENTRE, &why), nullptr);
    EXPECT_EQ(why, "no surface under that point");
    EXPECT_EQ(Storage()->Count(), 0u);
}

}  // namespace
}  // namespace Kelvo3D::Desktop
