/*
 * Drives the figure panel of the designer window, its row of primitive buttons and its palette of
 * colours and materials, by clicks on widget paths and by direct calls. Record() subscribes to the
 * panel's two outgoing events and stores what arrives in two vectors, which the tests compare with
 * the clicked widgets' types and centres. It has to run before the clicks a test wants to count.
 * Swatch clicks need SetEditMode() first, since the palette starts hidden, while the primitive
 * buttons can be clicked in the starting view.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Image.h"
#include "tests/ui/designer_window/DesignerPanelsFixture.h"
#include "ui/designer_window/FigureActorPanel.h"
#include "ui/designer_window/FigureSurfacePalette.h"
#include "ui/designer_window/MaterialSwatch.h"
#include "ui/icons/SpriteAsset.h"

namespace Kelvo3D::UI::Testing {
namespace {

using Document::KelvoMaterialType;
using Document::KelvoPrimitiveType;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The trailing slash lets a widget name be appended directly. Click and CentreOf take these short
// paths as they are; calls on Platform::UiDriver need them wrapped in Path().
const std::string BUTTONS = "FigureActor/PrimitiveButtons/";
const std::string COLOURS = "FigureActor/Palette/ColorsView/Colors/";
const std::string MATERIALS = "FigureActor/Palette/MaterialsView/Materials/";

class FigureActorPanelTest : public DesignerPanelsFixture {
protected:
    void Record() {
        auto& panel = Panel<FigureActorPanel>();
        panel.OnCreatePrimitiveActor.Subscribe(
            [this](KelvoPrimitiveType type, Platform::Vector3 position) { _created.emplace_back(type, position); });
        panel.OnMaterial.Subscribe(
            [this](KelvoMaterialType type, Platform::Vector3 position) { _materials.emplace_back(type, position); });
    }
    // Reads the names from the scene objects rather than from the panel's own lists, so the order
    // compared is the order in the widget tree. Unlike the constants above, the path is passed
    // without a trailing slash.
    static std::vector<std::string> ChildNames(const std::string& below) {
        std::vector<std::string> names;
        Platform::SceneObject& parent = Platform::UiDriver::Require(Path(below));
        for (std::size_t i = 0; i < parent.ChildCount(); ++i) names.push_back(parent.Child(i).Name());
        return names;
    }
    // The result follows the fixed order of this list, not the order of selection. Each of the
    // four types must have a swatch in the fixture's catalogue: Swatch() gives null for an entry
    // such as Brick, and the result is dereferenced here without a check.
    std::vector<KelvoMaterialType> SwatchesOn() {
        std::vector<KelvoMaterialType> on;
        for (auto type : {KelvoMaterialType::Color, KelvoMaterialType::Color3, KelvoMaterialType::Wood,
                          KelvoMaterialType::Water})
            if (Panel<FigureSurfacePalette>().Swatch(type)->IsOn()) on.push_back(type);
        return on;
    }

    // Entries are kept in order of arrival, each a type with the position its event carried.
    std::vector<std::pair<KelvoPrimitiveType, Platform::Vector3>> _created;
    std::vector<std::pair<KelvoMaterialType, Platform::Vector3>> _materials;
};

TEST_F(FigureActorPanelTest, FiveButtonsInOrderEachCreatesItsSolidAtItsCentre) {
    Record();
    std::vector<KelvoPrimitiveType> types;
    for (const auto& button : Panel<FigureActorPanel>().PrimitiveButtons()) types.push_back(button->Type());
    EXPECT_THAT(types, ElementsAre(KelvoPrimitiveType::Cube, KelvoPrimitiveType::Sphere, KelvoPrimitiveType::Cylinder,
                                   KelvoPrimitiveType::Cone, KelvoPrimitiveType::Torus));
    EXPECT_THAT(ChildNames("FigureActor/PrimitiveButtons"), ElementsAre("cube", "sphere", "cylinder", "cone", "torus"));

    // Clicked out of row order, so the recorded types can only match if each button reports its
    // own type: the first entry has to be Torus although the cube stands first in the row.
    for (const char* name : {"torus", "cube", "cone"}) Click(BUTTONS + name);
    ASSERT_EQ(_created.size(), 3u);
    EXPECT_EQ(_created[0].first, KelvoPrimitiveType::Torus);
    EXPECT_EQ(_created[1].first, KelvoPrimitiveType::Cube);
    EXPECT_EQ(_created[2].first, KelvoPrimitiveType::Cone);
    EXPECT_EQ(_created[0].second, CentreOf(BUTTONS + "torus"));
    // Two different positions rule out one shared point, such as the middle of the row, being
    // reported for every button.
    EXPECT_NE(_created[0].second, _created[1].second);
    EXPECT_TRUE(_materials.empty());
}

TEST_F(FigureActorPanelTest, MissingIconLeavesOnlyThatButtonBlankWithAWarning) {
    // Replaced by an asset that is not a picture: the lookup finds nothing under the path.
    Platform::Resources::RegisterAsset("PrimitiveActorIcons/primitive-cone", std::make_shared<Platform::Asset>());
    // The window is first touched after the asset has been swapped, so that the buttons look up
    // their icons with the replacement already in place.
    Window();
    for (const char* name : {"cube", "sphere", "cylinder", "cone", "torus"}) {
        const auto* icon = Platform::UiDriver::Require(Path(BUTTONS + name + "/Icon")).GetComponent<Platform::Image>();
        ASSERT_NE(icon, nullptr) << name;
        // One comparison covers both outcomes: for "cone" the right side is true and the sprite
        // must be null, for the other four it is false and the sprite must be set.
        EXPECT_EQ(icon->Sprite == nullptr, std::string(name) == "cone") << name;
    }
    std::vector<std::string> iconWarnings;
    for (const auto& line : _log.Lines(Platform::LogLevel::Warning))
        if (line.find("PrimitiveActorIcons/") != std::string::npos) iconWarnings.push_back(line);
    // A single matcher also fixes the count, so a second warning about any icon in this folder
    // fails the test. Warnings about other things were filtered out above.
    EXPECT_THAT(iconWarnings, ElementsAre(HasSubstr("PrimitiveActorIcons/primitive-cone")));
    Record();
    // A button without a picture still has to work: the click must create a cone.
    Click(BUTTONS + "cone");
    ASSERT_EQ(_created.size(), 1u);
    EXPECT_EQ(_created[0].first, KelvoPrimitiveType::Cone);
}

TEST_F(FigureActorPanelTest, PaletteOffersTheUsedEntriesColoursFirstInCatalogueOrder) {
    auto& palette = Panel<FigureSurfacePalette>();
    EXPECT_THAT(ChildNames("FigureActor/Palette/ColorsView/Colors"), ElementsAre("Color3", "Color"));
    EXPECT_THAT(ChildNames("FigureActor/Palette/MaterialsView/Materials"), ElementsAre("Wood", "Water"));
    // An entry the palette does not offer has no swatch at all, so callers of Swatch() get null
    // and must check for it.
    EXPECT_EQ(palette.Swatch(KelvoMaterialType::Color1), nullptr);
    EXPECT_EQ(palette.Swatch(KelvoMaterialType::Brick), nullptr);
    EXPECT_EQ(palette.Swatch(KelvoMaterialType::Color3)->Id(), KelvoMaterialType::Color3);

    // The colour comes from the catalogue's text; the material's picture from the resources.
    const auto* green = Platform::UiDriver::Require(Path(COLOURS + "Color3/Fill")).GetComponent<Platform::Image>();
    // 0xA0 / 255 is about 0.627 for green and 0x43 / 255 about 0.263 for red. One byte step is
    // about 0.0039, so the tolerance of 0.001 does not let a neighbouring value pass.
    EXPECT_NEAR(green->Color.y, 0xA0 / 255.0f, 1e-3f);
    EXPECT_NEAR(green->Color.x, 0x43 / 255.0f, 1e-3f);
    const auto* wood = Platform::UiDriver::Require(Path(MATERIALS + "Wood/Fill")).GetComponent<Platform::Image>();
    ASSERT_NE(wood->Sprite, nullptr);
    EXPECT_EQ(wood->Sprite, SpriteAsset::Load("FigureMaterialIcons/Wood")->Sprite().Texture);
}

TEST_F(FigureActorPanelTest, SelectingATypeWithoutSwatchLeavesTheSwatchesAlone) {
    auto& panel = Panel<FigureActorPanel>();
    panel.SetEditMode();
    panel.SelectMaterialSwatch(KelvoMaterialType::Wood);
    ASSERT_THAT(SwatchesOn(), ElementsAre(KelvoMaterialType::Wood));
    // Neither type has a swatch. Code that switched the current swatch off before looking for the
    // new one would leave the list empty here instead of still holding Wood.
    panel.SelectMaterialSwatch(KelvoMaterialType::Brick);   // unused entry
    panel.SelectMaterialSwatch(KelvoMaterialType::Color1);  // unused entry
    EXPECT_THAT(SwatchesOn(), ElementsAre(KelvoMaterialType::Wood));
}

TEST_F(FigureActorPanelTest, SwatchClicksReportChangesOnlyAndNotSelectionFromCode) {
    Record();
    auto& panel = Panel<FigureActorPanel>();
    panel.SetEditMode();
    panel.SelectMaterialSwatch(KelvoMaterialType::Color3);
    // Gives an event that is raised a frame late the chance to show up before the vector is
    // checked.
    Tick();
    EXPECT_TRUE(_materials.empty()) << "a selection from code is not a pick";

    // A click on the swatch that is already on must neither raise an event nor switch it off.
    Click(COLOURS + "Color3");  // already on
    EXPECT_TRUE(_materials.empty());
    EXPECT_THAT(SwatchesOn(), ElementsAre(KelvoMaterialType::Color3));

    // Going from Color3 to Water changes two swatches but must give one event, for the one that
    // goes on.
    Click(MATERIALS + "Water");
    ASSERT_EQ(_materials.size(), 1u);
    EXPECT_EQ(_materials[0].first, KelvoMaterialType::Water);
    EXPECT_EQ(_materials[0].second, CentreOf(MATERIALS + "Water"));
    EXPECT_THAT(SwatchesOn(), ElementsAre(KelvoMaterialType::Water));

    // Hidden, every swatch goes off; shown again, the old choice is a new pick.
    panel.SetTransformMode();
    panel.SetEditMode();
    EXPECT_TRUE(SwatchesOn().empty());
    Click(MATERIALS + "Water");
    ASSERT_EQ(_materials.size(), 2u);
    EXPECT_EQ(_materials[1].first, KelvoMaterialType::Water);
}

TEST_F(FigureActorPanelTest, DisabledPanelForwardsNothing) {
    Record();
    auto& panel = Panel<FigureActorPanel>();
    panel.SetEditMode();
    auto& palette = Panel<FigureSurfacePalette>();
    panel.SetActive(false);
    // The events of the palette and of the button are raised directly, without a click, so what is
    // tested is the panel's own forwarding and not whether the widgets can be hit.
    palette.OnMaterialChanged.Raise(KelvoMaterialType::Water, Platform::Vector3(1.0f));
    panel.PrimitiveButtons()[0]->OnClick.Raise(KelvoPrimitiveType::Cube, Platform::Vector3(1.0f));
    EXPECT_TRUE(_materials.empty());
    EXPECT_TRUE(_created.empty());
    panel.SetActive(true);
    palette.OnMaterialChanged.Raise(KelvoMaterialType::Water, Platform::Vector3(1.0f));
    // A handler attached twice on enabling would give 2 here, and one not attached again would
    // give 0.
    EXPECT_EQ(_materials.size(), 1u) << "enabled once more, forwarded once";
}

// Apply switches the panel to the mode; the three flags say which of its parts must be visible
// afterwards.
struct ModeCase {
    const char* Name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*Apply)(FigureActorPanel&);
    bool Palette;
    bool Buttons;
    bool Background;
};

// Edit shows the palette alone, transform the buttons with their background, and the other three
// modes show none of these parts.
const ModeCase MODE_CASES[] = {
    {"edit", [](FigureActorPanel& p) { p.SetEditMode(); }, true, false, false},
    {"drag", [](FigureActorPanel& p) { p.SetDragMode(); }, false, false, false},
    {"lift", [](FigureActorPanel& p) { p.SetLiftMode(); }, false, false, false},
    {"rotation", [](FigureActorPanel& p) { p.SetRotationMode(); }, false, false, false},
    {"transform", [](FigureActorPanel& p) { p.SetTransformMode(); }, false, true, true},
};

TEST_F(FigureActorPanelTest, ModeViewsFromEitherStartingView) {
    auto& panel = Panel<FigureActorPanel>();
    // Before a mode is set, the panel looks as it does in transform mode.
    EXPECT_FALSE(Visible("FigureActor/Palette"));
    EXPECT_TRUE(Visible("FigureActor/PrimitiveButtons"));
    EXPECT_TRUE(Visible("FigureActor/PrimitiveBackground"));
    // Each mode is entered once with the palette showing and once with the buttons showing, so a
    // mode that forgets to hide either one fails. The unary plus turns both lambdas into the same
    // function pointer type; without it their types differ and the braced list has no common
    // element type.
    for (const ModeCase& mode : MODE_CASES)
        for (auto start : {+[](FigureActorPanel& p) { p.SetEditMode(); }, +[](FigureActorPanel& p) { p.SetTransformMode(); }}) {
            SCOPED_TRACE(mode.Name);
            start(panel);
            mode.Apply(panel);
            EXPECT_EQ(Visible("FigureActor/Palette"), mode.Palette);
            EXPECT_EQ(Visible("FigureActor/PrimitiveButtons"), mode.Buttons);
            EXPECT_EQ(Visible("FigureActor/PrimitiveBackground"), mode.Background);
        }
}

}  // namespace
}  // namespace Kelvo3D::UI::Testing
