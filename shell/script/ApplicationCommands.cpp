#include "shell/script/ApplicationCommands.h"

#include "appservices/AppConfig.h"
#include "appservices/PrefStorage.h"
#include "appservices/ScenesManager.h"
#include "shell/MainControllers.h"
#include "shell/script/ScriptCommandTable.h"
#include "shell/script/ScriptContext.h"
#include "ui/emoji/EmojiController.h"

namespace Kelvo3D::Shell {
namespace {

using Kind = ScriptArgKind;

std::vector<std::pair<std::string, int>> OnOff() {
    return {{"off", 0}, {"on", 1}};
}

void Touches(ScriptContext& run, const ScriptCommand& c) {
    // The designer menu's "Show Touches" / "Hide Touches" entry.
    AppServices::AppConfig::TouchesEffect = c.Int(0) == 1;
    run.Step(1);
}

void Team(ScriptContext& run, const ScriptCommand& c) {
    // Whether the room client would say it is connected, read when a Designer opens (a
    // stand-in until rooms exist): a Designer in a Team asks for the user's mood.
    const bool connected = c.Int(0) == 1;
    Controller::EmojiController::SetIsConnected([connected] { return connected; });
    run.Step(1);
}

void Onboarding(ScriptContext& run, const ScriptCommand&) {
    // The first-run pages, loaded over the main scene as the start-up flow does; they
    // leave with Skip or Get Started.
    if (AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Onboarding)) run.Fail("the onboarding is already shown");
    auto load = AppServices::ScenesManager::LoadOnboardingScene();
    run.Await(load, "loading the onboarding");
    run.Step(1);
}

void Home(ScriptContext& run, const ScriptCommand&) {
    // What a device decides at start-up (scripts start without it): the onboarding when nobody
    // can be signed in, else the dashboard.
    Cloud::AuthController* auth = MainControllers::Auth();
    if (!auth) run.Fail("the main controllers do not exist (the start-up did not reach them)");
    auto decision = auth->TrySignIn();
    run.AwaitAnswer(decision, "the sign-in decision");
    run.Step(1);
}

void FreshInstall(ScriptContext& run, const ScriptCommand&) {
    // As on a first run: no tutorial seen, the prompt offered at the next Designer opening.
    Platform::Preferences& store = Platform::Host::Current().GetPreferences();
    store.DeleteKey(AppServices::PrefStorage::TUTORIAL_OPENED_KEY);
    store.DeleteKey(AppServices::PrefStorage::SHOW_DEFAULT_TUTORIAL_KEY);
    store.Save();
    run.Step(1);
}

}  // namespace

void AddApplicationCommands(ScriptCommandTable& table) {
    table.Add({.Name = "touches",
               .Required = {{"STATE", Kind::Choice, OnOff()}},
               .Help = "shows or hides a marker under every touch (the designer menu's Show Touches)",
               .Handler = Touches});
    table.Add(
        {.Name = "team",
         .Required = {{"STATE", Kind::Choice, OnOff()}},
         .Help =
             "whether Designers opened from now on are in a Team (a stand-in for the room client): a Team "
             "asks for the mood",
         .Handler = Team});
    table.Add({.Name = "onboarding",
               .Help = "shows the first-run pages over the main scene (Next, Skip, Get Started)",
               .Handler = Onboarding});
    table.Add({.Name = "home",
               .Help =
                   "takes the start-up's sign-in decision: the onboarding (then the sign-in window) when nobody "
                   "is signed in, else the dashboard",
               .Handler = Home});
    table.Add({.Name = "fresh-install",
               .Help =
                   "forgets the tutorial preferences: the next designer opening offers the tutorial (scripts "
                   "start as a "
                   "returning user)",
               .Handler = FreshInstall});
}

}  // namespace Kelvo3D::Shell
