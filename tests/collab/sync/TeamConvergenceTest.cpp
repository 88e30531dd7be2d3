// Several whole players in one Team, each with its own host, room client and sync client, against
// a real room server: what one player does with its selection must leave every player's figures
// where the holder's are.

#include "collab/sync/CollabClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <unistd.h>

#include "figures/FigureCreator.h"
#include "figures/FigureMaterials.h"
#include "figures/FiguresStorage.h"
#include "figures/MaterialResources.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/tasks/FrameScheduler.h"
#include "tests/collab/sync/SyncTestSupport.h"

namespace Kelvo3D::Collab {
namespace {

using Platform::Quaternion;
using Platform::Vector3;

struct Pose {
    Vector3 Position;
    Quaternion Rotation;
    Vector3 Scale;
};
using Poses = std::map<std::string, Pose>;

using Testing::PrimitiveRecord;

// The first difference between two players' figures, or "".
std::string Difference(const Poses& a, const Poses& b) {
    if (a.size() != b.size()) return std::to_string(a.size()) + " figures against " + std::to_string(b.size());
    for (const auto& [id, pose] : a) {
        const auto other = b.find(id);
        if (other == b.end()) return "no figure " + id;
        const Pose& p = other->second;
        auto text = [](const Vector3& v) {
            return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
        };
        if (glm::length(pose.Position - p.Position) > 1e-3f)
            return id + " stands at " + text(pose.Position) + " against " + text(p.Position);
        if (std::abs(glm::dot(pose.Rotation, p.Rotation)) < 1.0f - 1e-5f)
            return id + " is turned " + text(Platform::QuaternionToEuler(pose.Rotation)) + " against " +
                   text(Platform::QuaternionToEuler(p.Rotation));
        if (glm::length(pose.Scale - p.Scale) > 1e-3f)
            return id + " is scaled " + text(pose.Scale) + " against " + text(p.Scale);
    }
    return "";
}

// One player of a Team as one Designer runs it, on a thread of its own because a host is current
// on one thread only. Its thread steps frames without pause; work handed to it runs between two
// frames, so everything of the player is touched from its own thread alone.
class ThreadPlayer {
public:
    ThreadPlayer() : _preferences(std::filesystem::temp_directory_path() /
                                  ("kelvo-team-player-" + std::to_string(::getpid()) + "-" +
                                   std::to_string(NextNumber()) + ".prefs")) {
        _thread = std::thread([this] { Run(); });
        const bool joined = _joined.get_future().get();
        EXPECT_TRUE(joined) << "the player did not get into the room";
    }
    ~ThreadPlayer() {
        _stop = true;
        _thread.join();
        std::error_code ignored;
        std::filesystem::remove(_preferences, ignored);
    }

