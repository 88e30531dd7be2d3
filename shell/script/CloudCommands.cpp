/*
 * Script commands that drive the account and cloud operations and turn their outcome into a script
 * that goes on or fails. AddCloudCommands puts the handlers in the table; they read their
 * arguments by position, and those that start a task wait for it with AwaitAnswer before they look
 * at the outcome. The signed-in user is held by KelvoAuth, not here, so a script has to sign in
 * before the commands that need an account. The handlers count on Fail not returning, since they
 * go on to use the value just checked.
 */
#include "shell/script/CloudCommands.h"

#include <chrono>
#include <filesystem>

#include "cloud/EmailProvider.h"
#include "cloud/KelvoAuth.h"
#include "designer/KelvoSceneManager.h"
#include "platform/host/Log.h"
#include "platform/net/HttpFetch.h"
#include "services/cloud/MailboxFolderMailer.h"
#include "shell/CloudBackend.h"
#include "shell/MainControllers.h"
#include "shell/script/ScriptCommandTable.h"
#include "shell/script/ScriptContext.h"
#include "ui/user_menu/AvatarFile.h"

namespace Kelvo3D::Shell {
namespace {

using Kind = ScriptArgKind;
using Cloud::KelvoAuth;

// Looks only at whether there is a current user, so a guest passes too. `what` opens the message,
// as in "sign-out: nobody is signed in".
void RequireSignedIn(ScriptContext& run, const std::string& what) {
    if (!KelvoAuth::User()) run.Fail(what + ": nobody is signed in");
}

void SignUp(ScriptContext& run, const ScriptCommand& c) {
    auto signUp = KelvoAuth::SignUpByEmailProvider(c.Text(0), c.Text(1));
    run.AwaitAnswer(signUp, "the sign-up");
    // The result may be read only after AwaitAnswer has returned. A refusal arrives as a value
    // with Failed set, so it has to be turned into a script failure here.
    const Cloud::AuthResult result = signUp.Result();
    if (result.Failed) run.Fail("the sign-up failed: " + result.Message);
}

void SignIn(ScriptContext& run, const ScriptCommand& c) {
    // SignIn is told only the kind of account, so the address and password must be with
    // EmailProvider before it is called.
    Cloud::EmailProvider::SetEmail(c.Text(0));
    Cloud::EmailProvider::SetPassword(c.Text(1));
    auto signIn = KelvoAuth::SignIn(Cloud::AuthType::Email);
    run.AwaitAnswer(signIn, "the sign-in");
    const Cloud::AuthResult result = signIn.Result();
    if (result.Failed) run.Fail("the sign-in failed: " + result.Message);
}

void SignInGuest(ScriptContext& run, const ScriptCommand&) {
    auto signIn = KelvoAuth::SignInAnonymous();
    run.AwaitAnswer(signIn, "the guest sign-in");
    // The task's own result is not read: the sign-in counts as done when there is a user
    // afterwards.
    RequireSignedIn(run, "the guest sign-in");
}

void SignOut(ScriptContext& run, const ScriptCommand&) {
    RequireSignedIn(run, "sign-out");
    auto signOut = KelvoAuth::SignOut();
    run.AwaitAnswer(signOut, "the sign-out");
    // Checked against the current user, so a sign-out that ends without clearing the user still
    // fails the script.
    if (KelvoAuth::User()) run.Fail("the sign-out left the user signed in");
}

void SaveToCloud(ScriptContext& run, const ScriptCommand& c) {
    // Needs an open Designer as well as a user; if either is missing the command ends before a
    // save is started.
    run.RequireDesigner();
    RequireSignedIn(run, "saving to the cloud");
    auto save = Designer::KelvoSceneManager::SaveKelvoScene(c.Text(0), std::nullopt);
    run.AwaitAnswer(save, "saving the scene to the cloud");
    // The id and name are read back from the manager instead of taken from the argument, because a
    // scene that was saved before keeps its name.
    run.SetScene(Designer::KelvoSceneManager::CurrentSceneId(), Designer::KelvoSceneManager::CurrentSceneName());
}

void CloudScenes(ScriptContext& run, const ScriptCommand& c) {
    RequireSignedIn(run, "listing the cloud scenes");
    auto list = Designer::KelvoSceneManager::GetAllKelvoScenes();
    run.AwaitAnswer(list, "listing the cloud scenes");
    const auto scenes = list.Result();
    std::string names;
    // The separator is left out before the first name, so scenes A, B and C give "A, B, C". The
    // list is logged before the count is compared, so it is there whether or not the check passes.
    for (const auto& scene : scenes) names += (names.empty() ? "" : ", ") + scene.Name;
    Platform::Log::Info("script: cloud scenes, newest first: " + names);
    // With three scenes A, B and C, "cloud-scenes 2" fails with "the cloud holds 3 scenes (A, B,
    // C), not 2". The cast keeps the comparison between signed numbers.
    if (static_cast<int>(scenes.size()) != c.Int(0))
        run.Fail("the cloud holds " + std::to_string(scenes.size()) + " scenes (" + names + "), not " +
                 std::to_string(c.Int(0)));
}

// As a pick in the avatar picker: the file is checked, rescaled and uploaded, or refused with a
// dialog (scripts check dialog.header and userMenu.avatar).
void AvatarPick(ScriptContext& run, const ScriptCommand& c) {
    RequireSignedIn(run, "avatar-pick");
    auto* menu = MainControllers::UserMenu();
    // The controller exists only after MainControllers::Create has run on this host, so a script
    // that comes here too early gets a message instead of a null pointer.
    if (!menu) run.Fail("avatar-pick: the user menu is not there (the main scene's controllers are not made)");
    auto choose = menu->ChooseAvatar(run.InputPath(c.Text(0)));
    run.AwaitAnswer(choose, "the avatar upload");
    run.Step(1);
}

// Needs no signed-in user, so a script can set the folder before it signs in.
void PicturesFolder(ScriptContext& run, const ScriptCommand& c) {
    const std::filesystem::path folder = run.InputPath(c.Text(0));
    // Also false for a path that does not exist, so a mistyped folder fails at this command and
    // not later in the picker.
    if (!std::filesystem::is_directory(folder)) run.Fail("pictures-folder: '" + folder.string() + "' is not a folder");
    UI::AvatarFile::SetPicturesFolder(folder);
}

// What a user does with the mail in their inbox: the newest account mail to the address, from
// the embedded cloud's mailbox folder, and the first link in it opened.
void OpenMailLink(ScriptContext& run, const ScriptCommand& c) {
    // The mail is read from this folder on disk, so the command can only find mail that was
    // written there.
    const std::filesystem::path mailbox = EmbeddedCloudFolder() / "mailbox";
    const auto mail = Cloud::NewestMailTo(mailbox, c.Text(0));
    if (!mail) run.Fail("no account mail to " + c.Text(0) + " is in " + mailbox.string());
    const auto link = Cloud::LinkInMail(mail->Text);
    if (!link) run.Fail("the mail " + mail->File.filename().string() + " holds no link");
    Platform::HttpFetchOptions options;
    // Ten seconds and 65,536 bytes bound the fetch, so a server that does not answer or a very
    // long page cannot hold up the script.
    options.Timeout = std::chrono::seconds(10);
    options.MaxBytes = 64 * 1024;
    const Platform::HttpFetchResult page = Platform::HttpGet(*link, options);
    // The error text is preferred; when it is empty, the page's body is shown as the reason
    // instead.
    if (!page.Ok) run.Fail("the mail's link did not open: " + (page.Error.empty() ? page.Body : page.Error));
    Platform::Log::Info("script: the mail's link opened a page saying: " + page.Body);
}

}  // namespace

void AddCloudCommands(ScriptCommandTable& table) {
    // The order in Required fixes the indexes the handlers read: here EMAIL is c.Text(0) and
    // PASSWORD is c.Text(1). Reordering the entries means changing the handler too.
    table.Add({.Name = "sign-up",
               .Required = {{"EMAIL", Kind::Word}, {"PASSWORD", Kind::Word}},
               .Help = "makes an account in the cloud and signs it in (the address still to be verified)",
               .Handler = SignUp});
    table.Add({.Name = "sign-in",
               .Required = {{"EMAIL", Kind::Word}, {"PASSWORD", Kind::Word}},
               .Help = "signs in with e-mail and password; fails with the backend's message",
               .Handler = SignIn});
    table.Add({.Name = "sign-in-guest", .Help = "continues as a guest (an anonymous account)", .Handler = SignInGuest});
    table.Add({.Name = "sign-out", .Help = "signs out and frees this device", .Handler = SignOut});
    table.Add({.Name = "save-to-cloud",
               .Required = {{"NAME", Kind::Word}},
               .Help = "saves the open scene to the user's cloud space (a saved scene keeps its name)",
               .Handler = SaveToCloud});
    table.Add({.Name = "cloud-scenes",
               .Required = {{"COUNT", Kind::Count}},
               .Help = "fails unless the user's cloud space holds COUNT scenes (their names go to the log)",
               .Handler = CloudScenes});
    table.Add({.Name = "open-mail-link",
               .Required = {{"EMAIL", Kind::Word}},
               .Help = "opens the link of the newest account mail to EMAIL in the embedded cloud's mailbox (verification, new password)",
               .Handler = OpenMailLink});
    table.Add({.Name = "avatar-pick",
               .Required = {{"PATH", Kind::Word}},
               .Help = "picks the picture at PATH as the avatar picker does: checked, rescaled, uploaded (or refused with a dialog)",
               .Handler = AvatarPick});
    table.Add({.Name = "pictures-folder",
               .Required = {{"DIR", Kind::Word}},
               .Help = "the folder the avatar picker lists (default: the run's own data folder's Pictures)",
               .Handler = PicturesFolder});
}

}  // namespace Kelvo3D::Shell
