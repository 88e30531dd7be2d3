/*
 * Drives toggles, toggle groups and input fields through simulated clicks and typing, and checks
 * state together with the order of the events raised. Each fixture builds its widgets on a canvas
 * and subscribes callbacks that append short strings to a vector, so one comparison covers which
 * events came, how often and in what order. Input reaches the widgets by three routes: UiDriver by
 * object path, EventSystem where a press and its release must be looked at apart, and
 * SystemKeyboard for text sent to whichever field has the focus.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/InputField.h"
#include "platform/ui/SystemKeyboard.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "platform/ui/UiDriver.h"
#include "tests/platform/ui/UiFixture.h"

namespace Kelvo3D::Platform {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Three toggles in one group, 100 wide and 200 apart so that a click hits just one. A change is
// logged as index and sign: "0+" means toggle 0 went on, "2-" that toggle 2 went off.
class ToggleGroupTest : public Testing::UiTest {
protected:
    // The canvas must be declared before the group, because members are initialised in declaration
    // order and the group is added to the canvas.
    ToggleGroupTest() : canvas(MakeCanvas()), group(canvas.AddComponent<ToggleGroup>()) {
        for (int i = 0; i < 3; ++i) {
            auto& object = ImageBox(canvas, "t" + std::to_string(i), 200.0f * i, 0, 100, 100);
            auto& toggle = object.AddComponent<Toggle>();
            toggle.SetGroup(&group);
            // The index is captured by value, since the loop variable is gone by the time the
            // callback runs.
            toggle.OnValueChanged.Subscribe([this, i](bool on) { changes.push_back(std::to_string(i) + (on ? "+" : "-")); });
            toggles.push_back(&toggle);
        }
    }
    SceneObject& canvas;
    ToggleGroup& group;
    std::vector<Toggle*> toggles;
    std::vector<std::string> changes;
};

TEST_F(ToggleGroupTest, SwitchingOneOnSwitchesTheOtherOffAndTheLastOneCannotGoOff) {
    UiDriver::Click("Canvas/t0");
    UiDriver::Click("Canvas/t2");
    // The toggle that loses out reports before the new one: "0-" comes ahead of "2+", so a
    // listener does not hear of two toggles being on at once.
    EXPECT_THAT(changes, ElementsAre("0+", "0-", "2+"));
    EXPECT_THAT(group.ActiveToggles(), ElementsAre(toggles[2]));

    changes.clear();
    UiDriver::Click("Canvas/t2");  // clicking the one that is on: switching off is not allowed
    toggles[2]->SetIsOn(false);
    EXPECT_TRUE(toggles[2]->IsOn());
    EXPECT_THAT(changes, IsEmpty());
}

TEST_F(ToggleGroupTest, AllowSwitchOffLetsTheLastGoAndWithoutNotifyRaisesNothing) {
    group.AllowSwitchOff = true;
    toggles[1]->SetIsOnWithoutNotify(true);
    EXPECT_THAT(changes, IsEmpty());
    // The click flips the toggle off, which proves that the silent call above did switch it on. A
    // toggle still off would have logged "1+".
    UiDriver::Click("Canvas/t1");
    EXPECT_FALSE(group.AnyTogglesOn());
    EXPECT_THAT(changes, ElementsAre("1-"));
}

TEST_F(ToggleGroupTest, CheckmarkIsShownExactlyWhileOn) {
    auto& mark = ImageBox(*toggles[0]->Object().Parent()->Find("t0"), "mark", 0, 0, 10, 10);
    toggles[0]->Checkmark = mark.GetComponent<Image>();
    toggles[0]->SetIsOn(true);
    EXPECT_TRUE(mark.GetComponent<Image>()->Enabled());
    // Toggle 0 is not touched directly here. Its mark has to vanish because the group switches it
    // off.
    toggles[1]->SetIsOn(true);
    EXPECT_FALSE(mark.GetComponent<Image>()->Enabled());
}

// One field with a label and a placeholder, plus a plain image beside it to press when the focus
// should leave. The three callbacks share one log, so the order between change, end and submit can
// be checked too.
class InputFieldTest : public Testing::UiTest {
protected:
    InputFieldTest() : canvas(MakeCanvas()) {
        auto& object = ImageBox(canvas, "Field", 0, 1500, 600, 100);
        field = &object.AddComponent<InputField>();
        auto& label = Box(object, "Text", 0, 0, 600, 100);
        field->TextComponent = &label.AddComponent<Text>();
        auto& hint = Box(object, "Placeholder", 0, 0, 600, 100);
        field->Placeholder = &hint.AddComponent<Text>();
        ImageBox(canvas, "Elsewhere", 700, 1500, 300, 100);
        field->OnValueChanged.Subscribe([this](const std::string& t) { events.push_back("changed:" + t); });
        field->OnEndEdit.Subscribe([this](const std::string& t) { events.push_back("end:" + t); });
        field->OnSubmit.Subscribe([this](const std::string& t) { events.push_back("submit:" + t); });
    }
    // A focused field ends its edit when the host tears down: before `events` goes.
    ~InputFieldTest() override { host.Quit(); }
    SceneObject& canvas;
    InputField* field = nullptr;
    std::vector<std::string> events;
};

TEST_F(InputFieldTest, AClickFocusesAndBringsUpTheKeyboardPressingElsewhereEndsTheEdit) {
    EXPECT_FALSE(field->TypeText("x"));  // not focused: keys are refused
    UiDriver::Click("Canvas/Field");
    EXPECT_TRUE(field->IsFocused());
    EXPECT_TRUE(SystemKeyboard::IsVisible());
    EXPECT_EQ(SystemKeyboard::FocusedField(), field);
    EXPECT_GT(SystemKeyboard::VisibleHeight(), 0.0f);
    // Text sent to the keyboard goes on to the focused field, and the two letters arrive in one
    // call, so they raise one change event and not two.
    EXPECT_TRUE(SystemKeyboard::TypeText("ab"));
    EXPECT_FALSE(field->Placeholder->Enabled());
    EXPECT_EQ(field->TextComponent->Content, "ab");

    EventSystem::PointerDown(0, {100, 100});  // the keyboard overlay: still typing
    EventSystem::PointerUp(0, {100, 100});
    EXPECT_TRUE(field->IsFocused());

    UiDriver::Click("Canvas/Elsewhere");
    EXPECT_FALSE(field->IsFocused());
    EXPECT_FALSE(SystemKeyboard::IsVisible());
    // The adjacent literals join into "changed:ab". The "x" refused at the start must leave no
    // trace here.
    EXPECT_THAT(events, ElementsAre("changed:a" "b", "end:ab"));
}

// Losing the field to a press keeps the keyboard up until the press ends: a view that moves
// above the keyboard would otherwise move under the finger, and the release would miss the
// button or field it went down on.
TEST_F(InputFieldTest, APressThatTakesTheFocusAwayKeepsTheKeyboardUpUntilItEnds) {
    // The second field spans x 0 to 600 and the button x 700 to 1000, both at y 1300 to 1400, so
    // the presses at (300, 1350) and (850, 1350) hit the field and the button.
    auto& otherObject = ImageBox(canvas, "Other", 0, 1300, 600, 100);
    auto& other = otherObject.AddComponent<InputField>();
    auto& buttonObject = ImageBox(canvas, "Button", 700, 1300, 300, 100);
    int clicks = 0;
    buttonObject.AddComponent<Button>().OnClick.Subscribe([&] { ++clicks; });
    UiDriver::Click("Canvas/Field");

    EventSystem::PointerDown(0, {300, 1350});
    // Focus is lost on the press but gained on the release, so between the two neither field is
    // focused while the keyboard stays.
    EXPECT_FALSE(field->IsFocused());
    EXPECT_TRUE(SystemKeyboard::IsVisible()) << "hidden while the finger is still down on the other field";
    EventSystem::PointerUp(0, {300, 1350});
    EXPECT_TRUE(other.IsFocused());
    EXPECT_EQ(SystemKeyboard::FocusedField(), &other);
    EXPECT_TRUE(SystemKeyboard::IsVisible());

    EventSystem::PointerDown(0, {850, 1350});
    EXPECT_FALSE(other.IsFocused());
    EXPECT_TRUE(SystemKeyboard::IsVisible());
    EXPECT_FALSE(SystemKeyboard::TypeText("x")) << "no field takes keys while the keyboard waits";
    // The release does two things: it completes the click and lets the waiting keyboard go.
    EventSystem::PointerUp(0, {850, 1350});
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(SystemKeyboard::IsVisible());

    UiDriver::Click("Canvas/Field");
    EventSystem::PointerDown(0, {850, 1350});
    EventSystem::CancelAllPointers();
    EXPECT_FALSE(SystemKeyboard::IsVisible()) << "a cancelled press ends the wait too";
}

TEST_F(InputFieldTest, CaretInsertionBackspaceAndSubmit) {
    UiDriver::Type("Canvas/Field", "hllo");
    // Position 1 lies between "h" and "llo". The typed letter goes in there and moves the caret
    // past itself, to 2.
    field->SetCaretPosition(1);
    field->TypeText("e");
    EXPECT_EQ(field->GetText(), "hello");
    EXPECT_EQ(field->CaretPosition(), 2u);
    // A position past the end is clamped to the length, here 5, which also puts the next insertion
    // at the end.
    field->SetCaretPosition(99);
    EXPECT_EQ(field->CaretPosition(), 5u);
    field->TypeText("\xC3\xA9");  // é: one code point, two bytes
    EXPECT_TRUE(field->Backspace());
    EXPECT_EQ(field->GetText(), "hello");  // the whole code point went, not one byte
    // Typing and deleting have logged changes, so the log is emptied to leave just what Submit
    // raises.
    events.clear();
    EXPECT_TRUE(SystemKeyboard::Submit());
    EXPECT_THAT(events, ElementsAre("submit:hello", "end:hello"));
    EXPECT_FALSE(field->IsFocused());
}

// One row of the filter table: Text is what the field must store and Shown what it must display. A
// Limit of 0 means no limit.
struct FilterCase {
    const char* Name;
    InputContentType Type;
    std::size_t Limit;
    std::string Typed;
    std::string Text;
    std::string Shown;
};

// The first row types é, t, é, s, four code points in six bytes. A limit of 3 keeps five bytes,
// where a byte count would have cut the second é in half. The password row shows one dot per code
// point, so "päss" with its five bytes gives four dots.
const FilterCase FILTER_CASES[] = {
    {"limit_counts_code_points", InputContentType::Standard, 3, "\xC3\xA9t\xC3\xA9s", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
    {"control_characters_dropped", InputContentType::Standard, 0, "a\nb\tc\x7F", "abc", "abc"},
    {"malformed_becomes_replacement", InputContentType::Standard, 0, "a\xFF", "a\xEF\xBF\xBD", "a\xEF\xBF\xBD"},
    {"email_keeps_address_characters", InputContentType::Email, 0, "me @x.io!", "me@x.io!", "me@x.io!"},
    {"password_shows_dots", InputContentType::Password, 0, "p\xC3\xA4ss", "p\xC3\xA4ss",
     "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2"},
};

class InputFieldFilterTest : public InputFieldTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(InputFieldFilterTest, TypedTextIsFilteredLimitedAndShown) {
    const FilterCase& c = GetParam();
    // Type and limit are set before the typing, because they are meant to act on text as it comes
    // in.
    field->ContentType = c.Type;
    field->CharacterLimit = c.Limit;
    UiDriver::Type("Canvas/Field", c.Typed);
    EXPECT_EQ(field->GetText(), c.Text);
    EXPECT_EQ(field->DisplayedText(), c.Shown);
    EXPECT_EQ(field->TextComponent->Content, c.Shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, InputFieldFilterTest, ::testing::ValuesIn(FILTER_CASES),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(InputFieldTest, DisablingTheFieldEndsTheEditAndAFieldDestroyedWhileFocusedHidesTheKeyboard) {
    UiDriver::Type("Canvas/Field", "x");
    field->Object().SetActive(false);
    EXPECT_FALSE(field->IsFocused());
    EXPECT_FALSE(SystemKeyboard::IsVisible());

    field->Object().SetActive(true);
    UiDriver::Click("Canvas/Field");
    // Stops the test if the field did not get its focus back; otherwise the checks after the
    // destruction would pass without testing anything.
    ASSERT_TRUE(SystemKeyboard::IsVisible());
    SceneObject::Destroy(field->Object());
    // The keyboard is looked at after one tick, so the test does not demand that it hides within
    // the Destroy call itself.
    host.Tick(0.016);
    EXPECT_FALSE(SystemKeyboard::IsVisible());
    // With its field destroyed the keyboard must refuse text, not pass it to an object that is
    // gone.
    EXPECT_FALSE(SystemKeyboard::TypeText("y"));
}

}  // namespace
}  // namespace Kelvo3D::Platform