    template <typename F>
    auto Do(F work) -> std::invoke_result_t<F, ThreadPlayer&> {
        using Result = std::invoke_result_t<F, ThreadPlayer&>;
        auto task = std::make_shared<std::packaged_task<Result()>>([this, work] { return work(*this); });
        auto result = task->get_future();
        {
            std::lock_guard lock(_mutex);
            _work.push_back([task] { (*task)(); });
        }
        return result.get();
    }
    // Until `done` holds on the player's thread; false after ten seconds.
    bool Until(const std::function<bool(ThreadPlayer&)>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            if (Do(done)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return Do(done);
    }

    // On the player's thread only.
    int Id() const { return Collab->PlayerId(); }
    Figures::FiguresContainer& Pivot() { return Storage->GetContainer(Id()); }
    Poses Figures() const {
        Poses poses;
        for (Figures::FigureActor* figure : Storage->GetFigures()) {
            const auto& t = figure->GetTransform();
            poses[figure->Id] = {t.Position(), t.Rotation(), t.LossyScale()};
        }
        return poses;
    }
    std::size_t HeldBy(int player) const { return Storage->GetSelected(player).size(); }
    // Packets of `code` from `sender` this player's room client has reported.
    std::size_t ReceivedFrom(int sender, PacketCode code) const {
        std::size_t count = 0;
        for (const auto& [from, c] : _received) count += from == sender && c == code ? 1 : 0;
        return count;
    }
    // What the figures manager does when the player selects these figures by tapping.
    void Select(const std::vector<std::string>& ids) {
        Storage->SetSelectedHard(Id(), ids);
        Collab->SelectFigures(ids);
    }
    // A twist, a pinch and a drag of the pivot, each ended, sent as the manipulations send them.
    void Turn(float degrees) {
        Pivot().SetYaxisRotation(degrees);
        Collab->RotationRootOfFigures(Pivot().Root()->Rotation(), true);
    }
    void Scale(float factor) {
        Pivot().SetScale(factor);
        Collab->ScaleRootOfFigures(Pivot().Root()->LocalScale(), true);
    }
    void Move(const Vector3& by) {
        Pivot().SetPosition(Pivot().Position() + by);
        Collab->LocationRootOfFigures(Pivot().Position(), true);
    }
    void DeselectAll() {
        Storage->DeselectAll(Id());
        Collab->DeselectAllFigures();
    }

    CollabClient* Collab = nullptr;
    std::unique_ptr<Figures::FiguresStorage> Storage;
    std::unique_ptr<Figures::FigureCreator> Creator;

private:
    static int NextNumber() {
        static std::atomic<int> number{0};
        return ++number;
    }
    // The frame scheduler that awaitables find is one for the whole process, so the players' frames
    // take turns: each runs whole, with its own scheduler current, while the others wait.
    static std::mutex& FrameLock() {
        static std::mutex lock;
        return lock;
    }
    template <typename F>
    static void OnFrame(Platform::Host& host, F f) {
        std::lock_guard lock(FrameLock());
        Platform::ScopedCurrentScheduler current(host.Scheduler());
        f();
    }
    void Step(Platform::Host& host) {
        OnFrame(host, [&] {
            host.Tick(0.02);
            std::deque<std::function<void()>> work;
            {
                std::lock_guard lock(_mutex);
                work.swap(_work);
            }
            for (auto& w : work) w();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool Await(Platform::Host& host, const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            bool ready = false;
            OnFrame(host, [&] { ready = done(); });
            if (ready) return true;
            Step(host);
        }
        return false;
    }
    bool Join(Platform::Host& host) {
        std::optional<Platform::Task<void>> materials;
        std::optional<Platform::Task<bool>> step;
        OnFrame(host, [&] {
            Figures::MaterialResources::RegisterBuiltIns();
            materials.emplace(Figures::FigureMaterials::Initialize());
        });
        if (!Await(host, [&] { return materials->IsDone(); })) return false;
        OnFrame(host, [&] { step.emplace(NetClient::Instance()->ConnectToMasterServer()); });
        if (!Await(host, [&] { return step->IsDone(); }) || !step->Result()) return false;
        OnFrame(host, [&] { step.emplace(NetClient::Instance()->JoinOrCreateRoom("team", false)); });
        return Await(host, [&] { return step->IsDone(); }) && step->Result();
    }
    void Run() {
        std::unique_ptr<Platform::Host> host;
        {
            std::lock_guard lock(FrameLock());
            host = std::make_unique<Platform::Host>(Platform::HostOptions{{}, _preferences});
        }
        const bool joined = Join(*host);
        Platform::ScopedSubscription received;
        if (joined) {
            OnFrame(*host, [&] {
                received = NetClient::Instance()->OnPacketReceived.SubscribeScoped(
                    [this](const Packet& p) { _received.emplace_back(p.Sender, p.Code); });
                Collab = &Platform::SceneObject::Create("CollabClient").AddComponent<CollabClient>();
                Storage = std::make_unique<Figures::FiguresStorage>();
                Creator = std::make_unique<Figures::FigureCreator>(*Storage,
                                                                   Figures::FigureContext{nullptr, Collab, nullptr});
                Collab->Construct(Storage.get(), Creator.get());
            });
        }
        _joined.set_value(joined);
        while (!_stop) Step(*host);
        // Hosts go in the reverse order of their making, each handing the scheduler back to the
        // one made before it.
        std::lock_guard lock(FrameLock());
        Platform::FrameScheduler::SetCurrent(&host->Scheduler());
        received = {};
        Creator.reset();
        Storage.reset();
        host.reset();
    }

    std::filesystem::path _preferences;
    std::thread _thread;
    std::promise<bool> _joined;
    std::atomic<bool> _stop{false};
    std::mutex _mutex;
    std::deque<std::function<void()>> _work;
    std::vector<std::pair<std::int32_t, PacketCode>> _received;
};

class TeamConvergenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::Log::SetConsoleEnabled(false);
        _server = std::make_unique<Testing::LoopbackRoomServer>();
        ASSERT_TRUE(_server->Started());
    }

    // A player that enters the room and asks its master for the scene, as a reloaded Designer does.
    static void AskForTheScene(ThreadPlayer& player) {
        player.Do([](ThreadPlayer& p) {
            p.Collab->SyncSceneRequest();
            return 0;
        });
    }
    // The master makes two figures and the others get them with her scene.
    static void ShareTwoFigures(ThreadPlayer& master, std::initializer_list<ThreadPlayer*> others) {
        master.Do([](ThreadPlayer& p) {
            p.Creator->CreatePrimitive(PrimitiveRecord("a", {0, 0, 0}), false);
            p.Creator->CreatePrimitive(PrimitiveRecord("b", {3, 0, 0}), false);
            return 0;
        });
        for (ThreadPlayer* p : others) AskForTheScene(*p);
        for (ThreadPlayer* p : others)
            ASSERT_TRUE(p->Until([](ThreadPlayer& q) { return q.Storage->Count() == 2; }));
    }
    static ::testing::AssertionResult Alike(ThreadPlayer& a, ThreadPlayer& b) {
        auto figures = [](ThreadPlayer& p) { return p.Figures(); };
        std::string difference;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do {
            difference = Difference(a.Do(figures), b.Do(figures));
            if (difference.empty()) return ::testing::AssertionSuccess();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < end);
        return ::testing::AssertionFailure() << difference;
    }

    std::unique_ptr<Testing::LoopbackRoomServer> _server;
};

// Parameter: the holder's further values reach the joiner before it asks for the scene.
class TeamLateJoinerTest : public TeamConvergenceTest, public ::testing::WithParamInterface<bool> {};

// Bob has turned, scaled and moved his selection when Cy joins; his later values are where his
// pivot stands, not steps from where Cy first saw it. Bob's further values reach Cy after the
// scene or, in the second run, before she asks for it.
TEST_P(TeamLateJoinerTest, ALateJoinerFollowsAPivotItsHolderHadAlreadyTurnedAndScaled) {
    const bool valuesBeforeScene = GetParam();
    ThreadPlayer ada;  // makes the room: the master client
    ada.Do([](ThreadPlayer& p) {
        // An L, so that the box around it moves when it turns: the pivot stays off its centre.
        p.Creator->CreatePrimitive(PrimitiveRecord("a", {0, 0, 0}), false);
        p.Creator->CreatePrimitive(PrimitiveRecord("b", {3, 0, 0}), false);
        p.Creator->CreatePrimitive(PrimitiveRecord("c", {0, 0, 3}), false);
        return 0;
    });
    ThreadPlayer bob;
    AskForTheScene(bob);
    ASSERT_TRUE(bob.Until([](ThreadPlayer& p) { return p.Storage->Count() == 3; }));
    const int bobId = bob.Do([](ThreadPlayer& p) { return p.Id(); });
    bob.Do([](ThreadPlayer& p) {
        p.Select({"a", "b", "c"});
        p.Turn(30.0f);
        p.Scale(1.5f);
        p.Move({2, 0, 1});
        return 0;
    });
    ASSERT_TRUE(ada.Until([&](ThreadPlayer& p) { return p.HeldBy(bobId) == 3; }));
    ASSERT_TRUE(Alike(bob, ada));

    ThreadPlayer cy;
    auto furtherValues = [](ThreadPlayer& p) {
        p.Turn(5.0f);
        p.Scale(1.2f);
        p.Move({1, 0, -2});
        return 0;
    };
    if (valuesBeforeScene) {
        bob.Do(furtherValues);
        ASSERT_TRUE(cy.Until([&](ThreadPlayer& p) { return p.ReceivedFrom(bobId, PacketCode::LocationRootOfFigures) == 1; }));
    }
    AskForTheScene(cy);
    ASSERT_TRUE(cy.Until([&](ThreadPlayer& p) { return p.HeldBy(bobId) == 3; }));
    bob.Do([&](ThreadPlayer& p) {
        if (!valuesBeforeScene) furtherValues(p);
        p.Turn(5.0f);
        p.DeselectAll();
        return 0;
    });
    for (ThreadPlayer* other : {&ada, &cy})
        ASSERT_TRUE(other->Until([&](ThreadPlayer& p) { return p.HeldBy(bobId) == 0; }));
    EXPECT_TRUE(Alike(bob, ada)) << "Ada";
    EXPECT_TRUE(Alike(bob, cy)) << "Cy, who joined while Bob's pivot was turned";
}

// Ada, the master, leaves in the middle of a drag and a turn that she never ends: the others free
// her figures where her last values put them, alike, and Bob, the next master, gives a joiner the
// same scene.
TEST_F(TeamConvergenceTest, TheMasterLeavingMidDragLeavesTheOthersAlikeAndTheNextMasterAnswersJoiners) {
    ThreadPlayer ada, bob, cy;  // in this order: Ada made the room, so she is the master
    ASSERT_NO_FATAL_FAILURE(ShareTwoFigures(ada, {&bob, &cy}));
    const int adaId = ada.Do([](ThreadPlayer& p) {
        p.Select({"a", "b"});
        p.Pivot().SetYaxisRotation(20.0f);
        p.Collab->RotationRootOfFigures(p.Pivot().Root()->Rotation(), false);
        p.Pivot().SetPosition(p.Pivot().Position() + Vector3(1, 0, 1));
        p.Collab->LocationRootOfFigures(p.Pivot().Position(), false);  // sent on the next tick, unreliably
        return p.Id();
    });
    for (ThreadPlayer* p : {&bob, &cy})
        ASSERT_TRUE(p->Until([&](ThreadPlayer& q) { return q.ReceivedFrom(adaId, PacketCode::LocationRootOfFigures) == 1; }));
    ada.Do([](ThreadPlayer&) {
        NetClient::Instance()->DisconnectFromMasterServer();
        return 0;
    });
    for (ThreadPlayer* p : {&bob, &cy})
        ASSERT_TRUE(p->Until([&](ThreadPlayer& q) { return q.Storage->GetSelected(adaId).empty(); }));
    ASSERT_TRUE(bob.Until([](ThreadPlayer&) { return NetClient::Instance()->IsMasterClient(); }));
    EXPECT_TRUE(Alike(bob, cy));
    EXPECT_TRUE(Alike(ada, bob)) << "where Ada left them";

    ThreadPlayer dan;
    AskForTheScene(dan);
    ASSERT_TRUE(dan.Until([](ThreadPlayer& p) { return p.Storage->Count() == 2; }));
    EXPECT_TRUE(Alike(bob, dan));
}

// Parameter: the player who leaves is the master client.
class TeamLeaverTest : public TeamConvergenceTest, public ::testing::WithParamInterface<bool> {};

// The holder leaves in the middle of a turn whose last unreliable value one player never got, and
// no final value comes: without more, that player would keep the figures turned less for good.
TEST_P(TeamLeaverTest, AHolderWhoLeavesMidTurnLeavesEveryoneWhereTheMasterHasHisFigures) {
    const bool leaverIsMaster = GetParam();
    ThreadPlayer ada, bob, cy;  // in this order: Ada made the room, so she is the master
    ASSERT_NO_FATAL_FAILURE(ShareTwoFigures(ada, {&bob, &cy}));
    ThreadPlayer& leaver = leaverIsMaster ? ada : bob;
    ThreadPlayer& stays = leaverIsMaster ? bob : ada;
    auto turn = [](ThreadPlayer& p) {
        p.Pivot().SetYaxisRotation(15.0f);
        p.Collab->RotationRootOfFigures(p.Pivot().Root()->Rotation(), false);
        return p.Id();
    };
    const int leaverId = leaver.Do([&](ThreadPlayer& p) {
        p.Select({"a", "b"});
        return turn(p);
    });
    auto turns = [&](std::size_t count) {
        return [&, count](ThreadPlayer& p) { return p.ReceivedFrom(leaverId, PacketCode::RotationRootOfFigures) == count; };
    };
    ASSERT_TRUE(cy.Until(turns(1)));
    cy.Do([](ThreadPlayer&) {
        NetClient::Instance()->SetTrafficCut(true);
        return 0;
    });
    leaver.Do(turn);
    ASSERT_TRUE(stays.Until(turns(2)));
    leaver.Do([](ThreadPlayer&) {
        NetClient::Instance()->DisconnectFromMasterServer();
        return 0;
    });
    ASSERT_TRUE(stays.Until([&](ThreadPlayer& p) { return p.HeldBy(leaverId) == 0 && NetClient::Instance()->IsMasterClient(); }));
    cy.Do([](ThreadPlayer&) {
        NetClient::Instance()->SetTrafficCut(false);
        return 0;
    });
    ASSERT_TRUE(cy.Until([&](ThreadPlayer& p) { return p.HeldBy(leaverId) == 0; }));
    EXPECT_EQ(cy.Do(turns(1)), true) << "the second turn was to be lost on the way to Cy";
    EXPECT_TRUE(Alike(stays, cy));
}

INSTANTIATE_TEST_SUITE_P(, TeamLeaverTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "TheMasterLeaves" : "AnotherLeaves"; });

INSTANTIATE_TEST_SUITE_P(, TeamLateJoinerTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ValuesBeforeTheScene" : "ValuesAfterTheScene"; });

}  // namespace
}  // namespace Kelvo3D::Collab
