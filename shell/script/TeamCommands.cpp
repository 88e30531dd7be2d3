/*
 * Drives the collaboration panel, the viewer menu and the room client from script commands.
 * Creating and joining share one path: the menu entry opens the panel, the stored display name is
 * typed in the name step, the Team's own step is filled in, and a wait follows until the designer
 * has reloaded in the room or the attempt has visibly ended. Commands share no state of their own;
 * they read the room, the scenes and the loading window again on each pass. The code after a Fail
 * relies on that call not returning.
 */
#include "shell/script/TeamCommands.h"

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "appservices/PrefStorage.h"
#include "appservices/ScenesManager.h"
#include "collab/net/NetClient.h"
#include "platform/host/Host.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiDriver.h"
#include "shell/DesignerControllers.h"
#include "shell/scenes/SceneInitializers.h"
#include "shell/script/ScriptCommandTable.h"
#include "shell/script/ScriptContext.h"
#include "shell/script/ScriptParser.h"
#include "shell/script/ScriptState.h"
#include "ui/collaboration/CollaborationPanel.h"
#include "ui/controllers/CollaborationClientController.h"
#include "ui/controllers/CollaborationConnectionController.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/windows/AppWindows.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::Shell {
namespace {

using Kind = ScriptArgKind;
using Platform::UiDriver;

// Root of the panel's widget paths. It ends in a slash because the container name is appended
// directly.
constexpr const char* CARD = "MainWindow/CollaborationPanel/Card/";
// The room service answers in real time, not in frames: waits for it are bounded in seconds.
constexpr auto NET_WAIT = std::chrono::seconds(15);

// Runs frames until done() holds. The condition is tested before the clock, so one that already
// holds costs no frame, and one that becomes true during the last frame still counts even if the
// limit passed meanwhile. `what` is the start of the failure sentence, so it must read well before
// "did not happen within 15 s".
void WaitForRoom(ScriptContext& run, const std::function<bool()>& done, const std::string& what) {
    const auto end = std::chrono::steady_clock::now() + NET_WAIT;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) run.Fail(what + " did not happen within 15 s");
        run.Step(1);
        // Frames can run much faster than the service answers; the pause keeps the loop from
        // spinning at full speed while still polling often.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Returns the controllers of the designer loaded now. Entering a Team reloads the designer with a
// new set, so use the reference at once and ask again after a wait instead of keeping it.
DesignerControllers& RequireControllers(ScriptContext& run) {
    run.RequireDesigner();
    auto* init = run.Host().FindObjectOfType<DesignerInit>(true);
    auto* controllers = init ? init->Object().GetComponent<DesignerControllers>() : nullptr;
    if (!controllers || !controllers->Collaboration()) run.Fail("the designer has no collaboration controller");
    return *controllers;
}

bool Loading() { return UI::UiManager::LoadingWindow().RootEnabled(); }

// Sets the text directly on the component. The path must name a widget that has an InputField,
// since the component is used without a test.
void Type(const std::string& path, const std::string& text) {
    UiDriver::Require(path).GetComponent<Platform::InputField>()->SetText(text);
}

// The designer reloaded in the room: a new set of controllers with the in-Team one.
bool InTeamDesigner() {
    // Looked up on each call, because the object found before the reload is not the one that
    // answers afterwards.
    auto* init = Platform::Host::Current().FindObjectOfType<DesignerInit>(true);
    auto* controllers = init ? init->Object().GetComponent<DesignerControllers>() : nullptr;
    return IsInTeamRoom() && controllers && controllers->TeamClient() && !Loading();
}

// Through the designer menu's Collaborate entry, then the name step.
void OpenPanelAtNameStep(ScriptContext& run, bool join) {
    // Shared start of team-create and team-join; `join` only selects the button. It ends with the
    // name confirmed and 35 frames run, so the caller can go on with the widgets of the next step.
    RequireControllers(run).Collaboration()->HandleActionClick(UI::NavigationDrawerActionType::Collaborate);
    WaitForRoom(run, [] { return UI::UiManager::Get<UI::DesignerWindow>().Panel<UI::CollaborationPanel>().RootEnabled() && !Loading(); },
                "opening the collaboration panel");
    run.Step(1);
    UiDriver::Click(std::string(CARD) + (join ? "CollaborateContainer/BtnJoinTeam" : "CollaborateContainer/BtnNewTeam"));
    run.Step(35);
    // The name comes from the preferences, not from an argument, which is why both callers refuse
    // an empty one before they open the panel.
    Type(std::string(CARD) + "PlayerNameContainer/InptfldPlayerName", AppServices::PrefStorage::PlayerNameInRoom());
    UiDriver::Click(std::string(CARD) + "PlayerNameContainer/BtnPlayerNameCreate");
    run.Step(35);
}

// Opens the panel as the create and join path does but stops before a button is chosen, so it
// needs no display name and leaves the next step to the script.
void TeamOpen(ScriptContext& run, const ScriptCommand&) {
    RequireControllers(run).Collaboration()->HandleActionClick(UI::NavigationDrawerActionType::Collaborate);
    WaitForRoom(run, [] { return UI::UiManager::Get<UI::DesignerWindow>().Panel<UI::CollaborationPanel>().RootEnabled() && !Loading(); },
                "opening the collaboration panel");
    run.Step(35);
}

// Only stores the preference, so it needs no designer; the name reaches the panel's field when a
// later team-create or team-join types it.
void TeamName(ScriptContext&, const ScriptCommand& c) { AppServices::PrefStorage::SetPlayerNameInRoom(c.Text(0)); }

void TeamCreate(ScriptContext& run, const ScriptCommand& c) {
    if (AppServices::PrefStorage::PlayerNameInRoom().empty()) run.Fail("no display name (team-name NAME first)");
    OpenPanelAtNameStep(run, false);
    Type(std::string(CARD) + "NewTeamContainer/InptfldNewTeam", c.Text(0));
    // The size test must come first, as VISIBILITY may be left out. `team-create Red private` has
    // two arguments and Int(1) is 1, so the Team is private; `team-create Red` has one and makes a
    // public Team.
    const bool isPrivate = c.Args.size() > 1 && c.Int(1) == 1;
    auto* toggle = UiDriver::Require(std::string(CARD) + "NewTeamContainer/TglPrivateTeam").GetComponent<Platform::Toggle>();
    // Set in both cases, so a state left in the toggle by an earlier use does not decide the
    // visibility.
    toggle->SetIsOn(isPrivate);
    UiDriver::Click(std::string(CARD) + "NewTeamContainer/BtnNewTeamCreate");
    // The frame lets the click take effect before the first test. Straight after the click there
    // may be neither a loading window nor a room, which is exactly how the wait below recognises a
    // failed attempt.
    run.Step(1);
    // Two ways out: the designer is up in the room, or loading is over without a room. The second
    // reports a refusal at once instead of after the full 15 s; the test that follows tells the
    // two apart.
    WaitForRoom(run, [] { return InTeamDesigner() || (!Loading() && !IsInTeamRoom()); }, "creating the Team");
    if (!InTeamDesigner()) run.Fail("cannot create the Team '" + c.Text(0) + "' (see the log)");
}

void TeamJoin(ScriptContext& run, const ScriptCommand& c) {
    if (AppServices::PrefStorage::PlayerNameInRoom().empty()) run.Fail("no display name (team-name NAME first)");
    OpenPanelAtNameStep(run, true);
    // Here 1 means the list and 0, or no argument, a private Team. These numbers belong to FROM
    // alone; in team-create 1 stands for private.
    const bool fromList = c.Args.size() > 1 && c.Int(1) == 1;
    auto& panel = UI::UiManager::Get<UI::DesignerWindow>().Panel<UI::CollaborationPanel>();
    if (fromList) {
        // The list fills as the service reports its rooms, so the name may be absent at first.
        // Empty entries are skipped, and the comparison is exact, including case.
        WaitForRoom(run, [&] {
            for (const auto& item : panel.RoomItems())
                if (item && item->RoomName() == c.Text(0)) return true;
            return false;
        }, "the Team '" + c.Text(0) + "' appearing in the list");
        for (const auto& item : panel.RoomItems())
            if (item && item->RoomName() == c.Text(0)) item->GetComponent<Platform::Toggle>()->SetIsOn(true);
    } else {
        // The private entry has to be chosen before its text field is used; the frames on either
        // side let the panel follow before Join is pressed.
        UiDriver::Click(std::string(CARD) + "JoinCreationContainer/BtnJoinCreationPrivateTeam");
        run.Step(2);
        Type(std::string(CARD) + "JoinCreationContainer/PrivateTeam/InptfldJoinCreationPrivateTeam", c.Text(0));
        run.Step(2);
    }
    UiDriver::Click(std::string(CARD) + "JoinCreationContainer/BtnJoinCreationJoin");
    run.Step(1);
    // Same two exits as in team-create, with the same need for a frame between the click and the
    // first test.
    WaitForRoom(run, [] { return InTeamDesigner() || (!Loading() && !IsInTeamRoom()); }, "joining the Team");
    if (!InTeamDesigner()) run.Fail("cannot join the Team '" + c.Text(0) + "' (see the log)");
}

void TeamLeave(ScriptContext& run, const ScriptCommand&) {
    if (!IsInTeamRoom()) run.Fail("not in a Team");
    Controller::CollaborationClientController::Home();
    // Waits for both the scene to go and the loading window to close, so the next command does not
    // start in the middle of the change.
    WaitForRoom(run, [] { return !AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Designer) && !Loading(); },
                "going Home");
}

