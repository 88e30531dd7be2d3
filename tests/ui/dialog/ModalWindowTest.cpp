/*
 * Runs ModalWindow inside a live Platform::Host and judges it from outside. A test fills a
 * Settings value, Create takes it, the next host tick opens the dialog, and the checks then find
 * widgets by path, read their text or visibility, and tap them through UiDriver or EventSystem.
 * Create alone shows nothing, so a frame has to pass before the widgets can be checked or clicked.
 * Many tests put several dialogs through the same window, which also shows whether state of one
 * leaks into the next. The last test stands apart: it paints a GradientImage into a draw list and
 * uses no dialog.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/ui/EventSystem.h"
#include "platform/host/Screen.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/SystemKeyboard.h"
#include "platform/ui/UiDriver.h"
#include "ui/dialog/ModalWindow.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::UI {
namespace {

using Platform::UiDriver;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The dialog counts as shown when this object is active, see Shown().
const std::string ROOT = "ModalWindow/Root";
// Ends in a slash so that a part name can be appended directly, as in DIALOG + "Button1". ROOT has
// none, and its users add their own, as in ROOT + "/Backdrop".
const std::string DIALOG = "ModalWindow/Root/Dialog/";
// The parts a dialog may or may not show; the header is always there.
const std::vector<std::string> OPTIONAL_PARTS = {"Body",       "Button1",    "Button2",    "Toggle",
                                                 "InputField", "ScrollView", "CloseButton"};

class ModalWindowTest : public ::testing::Test {
protected:
    // The members are initialised before this body runs, so the host already exists here. The
    // resource has to be registered before Get, which builds the window on first use.
    ModalWindowTest() {
        Platform::Log::SetConsoleEnabled(false);
        RegisterModalWindowResource();
        _window = &UiManager::Get<ModalWindow>();
    }

    ModalWindow& Window() { return *_window; }
    // Advances the host by one sixtieth of a second. A pending Create takes effect in such a tick.
    void Frame() { _host.Tick(1.0 / 60.0); }
    // Does not close what is open, so a second Show replaces the first dialog. Settings come by
    // value: a caller passing a named variable keeps its own copy intact.
    void Show(ModalWindow::Settings settings) {
        Window().Create(std::move(settings));
        Frame();
    }

    // A widget that does not exist gives false just like one that is inactive or sits under an
    // inactive parent. A false result therefore does not tell a hidden part from a misspelt path.
    static bool Visible(const std::string& path) {
        Platform::SceneObject* object = Platform::FindWidget(path);
        return object && object->ActiveInHierarchy();
    }
    static bool Shown() { return Visible(ROOT); }
    // Returned as a set so that one comparison catches both a missing part and an unexpected one.
    // While the root is inactive the set is empty.
    static std::set<std::string> VisibleParts() {
        std::set<std::string> parts;
        for (const auto& part : OPTIONAL_PARTS)
            if (Visible(DIALOG + part)) parts.insert(part);
        return parts;
    }
    // A tap on the backdrop beside the card (the card covers the backdrop's centre).
    static void TapBackdrop() {
        const Platform::Vector2 corner{20.0f, 20.0f};
        // Checks that nothing lies over the backdrop at this point before tapping it. A failing
        // ASSERT leaves this helper only, so the calling test still runs on without the tap having
        // happened.
        ASSERT_EQ(Platform::EventSystem::Raycast(corner), Platform::FindWidget(ROOT + "/Backdrop"));
        Platform::EventSystem::PointerDown(0, corner);
        Platform::EventSystem::PointerUp(0, corner);
    }
    // The height of 100 separates stacked items clearly, which the top to bottom check relies on.
    // The reference does not own the object; a scroll view it is given to destroys it with the
    // dialog.
    static Platform::SceneObject& MakeItem(std::string name) {
        auto& item = Platform::SceneObject::Create(std::move(name));
        item.AddComponent<Platform::RectTransform>().SizeDelta = {10.0f, 100.0f};
        return item;
    }
    // The container whose children are the listed items, in list order.
    static Platform::SceneObject* Content() { return Platform::FindWidget(DIALOG + "ScrollView/Viewport/Content"); }
    // The path must exist and carry a Text, as neither lookup is checked. The result refers into
    // the component and is good only while that widget lives.
    static const std::string& Label(const std::string& path) {
        return Platform::FindWidget(path)->GetComponent<Platform::Text>()->Content;
    }

    // Declared before the host, so it is constructed first and destroyed last, and is still there
    // while the host shuts down.
    Platform::CapturingLogSink _log;
    Platform::Host _host;
    // Not owned. It dangles once the window's object is destroyed, so a test that does so must go
    // back to UiManager::Get instead of calling Window().
    ModalWindow* _window = nullptr;
};

// Passing {} as the action gives an empty std::function, which stands for a button that does
// nothing but close the dialog.
ButtonSettings Button(std::string text, std::function<void()> action,
                      ButtonStyleType style = ButtonStyleType::Type1) {
    return ButtonSettings{std::move(text), std::move(action), style};
}

TEST_F(ModalWindowTest, StartsHiddenAndShowsOneFrameAfterCreate) {
    // The registry returns the same window on repeated calls; the pointer kept by the fixture
    // depends on that.
    EXPECT_EQ(&UiManager::Get<ModalWindow>(), &Window());
    EXPECT_FALSE(Shown());
    Window().Create({.HeaderText = "Saved"});
    EXPECT_FALSE(Shown()) << "the dialog opens in the next frame, not inside Create";
    Frame();
    ASSERT_TRUE(Shown());
    EXPECT_EQ(Label(DIALOG + "Header"), "Saved");
    // No UseClose was given, so the close button also shows that closing is allowed by default.
    EXPECT_EQ(VisibleParts(), (std::set<std::string>{"CloseButton"}));
}

// One round of the test below: a change to the settings and the complete set of optional parts
// that must then be visible.
struct PartCase {
    std::string Name;
    // Receives settings that hold just the header, so a case sets only what it adds.
    std::function<void(ModalWindow::Settings&)> Fill;
    std::set<std::string> Expected;
};

// All cases run on one window, so a part left on by an earlier round fails a later one. For
// example "body" shows Body, and "empty body" right after it expects CloseButton alone.
TEST_F(ModalWindowTest, EachSettingShowsExactlyItsPart) {
    Platform::SceneObject& item = Platform::SceneObject::Create("Item");
    item.AddComponent<Platform::RectTransform>();
    const std::vector<PartCase> cases = {
        {"header only", [](auto&) {}, {"CloseButton"}},
        {"body", [](auto& s) { s.BodyText = "Really?"; }, {"Body", "CloseButton"}},
        {"empty body", [](auto& s) { s.BodyText = ""; }, {"CloseButton"}},
        {"first button", [](auto& s) { s.ApplyBtn = Button("OK", {}); }, {"Button1", "CloseButton"}},
        {"second button", [](auto& s) { s.CancelBtn = Button("Cancel", [] {}); }, {"Button2", "CloseButton"}},
        {"toggle",
         [](auto& s) {
             s.MemoryTgl = ToggleSettings{"Remember", {}, false};
         },
         {"Toggle", "CloseButton"}},
        {"input",
         [](auto& s) { s.InputField = InputFieldSettings{"E-mail"}; },
         {"InputField", "CloseButton"}},
        {"scroll",
         [&](auto& s) { s.ScrollView = ScrollViewSettings{{&item}}; },
         {"ScrollView", "CloseButton"}},
        {"no close", [](auto& s) { s.UseClose = false; }, {}},
        {"everything",
         [&](auto& s) {
             s.BodyText = "b";
             s.ApplyBtn = Button("A", {});
             s.CancelBtn = Button("B", [] {});
             s.MemoryTgl = ToggleSettings{"t", {}, true};
             s.InputField = InputFieldSettings{"p"};
             // An empty list still shows the scroll view: having the setting decides, not the
             // number of items. The buttons work likewise, as "A" is shown although it has no
             // action.
             s.ScrollView = ScrollViewSettings{};
         },
         {"Body", "Button1", "Button2", "Toggle", "InputField", "ScrollView", "CloseButton"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ModalWindow::Settings settings{.HeaderText = c.Name};
        c.Fill(settings);
        Show(settings);
        EXPECT_TRUE(Shown());
        EXPECT_EQ(Label(DIALOG + "Header"), c.Name);
        EXPECT_EQ(VisibleParts(), c.Expected);
        Window().CloseWindow();
        // No frame passes before this check. Closing takes effect at once, while opening waits for
        // the next tick.
        EXPECT_FALSE(Shown());
    }
}

TEST_F(ModalWindowTest, TextsReachTheirLabels) {
    Show({.HeaderText = "Delete scene?",
          .BodyText = "This cannot be undone.",
          .ApplyBtn = Button("Cancel", {}),
          .CancelBtn = Button(
              "Delete", [] {}, ButtonStyleType::Type3),
          .MemoryTgl = ToggleSettings{"Don't ask again", {}, false},
          .InputField = InputFieldSettings{"Name"}});
    EXPECT_EQ(Label(DIALOG + "Body"), "This cannot be undone.");
    // The slot follows the setting and not the wording: ApplyBtn fills Button1 even with the text
    // "Cancel", and CancelBtn fills Button2.
    EXPECT_EQ(Label(DIALOG + "Button1/Label"), "Cancel");
    EXPECT_EQ(Label(DIALOG + "Button2/Label"), "Delete");
    EXPECT_EQ(Label(DIALOG + "Toggle/Label"), "Don't ask again");
    EXPECT_EQ(Label(DIALOG + "InputField/Placeholder"), "Name");
}

TEST_F(ModalWindowTest, CloseButtonAndBackdropCloseOnlyWithUseClose) {
    for (bool useClose : {true, false}) {
        // Gives four rounds. With close allowed, either tap hides the dialog; without it, the
        // backdrop tap is ignored and the close button is not there to be clicked.
        for (bool viaBackdrop : {false, true}) {
            SCOPED_TRACE(std::string(useClose ? "use close" : "no close") +
                         (viaBackdrop ? ", backdrop" : ", button"));
            Show({.HeaderText = "Notice", .UseClose = useClose});
            if (viaBackdrop) {
                TapBackdrop();
            } else if (useClose) {
                UiDriver::Click(DIALOG + "CloseButton");
            } else {
                // The driver refuses to click a widget that is not visible, so the exception
                // proves that the button is hidden.
                EXPECT_THROW(UiDriver::Click(DIALOG + "CloseButton"), Platform::UiDriverError);
            }
            EXPECT_EQ(Shown(), !useClose);
            // Only code ends a dialog without close; closing twice is harmless.
            Window().CloseWindow();
            Window().CloseWindow();
            EXPECT_FALSE(Shown());
        }
    }
}

// UseClose keeps its default of true, so a tap that fell through to the backdrop would close the
// dialog and fail the check.
TEST_F(ModalWindowTest, TapOnTheCardItselfDoesNotClose) {
    Show({.HeaderText = "Notice"});
    UiDriver::Click("ModalWindow/Root/Dialog");  // the card takes the tap, not the backdrop behind it
    EXPECT_TRUE(Shown());
}

TEST_F(ModalWindowTest, ButtonsRunTheirOwnActionThenClose) {
    struct ButtonCase {
        std::string Path;
        std::vector<std::string> Expected;
    };
    for (const auto& c : {ButtonCase{"Button1", {"apply"}}, ButtonCase{"Button2", {"cancel"}}}) {
        SCOPED_TRACE(c.Path);
        // The actions capture this vector and the flag below by reference, and both end with the
        // loop round. The dialog has to be answered before then, which the click below sees to.
        std::vector<std::string> calls;
        bool shownDuringAction = false;
        // Both buttons get an action in each round, so a click that ran the wrong one, or both,
        // would show in calls.
        Show({.HeaderText = "Q",
              .ApplyBtn = Button("Yes",
                                 [&] {
                                     calls.push_back("apply");
                                     shownDuringAction = Shown();
                                 }),
              .CancelBtn = Button("No", [&] {
                  calls.push_back("cancel");
                  shownDuringAction = Shown();
              })});
        UiDriver::Click(DIALOG + c.Path);
        EXPECT_EQ(calls, c.Expected);
        EXPECT_TRUE(shownDuringAction) << "the action runs before the dialog closes";
        EXPECT_FALSE(Shown());
        // The button went with the dialog, so a second tap cannot run the action again.
        EXPECT_THROW(UiDriver::Click(DIALOG + c.Path), Platform::UiDriverError);
    }
}

TEST_F(ModalWindowTest, ButtonWithoutActionOnlyCloses) {
    // Calling an empty std::function throws std::bad_function_call, so the window has to test the
    // action before running it. The check for error lines shows that no such failure was caught
    // and logged either.
    Show({.HeaderText = "Info", .ApplyBtn = Button("OK", {})});
    UiDriver::Click(DIALOG + "Button1");
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(_log.Lines(Platform::LogLevel::Error).empty());
}

// The window closes itself after running an action, so here that close meets a dialog which is
// already closed. It must neither fail nor run the action a second time.
TEST_F(ModalWindowTest, ActionMayCloseTheWindowItself) {
    int calls = 0;
    Show({.HeaderText = "Q", .ApplyBtn = Button("OK", [&] {
                                 ++calls;
                                 Window().CloseWindow();
                             })});
    UiDriver::Click(DIALOG + "Button1");
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(Shown());
}

TEST_F(ModalWindowTest, ButtonReactsOnReleaseWhereverTheFingerIs) {
    int calls = 0;
    Show({.HeaderText = "Q", .ApplyBtn = Button("OK", [&] { ++calls; })});
    UiDriver::Press(DIALOG + "Button1");
    EXPECT_EQ(calls, 0) << "a press alone does nothing";
    // The point is the one TapBackdrop uses, well away from the button. What counts is where the
    // press began, so the action still runs and the dialog closes.
    Platform::EventSystem::PointerUp(0, {20.0f, 20.0f});  // released over the backdrop
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(Shown());
}

TEST_F(ModalWindowTest, PressThatBeganElsewhereDoesNotPressTheButton) {
    int calls = 0;
    // With closing switched off, the press on the backdrop cannot hide the dialog by itself. If it
    // is gone at the end, the button must have reacted.
    Show({.HeaderText = "Q", .ApplyBtn = Button("OK", [&] { ++calls; }), .UseClose = false});
    // The reverse of the test above: down on the backdrop, up on the button.
    const Platform::Vector2 onButton = UiDriver::PressPoint(DIALOG + "Button1");
    Platform::EventSystem::PointerDown(0, {20.0f, 20.0f});
    Platform::EventSystem::PointerUp(0, onButton);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(Shown());
}

// A new dialog replaces the earlier one's actions even when nobody closed it first: one tap
// must never answer two dialogs.
TEST_F(ModalWindowTest, CreateOverAnOpenDialogReplacesItsActions) {
    std::vector<std::string> calls;
    // Takes what by value because the parameter is gone once record returns, while calls lives in
    // the test body and is captured by reference.
    auto record = [&](std::string what) { return [&calls, what] { calls.push_back(what); }; };
    bool firstToggled = false;
    Show({.HeaderText = "First",
          .ApplyBtn = Button("A1", record("first apply")),
          .CancelBtn = Button("C1", record("first cancel")),
          .MemoryTgl = ToggleSettings{"t", [&](bool) { firstToggled = true; }, false}});
    // Leaves out the second button and the toggle and forbids closing, so each thing the first
    // dialog set up would be noticed if it stayed behind.
    Show({.HeaderText = "Second", .ApplyBtn = Button("A2", record("second apply")), .UseClose = false});

    EXPECT_EQ(Label(DIALOG + "Header"), "Second");
    EXPECT_EQ(VisibleParts(), (std::set<std::string>{"Button1"})) << "nothing of the first dialog lingers";
    // The first dialog allowed closing. Had its backdrop handler survived, this tap would hide the
    // second one.
    TapBackdrop();
    EXPECT_TRUE(Shown()) << "the first dialog's close handlers went with it";
    // The toggle is hidden now and the driver would refuse to click it. Changing the component
    // directly still reveals a listener left from the first dialog.
    Platform::FindWidget(DIALOG + "Toggle")->GetComponent<Platform::Toggle>()->SetIsOn(true);
    EXPECT_FALSE(firstToggled);
    UiDriver::Click(DIALOG + "Button1");
    EXPECT_THAT(calls, ElementsAre("second apply"));
    EXPECT_FALSE(Shown());
}

TEST_F(ModalWindowTest, TwoCreatesInOneFrameShowTheLastWithOnlyItsActions) {
    std::vector<std::string> calls;
    // No frame passes between the two calls, so both requests are pending together and the single
    // Frame below has to open the later one. If the actions had piled up, the click would record
    // "first" as well.
    Window().Create({.HeaderText = "First", .ApplyBtn = Button("A1", [&] { calls.push_back("first"); })});
    Window().Create({.HeaderText = "Second", .ApplyBtn = Button("A2", [&] { calls.push_back("second"); })});
    Frame();
    EXPECT_EQ(Label(DIALOG + "Header"), "Second");
    EXPECT_EQ(Label(DIALOG + "Button1/Label"), "A2");
    UiDriver::Click(DIALOG + "Button1");
    EXPECT_THAT(calls, ElementsAre("second"));
}

// Differs from the replacement test in that the first dialog is properly closed, and it covers the
// second button's action.
TEST_F(ModalWindowTest, DialogsInARowWithCloseBetweenRunOnlyTheirOwnActions) {
    std::vector<std::string> calls;
    Show({.HeaderText = "First", .CancelBtn = Button("C1", [&] { calls.push_back("first"); })});
    Window().CloseWindow();
    Show({.HeaderText = "Second", .CancelBtn = Button("C2", [&] { calls.push_back("second"); })});
    UiDriver::Click(DIALOG + "Button2");
    EXPECT_THAT(calls, ElementsAre("second"));
}

TEST_F(ModalWindowTest, CloseInTheFrameOfCreateCancelsIt) {
    Window().Create({.HeaderText = "Reconnecting", .UseClose = false});
    Window().CloseWindow();
    Frame();
    // A second frame rules out a dialog that would merely have opened late.
    Frame();
    EXPECT_FALSE(Shown()) << "a dialog closed before it opened never opens";
    Show({.HeaderText = "Later"});
    EXPECT_TRUE(Shown()) << "only the Creates before the close are dropped";
    EXPECT_EQ(Label(DIALOG + "Header"), "Later");
}

// The order matters: the action closes, then calls Create, and only after it returns does the
// window do its own close. A CloseWindow called after Create normally cancels the request, as the
// test above shows, so the window's own close must leave the request standing.
TEST_F(ModalWindowTest, ActionThatClosesAndAsksAgainShowsTheNextDialog) {
    std::vector<std::string> calls;
    Show({.HeaderText = "Name", .ApplyBtn = Button("OK", [&] {
                                    Window().CloseWindow();
                                    Window().Create({.HeaderText = "Saved",
                                                     .ApplyBtn = Button("Fine", [&] { calls.push_back("saved"); })});
                                })});
    UiDriver::Click(DIALOG + "Button1");
    // The new dialog is still pending at this point and needs a tick like any other.
    Frame();
    ASSERT_TRUE(Shown()) << "the window's own close after the action keeps the dialog asked for in it";
    EXPECT_EQ(Label(DIALOG + "Header"), "Saved");
    UiDriver::Click(DIALOG + "Button1");
    EXPECT_THAT(calls, ElementsAre("saved"));
    EXPECT_FALSE(Shown());
}

TEST_F(ModalWindowTest, TypedTextIsReadableInTheActionAndGoneNextTime) {
    std::string seen;
    Show({.HeaderText = "Save as",
          .ApplyBtn = Button("Save", [&] { seen = Window().GetInputFieldText(); }),
          .InputField = InputFieldSettings{"Scene name"}});
    // The letter outside ASCII shows that typed text comes back unchanged as UTF-8.
    UiDriver::Type(DIALOG + "InputField", "Kitchen ü");
    EXPECT_EQ(Window().GetInputFieldText(), "Kitchen ü");
    UiDriver::Click(DIALOG + "Button1");
    EXPECT_EQ(seen, "Kitchen ü");
    // The action above still read the full text, so the field is emptied after the action has run
    // and not before.
    EXPECT_EQ(Window().GetInputFieldText(), "");

    // Also when the earlier dialog was replaced rather than answered.
    Show({.HeaderText = "E-mail", .InputField = InputFieldSettings{"you@example.com"}});
    UiDriver::Type(DIALOG + "InputField", "a@b.c");
    // Replaces the open dialog without a close, so here opening has to empty the field.
    Show({.HeaderText = "E-mail again", .InputField = InputFieldSettings{"again"}});
    EXPECT_EQ(Window().GetInputFieldText(), "");
    auto* field = Platform::FindWidget(DIALOG + "InputField")->GetComponent<Platform::InputField>();
    EXPECT_TRUE(field->Placeholder->Enabled()) << "an empty field shows its placeholder";
    EXPECT_EQ(Label(DIALOG + "InputField/Placeholder"), "again");
}

TEST_F(ModalWindowTest, ToggleReportsChangesButNotItsInitialState) {
    std::vector<bool> values;
    // Starts switched on. Nothing may be reported for that, and the two clicks then go from true
    // to false and back, which gives exactly false, true.
    Show({.HeaderText = "Q",
          .MemoryTgl = ToggleSettings{"Remember", [&](bool on) { values.push_back(on); }, true}});
    // The same component serves later dialogs too, so the pointer stays good to the end of the
    // test.
    auto* toggle = Platform::FindWidget(DIALOG + "Toggle")->GetComponent<Platform::Toggle>();
    EXPECT_TRUE(toggle->IsOn());
    EXPECT_TRUE(values.empty());
    UiDriver::Click(DIALOG + "Toggle");
    UiDriver::Click(DIALOG + "Toggle");
    EXPECT_THAT(values, ElementsAre(false, true));

    Window().CloseWindow();
    // Set on the component, as the hidden toggle cannot be clicked. It also leaves the toggle off,
    // so the next dialog, which starts on, has to change it for real without reporting that to
    // either callback.
    toggle->SetIsOn(false);
    EXPECT_THAT(values, ElementsAre(false, true)) << "a closed dialog reports nothing";

    // The next dialog's initial state is its own, and reported to it alone.
    std::vector<bool> next;
    Show({.HeaderText = "Q2",
          .MemoryTgl = ToggleSettings{"Again", [&](bool on) { next.push_back(on); }, true}});
    EXPECT_TRUE(toggle->IsOn());
    UiDriver::Click(DIALOG + "Toggle");
    EXPECT_THAT(next, ElementsAre(false));
    EXPECT_THAT(values, ElementsAre(false, true));
}

TEST_F(ModalWindowTest, ButtonTakesTheLooksOfItsStyleRow) {
    for (ButtonStyleType style :
         {ButtonStyleType::Type1, ButtonStyleType::Type2, ButtonStyleType::Type3, ButtonStyleType::Type7}) {
        SCOPED_TRACE(std::string(ToString(style)));
        // A reference into the window's style table, which is compared below with what the buttons
        // actually show.
        const ButtonSprite& row = Window().GetButtonStyleData(style);
        EXPECT_EQ(row.Style, style);
        Show({.HeaderText = "Q",
              .ApplyBtn = Button("A", {}, style),
              .CancelBtn = Button(
                  "B", [] {}, style)});
        // Both buttons are given the same style, so one row has to be found in both slots.
        for (const char* slot : {"Button1", "Button2"}) {
            auto* button = Platform::FindWidget(DIALOG + slot)->GetComponent<ModalWindowButton>();
            EXPECT_EQ(button->Background()->Sprite, row.Sprite);
            EXPECT_EQ(button->Background()->Top, row.ColorSpriteTop);
            EXPECT_EQ(button->Background()->Bottom, row.ColorSpriteBottom);
            EXPECT_EQ(button->Label()->Color, row.ColorText);
        }
        Window().CloseWindow();
    }
    // Makes the comparisons above mean something: if these two rows looked alike, a button with
    // the wrong style could pass.
    EXPECT_NE(Window().GetButtonStyleData(ButtonStyleType::Type1).ColorSpriteTop,
              Window().GetButtonStyleData(ButtonStyleType::Type3).ColorSpriteTop);
}

TEST_F(ModalWindowTest, StyleLookupTakesTheFirstMatchingRowAndFailsWithoutOne) {
    const Platform::Vector4 red{1, 0, 0, 1};
    const Platform::Vector4 blue{0, 0, 1, 1};
    // Replaces the whole table. Looking up Type1 passes over the Type2 row, stops at the red row
    // and does not reach the blue one after it. Type5 has no row, so the lookup throws.
    Window().SetButtonSprites({{ButtonStyleType::Type2, nullptr, blue, blue, blue},
                               {ButtonStyleType::Type1, nullptr, red, red, red},
                               {ButtonStyleType::Type1, nullptr, blue, blue, blue}});
    EXPECT_EQ(Window().GetButtonStyleData(ButtonStyleType::Type1).ColorSpriteTop, red);
    EXPECT_THROW(Window().GetButtonStyleData(ButtonStyleType::Type5), std::invalid_argument);
}

TEST_F(ModalWindowTest, MissingStyleIsLoggedAndTheDialogCanStillBeAnswered) {
    struct StyleCase {
        std::string Name;
        ButtonStyleType Apply;
        ButtonStyleType Cancel;
        bool UseClose;
        std::string Leave;  // the part tapped to leave the dialog
    };
    const ButtonStyleType good = ButtonStyleType::Type1;
    // The window's own table must have no row for this style, as each round expects an error that
    // names it. If such a row is added, pick another style here and in the text looked for below.
    const ButtonStyleType bad = ButtonStyleType::Type4;
    const std::vector<StyleCase> cases = {
        {"bad second, close", good, bad, true, "CloseButton"},
        {"bad first, close", bad, good, true, "CloseButton"},
        {"bad second, no close", good, bad, false, "Button2"},
        {"both bad, no close", bad, bad, false, "Button1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Drops the lines of the round before, so that each round has to produce its own error.
        _log.Clear();
        std::vector<std::string> calls;
        Show({.HeaderText = "Broken",
              .ApplyBtn = Button("OK", [&] { calls.push_back("ok"); }, c.Apply),
              .CancelBtn = Button("Odd", [&] { calls.push_back("odd"); }, c.Cancel),
              .MemoryTgl = ToggleSettings{"t", {}, false},
              .UseClose = c.UseClose});
        ASSERT_TRUE(Shown());
        std::set<std::string> expected = {"Button1", "Button2", "Toggle"};
        // The missing row must not stop the set-up halfway: the other button, the toggle and the
        // way out still have to appear.
        if (c.UseClose) expected.insert("CloseButton");
        EXPECT_EQ(VisibleParts(), expected) << "every part is configured despite the bad row";
        EXPECT_THAT(_log.Lines(Platform::LogLevel::Error), ::testing::Each(HasSubstr("Type4")));
        // Needed next to the line above, because Each also accepts an empty list.
        EXPECT_FALSE(_log.Lines(Platform::LogLevel::Error).empty());
        UiDriver::Click(DIALOG + c.Leave);
        EXPECT_FALSE(Shown());
        const std::vector<std::string> none;
        // Leaving by the close button runs no action, Button1 gives "ok" and Button2 gives "odd".
        // In the last case both styles are missing and "ok" is still recorded.
        EXPECT_EQ(calls, c.Leave == "Button1"   ? std::vector<std::string>{"ok"}
                         : c.Leave == "Button2" ? std::vector<std::string>{"odd"}
                                                : none);
    }
}

TEST_F(ModalWindowTest, ScrollViewListsLiveObjectsInOrder) {
    Platform::SceneObject& first = MakeItem("First");
    Platform::SceneObject& gone = MakeItem("Gone");
    Platform::SceneObject& second = MakeItem("Second");
    Window().Create({.HeaderText = "List", .ScrollView = ScrollViewSettings{{&first, &gone, &second}}});
    // Destroyed after Create took the list but before the dialog opens. Opening has to skip it, so
    // three listed objects become two children and the order of the others stays.
    Platform::SceneObject::Destroy(gone);
    Frame();
    Platform::SceneObject* content = Content();
    ASSERT_NE(content, nullptr);
    ASSERT_EQ(content->ChildCount(), 2u);
    EXPECT_EQ(&content->Child(0), &first);
    EXPECT_EQ(&content->Child(1), &second);
    // Screen y grows upwards, so the item listed first has the larger value.
    EXPECT_GT(first.GetComponent<Platform::RectTransform>()->ScreenCenter().y,
              second.GetComponent<Platform::RectTransform>()->ScreenCenter().y)
        << "listed top to bottom";
    Platform::SceneObject& third = MakeItem("Third");
    // Adds to the dialog while it is open; the item goes behind those already listed.
    Platform::FindWidget(DIALOG + "ScrollView")->GetComponent<ModalWindowScrollView>()->AddItem(third);
    EXPECT_EQ(&content->Child(2), &third);
}

TEST_F(ModalWindowTest, ScrollViewShowsOnlyTheContentOfItsOwnDialog) {
    struct Ending {
        std::string Name;
        // How the first dialog ends. The last case does nothing, so the next Show replaces a
        // dialog that is still open.
        std::function<void()> Leave;
    };
    const std::vector<Ending> endings = {
        {"closed by code", [this] { Window().CloseWindow(); }},
        {"closed by its button", [] { UiDriver::Click(DIALOG + "Button1"); }},
        {"replaced by the next dialog", [] {}},
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.Name);
        // A Ref turns false once its object is destroyed, which lets the test ask about the object
        // after it is gone.
        Platform::Ref<Platform::SceneObject> old = &MakeItem("Old");
        Show({.HeaderText = "First", .ApplyBtn = Button("OK", {}), .ScrollView = ScrollViewSettings{{old}}});
        ending.Leave();
        Platform::Ref<Platform::SceneObject> fresh = &MakeItem("Fresh");
        Show({.HeaderText = "Second", .ScrollView = ScrollViewSettings{{fresh}}});
        // Show has already run one frame. Another goes by so that the old content is really gone
        // before the children are counted.
        Frame();
        ASSERT_EQ(Content()->ChildCount(), 1u);
        EXPECT_EQ(&Content()->Child(0), fresh.Get());
        EXPECT_FALSE(old) << "what the dialog was given goes with the dialog";
        Window().CloseWindow();
        Frame();
        EXPECT_EQ(Content()->ChildCount(), 0u);
        EXPECT_FALSE(fresh);
    }
}

TEST_F(ModalWindowTest, ScrollViewKeepsAnObjectTheNextDialogListsAgain) {
    Platform::Ref<Platform::SceneObject> item = &MakeItem("Shared");
    Show({.HeaderText = "First", .ScrollView = ScrollViewSettings{{item}}});
    // Replacing a dialog normally destroys what it listed. An object that the new dialog lists as
    // well must be kept and appear once.
    Show({.HeaderText = "Second", .ScrollView = ScrollViewSettings{{item}}});
    Frame();
    ASSERT_TRUE(item);
    ASSERT_EQ(Content()->ChildCount(), 1u);
    EXPECT_EQ(&Content()->Child(0), item.Get());
}

TEST_F(ModalWindowTest, VisiblePartsDoNotOverlapAndStayOnScreen) {
    Show({.HeaderText = "All",
          .BodyText = "Body text that is long enough to wrap over more than a single line of the card.",
          .ApplyBtn = Button("A", {}),
          .CancelBtn = Button("B", [] {}),
          .MemoryTgl = ToggleSettings{"t", {}, false},
          .InputField = InputFieldSettings{"p"},
          .ScrollView = ScrollViewSettings{}});
    std::vector<Platform::UiRect> rects;
    // The close button is visible too but takes no part in the comparison.
    for (const char* part : {"Header", "Body", "ScrollView", "Toggle", "InputField", "Button1", "Button2"})
        rects.push_back(
            Platform::FindWidget(DIALOG + part)->GetComponent<Platform::RectTransform>()->ScreenRect());
    const Platform::UiRect screen =
        Platform::FindWidget(ROOT)->GetComponent<Platform::RectTransform>()->ScreenRect();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        EXPECT_GE(rects[i].Y, screen.Y) << i;
        EXPECT_LE(rects[i].Y + rects[i].Height, screen.Y + screen.Height) << i;
        // Starting at i + 1 compares each pair once and no part with itself; seven parts make 21
        // pairs.
        for (std::size_t j = i + 1; j < rects.size(); ++j) {
            const Platform::UiRect overlap = Platform::Intersect(rects[i], rects[j]);
            // Parts that merely touch share an edge, so their intersection has no width or no
            // height and is allowed.
            EXPECT_FALSE(overlap.Width > 0.0f && overlap.Height > 0.0f) << i << " overlaps " << j;
        }
    }
}

TEST_F(ModalWindowTest, TheKeyboardNeverCoversTheCardInEitherOrientation) {
    struct Orientation {
        const char* Name;
        int Width;
        int Height;
        // Adds a long body and a toggle, which makes the card taller than the room left above the
        // keyboard.
        bool WithBody;
    };
    for (const Orientation& o : {Orientation{"portrait", 1080, 1920, false}, Orientation{"landscape", 1920, 1080, false},
                                 Orientation{"landscape, tall card", 1920, 1080, true}}) {
        SCOPED_TRACE(o.Name);
        // Set before the dialog opens, so that the card is laid out for this size.
        Platform::Screen::SetSize(o.Width, o.Height);
        Show({.HeaderText = "Save as",
              .BodyText = o.WithBody ? "A body long enough to take several lines of the card, so that the card "
                                       "with its toggle, input field and buttons is taller than what the "
                                       "keyboard leaves of a landscape screen."
                                     : "",
              .ApplyBtn = Button("OK", {}),
              .CancelBtn = Button("Cancel", [] {}),
              .MemoryTgl = o.WithBody ? std::optional<ToggleSettings>(ToggleSettings{"t", {}, false}) : std::nullopt,
              .InputField = InputFieldSettings{"Scene name"}});
        // Focusing the field brings up the keyboard, and the frame after it lets the card move out
        // of the way.
        UiDriver::Click(DIALOG + "InputField");
        Frame();
        ASSERT_TRUE(Platform::SystemKeyboard::IsVisible());
        const float keyboard = Platform::SystemKeyboard::VisibleHeight();
        ASSERT_GT(keyboard, 0.0f);
        const Platform::UiRect card =
            Platform::FindWidget(ROOT + "/Dialog")->GetComponent<Platform::RectTransform>()->ScreenRect();
        // Y is the card's lower edge, measured from the bottom of the screen, so it can be
        // compared with the keyboard's height. Half a pixel is allowed for rounding: above a
        // keyboard 400 high, 399.5 passes.
        EXPECT_GE(card.Y, keyboard - 0.5f) << "the card's bottom is above the keyboard";
        EXPECT_LE(card.Y + card.Height, static_cast<float>(o.Height) + 0.5f) << "and its top on screen";
        UiDriver::Type(DIALOG + "InputField", "Chair");
        std::string answer;
        Window().CloseWindow();
        // Goes through a second dialog after text was typed into the first. The answer has to be
        // "Chair" alone, so nothing typed earlier may remain.
        Show({.HeaderText = "Again", .ApplyBtn = Button("OK", [&] { answer = Window().GetInputFieldText(); }),
              .InputField = InputFieldSettings{"Scene name"}});
        UiDriver::Click(DIALOG + "InputField");
        Frame();
        UiDriver::Type(DIALOG + "InputField", "Chair");
        ASSERT_EQ(Platform::EventSystem::Raycast(
                      Platform::FindWidget(DIALOG + "Button1")->GetComponent<Platform::RectTransform>()->ScreenCenter()),
                  Platform::FindWidget(DIALOG + "Button1"))
            << "OK takes the tap, not the keyboard";
        UiDriver::Click(DIALOG + "Button1");
        EXPECT_EQ(answer, "Chair");
        // The next orientation has to begin without a keyboard on screen.
        Platform::SystemKeyboard::Hide();
        Frame();
    }
}

TEST_F(ModalWindowTest, BodyIsTallEnoughForAllOfItsLines) {
    Show({.HeaderText = "Delete scene?",
          .BodyText = "The scene and all of its figures will be removed from this device and from the cloud. "
                      "This cannot be undone.\nAre you sure?",
          .ApplyBtn = Button("Cancel", {})});
    auto* body = Platform::FindWidget(DIALOG + "Body")->GetComponent<Platform::Text>();
    // Counts the lines with the dialog's own truncation setting. Switching truncation off then
    // gives the full number, and equal counts mean that no line was cut.
    const std::size_t drawn = body->Layout().Lines.size();
    body->Truncate = false;
    const std::size_t all = body->Layout().Lines.size();
    // The line break in the text accounts for two lines, so three or more show that the text also
    // wrapped.
    EXPECT_GE(all, 3u);
    EXPECT_EQ(drawn, all);
}

TEST_F(ModalWindowTest, CreatePendingWhenTheWindowGoesIsDropped) {
    Window().Create({.HeaderText = "Late"});
    // From here on _window points to a destroyed object, so the rest of the test goes through
    // paths and the registry.
    Platform::SceneObject::Destroy(*Platform::FindWidget("ModalWindow"));
    Frame();
    Frame();
    EXPECT_EQ(Platform::FindWidget("ModalWindow"), nullptr);
    EXPECT_TRUE(_log.Lines(Platform::LogLevel::Error).empty());
    // The registry builds a fresh, hidden window on the next use.
    EXPECT_FALSE(UiManager::Get<ModalWindow>().RootEnabled());
    EXPECT_FALSE(Shown());
}

TEST(GradientImageTest, RunsFromTopColourToBottomColour) {
    // There is no fixture here, so the test makes its own host before it creates a scene object.
    Platform::Host host;
    auto& object = Platform::SceneObject::Create("G");
    object.AddComponent<Platform::RectTransform>();
    auto& image = object.AddComponent<GradientImage>();
    image.Top = {1.0f, 0.0f, 0.0f, 1.0f};
    image.Bottom = {0.0f, 0.0f, 1.0f, 1.0f};
    Platform::UiPaint paint;
    paint.Placement.Local = {0.0f, 0.0f, 100.0f, 100.0f};
    Platform::UiDrawList list;
    image.Populate(list, paint);
    ASSERT_EQ(list.Quads.size(), static_cast<std::size_t>(GradientImage::BANDS));
    // The bands are listed from bottom to top, so the first quad should be nearly blue (z) and the
    // last nearly red (x). The limit of 0.9 leaves room for bands that do not hit the end colours
    // exactly.
    const Platform::UiQuad& lowest = list.Quads.front();
    const Platform::UiQuad& highest = list.Quads.back();
    EXPECT_LT(lowest.Rect.Y, highest.Rect.Y);
    EXPECT_GT(lowest.Color.z, 0.9f);
    EXPECT_GT(highest.Color.x, 0.9f);
    float covered = 0.0f;
    // The heights have to add up to the 100 of the rectangle, whatever the number of bands.
    for (const auto& quad : list.Quads) covered += quad.Rect.Height;
    EXPECT_FLOAT_EQ(covered, 100.0f);
}

}  // namespace
}  // namespace Kelvo3D::UI
