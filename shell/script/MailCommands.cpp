/*
 * Sends mail and opens the feedback form and web pages on behalf of a script. The two mail
 * handlers share one path: start the sending, let run.AwaitAnswer wait for it, then read the
 * outcome and fail the line with its error if the mail was not sent. The two handlers that only
 * open something run one frame instead, so that it is shown before the next command.
 */
#include "shell/script/MailCommands.h"

#include <vector>

#include "appservices/ExportMail.h"
#include "appservices/FeedbackApi.h"
#include "cloud/KelvoAuth.h"
#include "designer/FiguresManager.h"
#include "figures/FiguresStorage.h"
#include "platform/host/Log.h"
#include "shell/script/ScriptCommandTable.h"
#include "shell/script/ScriptContext.h"
#include "ui/feedback/FeedbackView.h"
#include "ui/webview/WebViewApi.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::Shell {
namespace {

using Kind = ScriptArgKind;

void FeedbackOpen(ScriptContext& run, const ScriptCommand&) {
    UI::UiManager::Get<UI::FeedbackView>().SetActive(true);
    run.Step(1);
}

// Calls the feedback service directly rather than through the form, so `feedback-open` is not
// needed first.
void FeedbackSend(ScriptContext& run, const ScriptCommand& c) {
    AppServices::FeedbackUser user;
    // With nobody signed in, or only an anonymous user, `user` keeps its default fields and the
    // mail is still sent.
    if (const auto& signedIn = Cloud::KelvoAuth::User(); signedIn && !signedIn->IsAnonymous) {
        user.DisplayName = signedIn->DisplayName;
        user.Email = signedIn->Email;
    }
    auto sending = AppServices::FeedbackApi::SendMail(c.Text(0), c.Text(1), user);
    run.AwaitAnswer(sending, "the feedback mail");
    const AppServices::MailOutcome outcome = sending.Result();
    if (!outcome.Sent) run.Fail("the feedback was not sent: " + outcome.Error);
}

void MailObj(ScriptContext& run, const ScriptCommand& c) {
    auto& manager = run.RequireDesigner();
    std::vector<Platform::MeshFilter*> meshes;
    // Figures without a mesh are left out. The list holds plain pointers to meshes the figures
    // provide, and it may be empty: a scene without figures is not refused here.
    for (auto* figure : manager.FiguresStorage()->GetFigures())
        if (auto* mesh = figure->MeshContainer()) meshes.push_back(mesh);
    auto sending = AppServices::ExportMail::SendObjToEmail(c.Text(0), std::move(meshes));
    run.AwaitAnswer(sending, "the export mail");
    const AppServices::MailOutcome outcome = sending.Result();
    if (!outcome.Sent) run.Fail("the export was not mailed: " + outcome.Error);
    Platform::Log::Info("script: the export mail was accepted by the relay");
}

void HelpPage(ScriptContext& run, const ScriptCommand& c) {
    // As the menus open them: in the in-app web view, in whatever scene is open.
    switch (c.Int(0)) {
        case 0: UI::WebViewApi::OpenTutorial(true); break;
        case 1: UI::WebViewApi::OpenHelp(true); break;
        // Stands for `news`, whose value is 2; the choices declared for PAGE in AddMailCommands
        // must stay in step with these cases.
        default: UI::WebViewApi::OpenNews(true); break;
    }
    run.Step(1);
}

}  // namespace

void AddMailCommands(ScriptCommandTable& table) {
    table.Add({.Name = "feedback-open", .Help = "shows the feedback form", .Handler = FeedbackOpen});
    table.Add({.Name = "feedback-send",
               .Required = {{"SUBJECT", Kind::Word}, {"TEXT", Kind::Word}},
               .Help = "mails feedback to the support mailbox as the signed-in user; fails unless the relay accepts it",
               .Handler = FeedbackSend});
    table.Add({.Name = "mail-obj",
               .Required = {{"ADDRESS", Kind::Word}},
               .Help = "mails the open scene's figures as an OBJ file to ADDRESS; fails unless the relay accepts it",
               .Handler = MailObj});
    table.Add({.Name = "help-page",
               .Required = {{"PAGE", Kind::Choice, {{"tutorials", 0}, {"help", 1}, {"news", 2}}}},
               .Help = "opens the tutorials, help or news page in the in-app web view of the open scene",
               .Handler = HelpPage});
}

}  // namespace Kelvo3D::Shell