// Uses the viewer menu instead of the designer, so neither a loaded designer nor a stored display
// name is checked. The wait has one exit, the viewer scene being loaded; any other outcome ends at
// the time limit.
void ViewerJoin(ScriptContext& run, const ScriptCommand& c) {
    auto menu = AppServices::ScenesManager::LoadViewerMenu();
    run.Await(menu, "loading the viewer menu");
    run.Step(2);
    Type("ViewerMenu/Card/InputField", c.Text(0));
    UiDriver::Click("ViewerMenu/Card/Button");
    WaitForRoom(run, [] { return AppServices::ScenesManager::IsLoaded(AppServices::SceneType::ViewerDesigner); },
                "entering the Team as a viewer");
    run.Step(2);
}

void Net(ScriptContext& run, const ScriptCommand& c) {
    auto* net = run.Host().FindObjectOfType<Collab::NetClient>(true);
    const bool cut = c.Int(0) == 1;
    // "None" is the state name for no connection, the same word the state JSON shows when there is
    // no client.
    if (!net || net->ConnectionState() == "None")
        run.Fail("there is no room connection to cut or restore (team-create or team-join first)");
    // Only restoring is checked against the current state; cutting twice is accepted and leaves
    // the traffic cut.
    if (!cut && !net->TrafficCut()) run.Fail("the traffic is not cut");
    net->SetTrafficCut(cut);
    run.Step(1);
}

