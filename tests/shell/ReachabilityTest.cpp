/*
 * Exercises the reachability code at three levels: the TCP probe itself, the watcher component
 * that shows and hides the no-connection window, and the utility that announces a restored
 * connection. The early tests open real loopback sockets, while the later ones install a
 * replacement check through SetCheck and decide when and how each probe is answered. That check is
 * shared by the whole process, so whoever installs one clears it again before the next test runs.
 * Simulated time moves only when the host is ticked, so the watcher tests advance frames first and
 * then compare counts of probes and window events.
 */
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <future>
#include <string>
#include <thread>

#include "appservices/NetworkUtility.h"
#include "appservices/ReachabilityProbe.h"
#include "appservices/ScenesManager.h"
#include "designer/FiguresManager.h"
#include "platform/host/SceneObject.h"
#include "shell/scenes/SceneInitializers.h"
#include "tests/shell/AppFixture.h"
#include "ui/windows/AppWindows.h"
#include "ui/windows/InternetReachabilityVerifier.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::Shell {
namespace {

using namespace std::chrono_literals;

// A TCP socket on a free loopback port: listening (connections are accepted by the kernel's
// backlog) or closed again, so that the port refuses.
class LoopbackPort {
public:
    // The address is zero-initialised and its port is left at 0, so bind lets the kernel pick a
    // free port and parallel runs do not collide on a fixed number.
    explicit LoopbackPort(bool listening) {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        // Only the kernel knows the chosen port, so it is read back from the bound socket; it
        // arrives in network byte order, hence ntohs.
        socklen_t length = sizeof(address);
        ::getsockname(_fd, reinterpret_cast<sockaddr*>(&address), &length);
        _port = ntohs(address.sin_port);
        if (listening) {
            EXPECT_EQ(::listen(_fd, 8), 0);
        } else {
            ::close(_fd);
            // Marks the descriptor as gone, so the destructor does not close the number a second
            // time after the system may have given it to something else.
            _fd = -1;
        }
    }
    ~LoopbackPort() {
        if (_fd >= 0) ::close(_fd);
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(_port); }

private:
    int _fd = -1;
    int _port = 0;
};

// No accept call is needed for the first case: the kernel completes the handshake for a listening
// socket on its own, and that is enough for a connect to succeed.
TEST(ReachabilityProbeTest, ConnectsToAListeningPortAndNotToAClosedOne) {
    LoopbackPort open(true);
    LoopbackPort closed(false);
    EXPECT_TRUE(AppServices::ReachabilityProbe::TryConnect(open.Address(), 2000ms));
    EXPECT_FALSE(AppServices::ReachabilityProbe::TryConnect(closed.Address(), 2000ms));
}

class MalformedAddressTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MalformedAddressTest, IsUnreachable) {
    EXPECT_FALSE(AppServices::ReachabilityProbe::TryConnect(GetParam(), 500ms));
}

// Each entry breaks the host:port form in a different way: a missing host, separator or port, a
// number outside the range (65536 is one past the 16-bit maximum of 65535, and -1 is below it),
// trailing characters after the digits, and IPv6 brackets that are unclosed or not followed by a
// colon.
INSTANTIATE_TEST_SUITE_P(Addresses, MalformedAddressTest,
                         ::testing::Values("", "127.0.0.1", "127.0.0.1:", ":80", "127.0.0.1:65536",
                                           "127.0.0.1:-1", "127.0.0.1:8x", "[::1", "[::1]80"));

TEST(ReachabilityProbeTest, PortZeroMeansNoProbeAndTheEnvironmentChoosesTheAddress) {
    // Names under .invalid are reserved and do not resolve, so a true result can come only from
    // the port 0 rule and not from a connection.
    EXPECT_TRUE(AppServices::ReachabilityProbe::TryConnect("no-such-host.invalid:0", 500ms));
    ::unsetenv(AppServices::ReachabilityProbe::ADDRESS_VARIABLE);
    EXPECT_EQ(AppServices::ReachabilityProbe::ConfiguredAddress(), AppServices::ReachabilityProbe::DEFAULT_ADDRESS);
    ::setenv(AppServices::ReachabilityProbe::ADDRESS_VARIABLE, "cloud.example:443", 1);
    // The variable is set after an earlier ConfiguredAddress call had returned the default, so
    // this also shows that the environment is read on each call and not cached from the first.
    EXPECT_EQ(AppServices::ReachabilityProbe::ConfiguredAddress(), "cloud.example:443");
    ::unsetenv(AppServices::ReachabilityProbe::ADDRESS_VARIABLE);
}

