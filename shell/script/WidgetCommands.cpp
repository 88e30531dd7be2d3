/*
 * Gives scripts the basic widget actions: click, press, release, typing into a field or on the
 * on-screen keyboard, and a question in the modal dialog. Each handler acts and then runs a frame
 * or two, so the next command meets an application that has reacted. Only the dialog leaves work
 * for later: its buttons store the answer in the script context when a following command presses
 * them.
 */
#include "shell/script/WidgetCommands.h"

#include "platform/ui/InputField.h"
#include "platform/ui/SystemKeyboard.h"
#include "platform/ui/UiDriver.h"
#include "shell/script/ScriptCommandTable.h"
#include "shell/script/ScriptContext.h"
#include "ui/dialog/ModalWindow.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::Shell {
namespace {

using Kind = ScriptArgKind;

// Returns with the dialog still open. Both button actions hold a reference to `run` and fire
// later, so the context must live as long as the dialog can be answered.
void Dialog(ScriptContext& run, const ScriptCommand& c) {
    // A question with a text field, in the application's one dialog: what the user types and
    // confirms becomes script.dialogAnswer; cancelling leaves it "(cancelled)".
    UI::ModalWindowSettings settings;
    settings.HeaderText = c.Text(0);
    settings.InputField = UI::InputFieldSettings{.PlaceHolderText = c.Text(1)};
    settings.ApplyBtn = UI::ButtonSettings{.Text = "OK",
                                            .Action =
                                                [&run] {
                                                    auto& modal = UI::UiManager::Get<UI::ModalWindow>();
                                                    // The text is read before the window closes, while
                                                    // the field still belongs to this question.
                                                    run.SetDialogAnswer(modal.GetInputFieldText());
                                                    modal.CloseWindow();
                                                },
                                            .Style = UI::ButtonStyleType::Type1};
    settings.CancelBtn = UI::ButtonSettings{.Text = "Cancel",
                                             .Action =
                                                 [&run] {
                                                     // Stored as an ordinary answer, so a script can test
                                                     // for it with expect or wait-until.
                                                     run.SetDialogAnswer("(cancelled)");
                                                     UI::UiManager::Get<UI::ModalWindow>().CloseWindow();
                                                 },
                                             .Style = UI::ButtonStyleType::Type2};
    UI::UiManager::Get<UI::ModalWindow>().Create(std::move(settings));
    run.Step(2);
}

}  // namespace

void AddWidgetCommands(ScriptCommandTable& table) {
    table.Add({.Name = "click",
               .Required = {{"PATH", Kind::Word}},
               .Help = "presses and releases the widget at PATH",
               .Handler = [](ScriptContext& run, const ScriptCommand& c) {
                   Platform::UiDriver::Click(c.Text(0));
                   run.Step(1);
               }});
    // Separate from release so that a script can hold a widget down over several frames or
    // commands; click does both in one go.
    table.Add({.Name = "press",
               .Required = {{"PATH", Kind::Word}},
               .Help = "presses the widget at PATH",
               .Handler = [](ScriptContext& run, const ScriptCommand& c) {
                   Platform::UiDriver::Press(c.Text(0));
                   run.Step(1);
               }});
    table.Add({.Name = "release",
               .Required = {{"PATH", Kind::Word}},
               .Help = "releases the widget at PATH",
               .Handler = [](ScriptContext& run, const ScriptCommand& c) {
                   Platform::UiDriver::Release(c.Text(0));
                   run.Step(1);
               }});
    // Works on whichever field has the keyboard, so it takes no path; something must have brought
    // the keyboard up first.
    table.Add({.Name = "keyboard",
               .Required = {{"TEXT", Kind::Word}},
               .Help = "on the on-screen keyboard that is up: clears what it holds, types TEXT and taps done",
               .Handler = [](ScriptContext& run, const ScriptCommand& c) {
                   Platform::InputField* field = Platform::SystemKeyboard::FocusedField();
                   if (!field) run.Fail("no on-screen keyboard is up");
                   // Backspace removes what stands before the caret, so the caret goes to the end
                   // first; otherwise text behind it would survive.
                   field->SetCaretPosition(field->GetText().size());
                   // Counts down from the starting length, so a field that refuses deletion cannot
                   // loop forever: "abc" gets at most three Backspaces. The second test stops
                   // sooner if one Backspace removes more than one unit of the length.
                   for (std::size_t left = field->GetText().size(); left > 0 && !field->GetText().empty(); --left)
                       Platform::SystemKeyboard::Backspace();
                   Platform::SystemKeyboard::TypeText(c.Text(0));
                   Platform::SystemKeyboard::Submit();
                   run.Step(2);
               }});
    // Names its field by path, whereas keyboard uses the focused one and also confirms the entry.
    table.Add({.Name = "type",
               .Required = {{"PATH", Kind::Word}, {"TEXT", Kind::Word}},
               .Help = "types TEXT into the input field at PATH (quote text with blanks)",
               .Handler = [](ScriptContext& run, const ScriptCommand& c) {
                   Platform::UiDriver::Type(c.Text(0), c.Text(1));
                   run.Step(1);
               }});
    table.Add(
        {.Name = "dialog",
         .Required = {{"HEADER", Kind::Word}, {"PLACEHOLDER", Kind::Word}},
         .Help =
             "asks in the dialog, with a text field and OK / Cancel; the answer goes to script.dialogAnswer",
         .Handler = Dialog});
}

}  // namespace Kelvo3D::Shell
