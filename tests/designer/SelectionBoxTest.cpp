#include "designer/SelectionBox.h"

#include "tests/designer/FiguresManagerTestFixture.h"

namespace Kelvo3D::Designer::Testing {
namespace {

struct PickCase {
    const char* Name;
    int Width;
    int Height;
    // How far right of the figure's screen point the finger goes down, in screen heights.
    float Offset;
    bool Picked;
};

class SelectionBoxPickTest : public ManagerFixture, public ::testing::WithParamInterface<PickCase> {};

// The same view on a smaller or larger window shows the figure at the same place in the picture,
// so a finger at the same place in the picture picks it or not alike.
TEST_P(SelectionBoxPickTest, TheFigureUnderTheFingerIsPickedWhateverTheWindowSize) {
    const PickCase c = GetParam();
    Platform::Screen::SetSize(c.Width, c.Height);
    LookAtFloor();
    Frames(1);
    auto& cube = Place({0, 0, 0.6f});
    const Vector3 at = ScreenOfWorld(cube.GetTransform().Position());
    const Vector2 pointer(at.x + c.Offset * static_cast<float>(c.Height), at.y);
    _box->BeginSelection(LOCAL, pointer);
    EXPECT_EQ(_box->ClickedBeforeDrag() == &cube, c.Picked)
        << "finger " << c.Offset * static_cast<float>(c.Height) << " px beside the figure on " << c.Width << "x"
        << c.Height;
    _box->EndSelection();
}

INSTANTIATE_TEST_SUITE_P(Windows, SelectionBoxPickTest,
                         ::testing::Values(PickCase{"OnTheFigureLarge", 1080, 1920, 0.01f, true},
                                           PickCase{"OnTheFigureSmall", 540, 960, 0.01f, true},
                                           PickCase{"OnTheFigureWide", 1920, 1080, 0.01f, true},
                                           PickCase{"FarBesideLarge", 1080, 1920, 0.2f, false},
                                           PickCase{"FarBesideSmall", 540, 960, 0.2f, false},
                                           PickCase{"FarBesideWide", 1920, 1080, 0.2f, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace Kelvo3D::Designer::Testing