TEST(ReachabilityProbeTest, TcpCheckAnswersFromABackgroundThread) {
    LoopbackPort open(true);
    std::promise<std::pair<bool, std::thread::id>> answer;
    AppServices::ReachabilityProbe::TcpCheck(open.Address(), 2000ms)([&answer](bool reachable) {
        answer.set_value({reachable, std::this_thread::get_id()});
    });
    // Taking the future after the check has started is fine: the promise keeps the value even if
    // the background thread has already set it.
    auto future = answer.get_future();
    ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
    const auto [reachable, thread] = future.get();
    EXPECT_TRUE(reachable);
    EXPECT_NE(thread, std::this_thread::get_id());
}

// Probes answered by the test, one by one, like a network that takes its time.
class ManualNetwork {
public:
    // The installed lambda captures this, so the object must stay at one address and outlive its
    // use as the check; the destructor takes the lambda out again.
    ManualNetwork() {
        AppServices::ReachabilityProbe::SetCheck([this](std::function<void(bool)> done) {
            ++Probes;
            if (AnswerAtOnce) {
                done(Online);
            } else {
                Pending.push_back(std::move(done));
            }
        });
    }
    ~ManualNetwork() { AppServices::ReachabilityProbe::SetCheck(nullptr); }
    void AnswerAll(bool reachable) {
        while (!Pending.empty()) {
            // The callback leaves the queue before it is called, so a callback that starts another
            // probe can append to Pending safely. Such a new probe is answered by the same loop.
            auto done = std::move(Pending.front());
            Pending.pop_front();
            done(reachable);
        }
    }
    bool Online = true;
    // When true, the callback runs inside the check call itself with the current value of Online;
    // when false, it waits in Pending until AnswerAll.
    bool AnswerAtOnce = true;
    int Probes = 0;
    std::deque<std::function<void(bool)>> Pending;
};

TEST(ReachabilityProbeTest, AnswerFromAnotherThreadCompletesOnTheNextFrame) {
    Testing::AppFixture app;
    // The worker answers only once the probe is waiting: an answer already in when the check
    // returns completes the probe at once, which is not what this test is about.
    std::promise<void> probeWaiting;
    std::thread worker;
    // The check may run only once here, because get_future throws on a second call for the same
    // promise.
    AppServices::ReachabilityProbe::SetCheck([&](std::function<void(bool)> done) {
        worker = std::thread([done, waiting = probeWaiting.get_future()]() mutable {
            waiting.wait();
            done(true);
        });
    });
    auto probe = AppServices::ReachabilityProbe::IsReachableAsync();
    probeWaiting.set_value();
    // Joining proves that done(true) has already run, so the task still being unfinished below is
    // due to the pending frame and not to a slow thread. It also relies on IsReachableAsync having
    // called the check, and so started the worker, before returning.
    worker.join();
    AppServices::ReachabilityProbe::SetCheck(nullptr);
    EXPECT_FALSE(probe.IsDone()) << "the answer reaches the task on the frame thread only";
    app.HostInstance.Tick(1.0 / 60.0);
    ASSERT_TRUE(probe.IsDone());
    EXPECT_TRUE(probe.Result());
}

TEST(ReachabilityProbeTest, ACheckThatThrowsIsUnreachable) {
    Testing::AppFixture app;
    AppServices::ReachabilityProbe::SetCheck(
        [](std::function<void(bool)>) { throw std::runtime_error("no network stack"); });
    auto probe = AppServices::ReachabilityProbe::IsReachableAsync();
    AppServices::ReachabilityProbe::SetCheck(nullptr);
    // No tick comes first: the exception is turned into a finished false result within the
    // IsReachableAsync call.
    ASSERT_TRUE(probe.IsDone());
    EXPECT_FALSE(probe.Result());
}