// The other players run in their own processes and answer in real time: the wait is bounded in
// wall-clock seconds, the frames run meanwhile give this player's room client its turns.
void WaitUntil(ScriptContext& run, const ScriptCommand& c) {
    const auto limit = std::chrono::duration<double>(c.Num(2));
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // The state is captured afresh on each pass, and an empty answer from Check means equal.
        // The test precedes the clock, so with SECONDS 0 the value is still compared once before
        // the command fails.
        const std::string why =
            ScriptState::Check(ScriptState::Capture(run.TakeLog(false), false, run.Values()), c.Text(0), c.Text(1));
        if (why.empty()) return;
        if (std::chrono::steady_clock::now() >= end) {
            // The stream prints the limit briefly, 2.5 as "2.5", where std::to_string would give
            // "2.500000".
            std::ostringstream seconds;
            seconds << c.Num(2);
            run.Fail(c.Text(0) + ": after " + seconds.str() + " s " + why);
        }
        run.Step(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

// Handlers read arguments by position, required ones first, then optional ones. The number beside
// each choice word is what Int returns, so a change here must be matched in the handler.
void AddTeamCommands(ScriptCommandTable& table) {
    table.Add({.Name = "team-name",
               .Required = {{"TEXT", Kind::Word}},
               .Help = "the display name given in the collaboration panel's name step",
               .Handler = TeamName});
    table.Add({.Name = "team-open",
               .Help = "opens the designer's collaboration panel as the designer menu's Collaborate entry does",
               .Handler = TeamOpen});
    table.Add({.Name = "team-create",
               .Required = {{"NAME", Kind::Word}},
               .Optional = {{"VISIBILITY", Kind::Choice, {{"public", 0}, {"private", 1}}}},
               .Help = "creates the Team NAME from the designer's collaboration panel and reloads the designer in it",
               .Handler = TeamCreate});
    table.Add({.Name = "team-join",
               .Required = {{"NAME", Kind::Word}},
               .Optional = {{"FROM", Kind::Choice, {{"private", 0}, {"list", 1}}}},
               .Help = "joins the Team NAME (typed as a private Team, or picked from the list) and reloads the designer",
               .Handler = TeamJoin});
    table.Add({.Name = "team-leave", .Help = "goes Home from the Team (the designer closes)", .Handler = TeamLeave});
    table.Add({.Name = "viewer-join",
               .Required = {{"NAME", Kind::Word}},
               .Help = "opens the viewer menu and watches the Team NAME in the viewer designer",
               .Handler = ViewerJoin});
    // `cut` must stay 1, as Net treats any other value as a request to restore.
    table.Add({.Name = "net",
               .Required = {{"STATE", Kind::Choice, {{"cut", 1}, {"restore", 0}}}},
               .Help = "drops all of this player's room traffic (cut), as a pulled cable, or lets it flow again (restore)",
               .Handler = Net});
    table.Add({.Name = "wait-until",
               .Required = {{"PATH", Kind::Word}, {"VALUE", Kind::Word}, {"SECONDS", Kind::NonNegative}},
               .Help = "runs frames until the state JSON at PATH equals VALUE (team.players.length 3); fails after SECONDS of real time",
               .Handler = WaitUntil});
}

}  // namespace Kelvo3D::Shell