class ConnectivityWatcherTest : public Testing::AppFixture, public ::testing::Test {
protected:
    // Members are constructed before this body runs, so Network has already replaced the check
    // when the watcher is added, and no probe reaches the real network.
    ConnectivityWatcherTest() {
        Platform::SceneObject::Create("Watcher").AddComponent<UI::InternetReachabilityVerifier>();
        _window = &UI::UiManager::NoConnectionWindow();
        // Counts events and not the current state, so a window shown twice without being hidden
        // would give Shown == 2.
        _window->OnActive.Subscribe([this](bool active) { (active ? Shown : Hidden)++; });
    }
    // Steps the host at 20 frames per simulated second: Run(1.0) makes 20 ticks of 0.05 s and
    // Run(0.2) makes 4.
    void Run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 20); ++i) HostInstance.Tick(0.05);
    }
    UI::InternetReachabilityVerifier& Watcher() {
        return *HostInstance.FindObjectOfType<UI::InternetReachabilityVerifier>();
    }

    ManualNetwork Network;
    UI::NoConnectionWindow* _window = nullptr;
    int Shown = 0;
    int Hidden = 0;
};

TEST_F(ConnectivityWatcherTest, ShowsTheWindowOncePerOutageAndHidesItWhenBack) {
    Run(1.0);
    EXPECT_GT(Network.Probes, 3);
    EXPECT_EQ(Shown, 0);
    Network.Online = false;
    Run(1.0);
    EXPECT_EQ(Shown, 1) << "many failed probes, one window";
    EXPECT_TRUE(Watcher().IsDisplayed());
    EXPECT_TRUE(_window->RootEnabled());
    Network.Online = true;
    Run(0.5);
    EXPECT_EQ(Hidden, 1);
    EXPECT_FALSE(Watcher().IsDisplayed());
    EXPECT_FALSE(_window->RootEnabled());
    Network.Online = false;
    Run(0.5);
    EXPECT_EQ(Shown, 2) << "a new outage shows it again";
}

// Follows one outage for 5 windows of 2 s, 10 s in total. Probing every 100 ms would give about 20
// probes per window, so the limit of 5 in the first and 1 in the last shows the pauses growing.
TEST_F(ConnectivityWatcherTest, BacksOffWhileTheNetworkStaysDownAndNotOnceItIsBack) {
    Network.Online = false;
    std::vector<int> perWindow;  // probes in each successive 2 s of one outage
    for (int window = 0; window < 5; ++window) {
        const int before = Network.Probes;
        Run(2.0);
        perWindow.push_back(Network.Probes - before);
    }
    EXPECT_EQ(Shown, 1);
    EXPECT_LE(perWindow[0], 5) << "refusals answered at once are not probed again every 100 ms";
    EXPECT_LE(perWindow[4], 1) << "a long outage is probed seldom";
    const int outage = Network.Probes;
    EXPECT_GE(outage, 5) << "still probing, so the end of the outage is seen";
    Network.Online = true;
    // MAX_OUTAGE_DELAY is in milliseconds. The network may return just after a failed probe, so
    // the run covers one full longest pause plus a second of margin.
    Run(1.0 + UI::InternetReachabilityVerifier::MAX_OUTAGE_DELAY / 1000.0);
    EXPECT_EQ(Hidden, 1) << "the end of the outage is seen within the longest pause";
    const int before = Network.Probes;
    Run(1.0);
    EXPECT_GT(Network.Probes - before, 3) << "back to the normal interval once a probe passes";
}

TEST_F(ConnectivityWatcherTest, LeavesAWindowItDidNotShowAlone) {
    _window->SetActive(true);
    // Activating the window by hand raised OnActive as well, so that event is dropped from the
    // count. Network.Online is still true, so the probes pass during the run and would be the
    // occasion for a wrong hide.
    Shown = 0;
    Run(1.0);
    EXPECT_EQ(Hidden, 0);
    EXPECT_TRUE(_window->RootEnabled());
}

TEST_F(ConnectivityWatcherTest, DoesNotProbeOrShowWhileDesigning) {
    // The content has to be registered before the scene is loaded. The cast to DesignerInit holds
    // because the callback is registered for the Designer scene type alone.
    Shell::AddSceneContent(AppServices::SceneType::Designer, [](Platform::Scene&, Platform::Component& init) {
        auto& manager = Platform::SceneObject::Create("FiguresManager").AddComponent<Designer::FiguresManager>();
        static_cast<DesignerInit&>(init).SetFiguresManager(&manager);
    });
    HostInstance.LoadSceneNow("0_main", Platform::LoadSceneMode::Single);
    auto load = AppServices::ScenesManager::LoadEmptyDesignerScene();
    ASSERT_TRUE(RunUntil([] { return AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Designer); }));
    Network.Online = false;
    Run(6.0);  // lets a probe that was already under way finish
    // The baseline is taken after the settling run, so the following 12 s, 240 ticks, must not add
    // a single probe even though the network is down.
    const int probes = Network.Probes;
    Run(12.0);
    EXPECT_EQ(Network.Probes, probes);
    EXPECT_EQ(Shown, 0);
    EXPECT_TRUE(HostInstance.FindObjectOfType<UI::InternetReachabilityVerifier>()) << "kept across scene loads";
}

TEST_F(ConnectivityWatcherTest, AnAnswerThatArrivesAfterTheDesignerOpenedIsIgnored) {
    Shell::AddSceneContent(AppServices::SceneType::Designer, [](Platform::Scene&, Platform::Component& init) {
        auto& manager = Platform::SceneObject::Create("FiguresManager").AddComponent<Designer::FiguresManager>();
        static_cast<DesignerInit&>(init).SetFiguresManager(&manager);
    });
    Network.AnswerAtOnce = false;
    Run(0.2);
    // Exactly one probe must be outstanding before the scene changes; without it AnswerAll would
    // have nothing to deliver and the test would pass without testing anything.
    ASSERT_EQ(Network.Pending.size(), 1u);
    HostInstance.LoadSceneNow("0_main", Platform::LoadSceneMode::Single);
    auto load = AppServices::ScenesManager::LoadEmptyDesignerScene();
    ASSERT_TRUE(RunUntil([] { return AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Designer); }));
    // A failed answer would normally show the window, so Shown staying at 0 means the scene is
    // considered when the answer arrives and not just when the probe starts.
    Network.AnswerAll(false);
    Run(1.0);
    EXPECT_EQ(Shown, 0);
}

class NetworkUtilityTest : public Testing::AppFixture, public ::testing::Test {
protected:
    // Answers are held back so that each test can look at the state between a probe and its
    // result.
    NetworkUtilityTest() { Network.AnswerAtOnce = false; }
    ManualNetwork Network;
};

TEST_F(NetworkUtilityTest, RaisesOnceWhenTheNetworkIsBackAndClearsTheFlag) {
    EXPECT_FALSE(AppServices::NetworkUtility::IsCheckingForConnection());
    AppServices::NetworkUtility::CheckingForConnection(true);
    AppServices::NetworkUtility* utility = AppServices::NetworkUtility::Instance();
    ASSERT_NE(utility, nullptr);
    int restored = 0;
    utility->OnConnectionRestored.Subscribe([&] { ++restored; });

    RunUntil([&] { return !Network.Pending.empty(); }, 5);
    ASSERT_EQ(Network.Pending.size(), 1u);
    Network.AnswerAll(false);
    // The result of the wait is not checked here; if no second probe came, the count of 2 below
    // would fail.
    RunUntil([&] { return !Network.Pending.empty(); }, 120);
    EXPECT_EQ(restored, 0);
    EXPECT_TRUE(AppServices::NetworkUtility::IsCheckingForConnection());
    EXPECT_EQ(Network.Probes, 2) << "probes are spaced, not one per frame";

    Network.AnswerAll(true);
    // The condition is never met, so this uses up the whole limit of 300 and gives a repeated
    // event or an extra probe time to appear.
    RunUntil([] { return false; }, 300);
    EXPECT_EQ(restored, 1);
    EXPECT_FALSE(AppServices::NetworkUtility::IsCheckingForConnection());
    EXPECT_EQ(Network.Probes, 2) << "no probing once the flag is cleared";
}

TEST_F(NetworkUtilityTest, AReachableAnswerAfterTheFlagWasClearedRaisesNothing) {
    AppServices::NetworkUtility::CheckingForConnection(true);
    int restored = 0;
    AppServices::NetworkUtility::Instance()->OnConnectionRestored.Subscribe([&] { ++restored; });
    RunUntil([&] { return !Network.Pending.empty(); }, 5);
    // The flag is cleared while the probe is still unanswered, so the success that follows belongs
    // to a check nobody is waiting for. It must neither raise the event nor lead to another probe.
    AppServices::NetworkUtility::CheckingForConnection(false);
    Network.AnswerAll(true);
    RunUntil([] { return false; }, 120);
    EXPECT_EQ(restored, 0);
    EXPECT_EQ(Network.Probes, 1);
}

}  // namespace
}  // namespace Kelvo3D::Shell
