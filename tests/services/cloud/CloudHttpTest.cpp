/*
 * Runs the cloud service as a real server process and talks to it over HTTP, which covers what the
 * in-process tests cannot: request parsing, upload limits, the event stream, TLS, and what happens
 * when the process is killed or stopped. A test starts a server on its temporary folder, connects
 * one or more channels to the server's address and compares replies and events. Data lives in the
 * folder, so a second start within a test finds what the first one saved. One test runs the server
 * class in its own process instead, to hit the moment between start and stop.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <thread>

#include "services/cloud/CloudHttpServer.h"
#include "services/cloud/SqliteCloudStore.h"
#include "tests/services/cloud/CloudServerProcess.h"
#include "tests/services/cloud/CloudTestSupport.h"

namespace Kelvo3D::Cloud {
namespace {

using namespace Testing;
using Platform::CloudChange;
using Platform::CloudReply;

class CloudHttpTest : public ::testing::Test {
protected:
    // Each call uses the same folder, which is what lets a test restart the service on its old
    // data. Extra arguments are put after the ones that select SQLite.
    std::unique_ptr<CloudServerProcess> Start(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = CloudServerProcess::OnSqliteIn(folder.Path());
        args.insert(args.end(), extra.begin(), extra.end());
        return std::make_unique<CloudServerProcess>(args);
    }
    // With no CA file the channel has no reason to accept a self-signed certificate, which the TLS
    // test uses for its refused client.
    static std::unique_ptr<Platform::CloudChannel> Connect(const std::string& address, std::string ca = {}) {
        Platform::HttpCloudChannelOptions options;
        options.Address = address;
        options.CaFile = std::move(ca);
        return Platform::MakeHttpCloudChannel(options);
    }
    static Session SignUp(Platform::CloudChannel& c, const std::string& email) {
        return SessionOf(CallSync(c, Req("POST", "/v1/auth/signup", {},
                                         R"({"email":")" + email + R"(","password":"secret1","displayName":"Ann"})")));
    }

    Platform::OwnedTemporaryFolder folder{"kelvo-cloud-http"};
};

TEST_F(CloudHttpTest, TheServiceAnswersHealthAccountsScenesAndItsAccessRulesOverHttp) {
    auto server = Start();
    auto channel = Connect(server->Address());
    const CloudReply health = CallSync(*channel, Req("GET", "/health"));
    EXPECT_EQ(health.Status, 200);
    EXPECT_EQ(health.Json, R"({"status":"ok","schemaVersion":1})");

    const Session ann = SignUp(*channel, "ann@example.org");
    const Session bob = SignUp(*channel, "bob@example.org");
    ASSERT_FALSE(ann.Token.empty());
    // Large enough that the body is unlikely to arrive in a single read, so the comparison below
    // also checks that the pieces are put together in order.
    const std::string scene(300000, 'z');
    const CloudReply saved = CallSync(*channel, Req("PUT", "/v1/scenes/s-1", ann.Token, R"({"name":"Shed"})", scene));
    ASSERT_EQ(saved.Status, 200) << saved.Json;
    const std::string file = "/v1/files/users/" + ann.Uid + "/scenes/s-1/scene.zip";
    EXPECT_EQ(CallSync(*channel, Req("GET", file, ann.Token)).Bytes, scene);
    EXPECT_EQ(Str(CallSync(*channel, Req("GET", "/v1/db/scenes/" + ann.Uid + "/s-1/name", ann.Token)).Json, "value"), "Shed");

    EXPECT_EQ(CallSync(*channel, Req("GET", file, bob.Token)).ErrorCode(), "permission-denied");
    EXPECT_EQ(CallSync(*channel, Req("GET", file, "forged")).ErrorCode(), "unauthenticated");
    // The paths begin in Bob's space and, once decoded, climb towards other data: the first would
    // become scenes/bob/../ann. The expected 400 means the path is refused for its form, before
    // the question of whose data it names.
    for (const std::string& trick : {"/v1/db/scenes/" + bob.Uid + "%2F..%2F" + ann.Uid, "/v1/db/scenes/" + bob.Uid + "/..%2F..%2Fscenes",
                                    "/v1/db/scenes/" + bob.Uid + "/a%00b", "/v1/files/users/" + bob.Uid + "/%2e%2e/" + ann.Uid})
        EXPECT_EQ(CallSync(*channel, Req("GET", trick, bob.Token)).Status, 400) << trick;
}

TEST_F(CloudHttpTest, HugeUploadsAreRefusedAndTheServiceStaysUp) {
    auto server = Start({"--max-file-mib", "1"});
    auto channel = Connect(server->Address());
    const Session s = SignUp(*channel, "big@example.org");
    const std::string path = "/v1/files/users/" + s.Uid + "/big.bin";
    // 1536 << 10 is 1.5 MiB, half a MiB over the limit given to the server. The next upload is 8
    // MiB, far past it, and for that one just the status is checked.
    EXPECT_EQ(CallSync(*channel, Req("PUT", path, s.Token, {}, std::string(1536 << 10, 'a'))).ErrorCode(), "too-large");
    EXPECT_EQ(CallSync(*channel, Req("PUT", path, s.Token, {}, std::string(8 << 20, 'a'))).Status, 413);
    EXPECT_EQ(CallSync(*channel, Req("GET", path, s.Token)).Status, 404);
    // The refused bodies must not take the server down or leave it unable to answer.
    EXPECT_EQ(CallSync(*channel, Req("GET", "/health")).Status, 200);
}

TEST_F(CloudHttpTest, AChangeReachesASecondClientOverTheEventStream) {
    auto server = Start();
    auto writer = Connect(server->Address());
    auto watcher = Connect(server->Address());
    const Session s = SignUp(*writer, "watch@example.org");
    ChangeLog log;
    const auto id = watcher->Subscribe("scenes/" + s.Uid, s.Token, [&](const CloudChange& c) { log.Add(c); });
    // Waits for the opening event, so that the save below arrives as a change of its own and not
    // as part of the starting value.
    ASSERT_TRUE(log.WaitFor(1));
    EXPECT_EQ(log.At(0).What, CloudChange::Kind::Deleted);
    // Saves through the scene route and not the database route: the entry it writes must wake
    // subscribers of the index just the same.
    ASSERT_TRUE(CallSync(*writer, Req("PUT", "/v1/scenes/s-9", s.Token, R"({"name":"Nine"})", "bytes")).Ok());
    ASSERT_TRUE(log.WaitFor(2));
    EXPECT_EQ(log.At(1).What, CloudChange::Kind::Value);
    EXPECT_THAT(log.At(1).Json, ::testing::HasSubstr(R"("name":"Nine")"));
    watcher->Unsubscribe(id);

    // Another user's path is refused on the stream too.
    const Session other = SignUp(*writer, "other@example.org");
    ChangeLog refused;
    watcher->Subscribe("scenes/" + s.Uid, other.Token, [&](const CloudChange& c) { refused.Add(c); });
    ASSERT_TRUE(refused.WaitFor(1));
    EXPECT_EQ(refused.At(0).What, CloudChange::Kind::Ended);
}

// Saves run flat out while the server is killed: afterwards the entry and the file are of the
// same save, whichever one it was.
TEST_F(CloudHttpTest, AServerKilledDuringSavesLeavesAnEntryWithItsOwnFile) {
    auto server = Start();
    // Kept across all rounds: the session is stored in the database, so the token must still be
    // valid after each kill and restart.
    Session s;
    {
        auto channel = Connect(server->Address());
        s = SignUp(*channel, "kill@example.org");
    }
    // The content follows from the name alone, so the file that belongs to an entry can be worked
    // out again after the crash. "base" gives "base;" repeated 209716 times, 1048580 bytes, the
    // first length that reaches 1 MiB.
    auto contentOf = [](const std::string& name) {
        std::string bytes;
        while (bytes.size() < (1 << 20)) bytes += name + ";";
        return bytes;
    };
    for (int round = 0; round < 3; ++round) {
        auto channel = Connect(server->Address());
        // Makes sure a complete save exists before the kill, so there is an entry and a file to
        // compare even if none of the saves below gets through.
        ASSERT_TRUE(CallSync(*channel, Req("PUT", "/v1/scenes/s-1", s.Token, R"({"name":"base"})", contentOf("base"))).Ok());
        std::atomic<bool> stop{false};
        std::thread saver([&] {
            for (int i = 0; !stop; ++i) {
                const std::string name = "r" + std::to_string(round) + "-" + std::to_string(i);
                // The reply is ignored on purpose: calls made once the server is dead are bound to
                // fail.
                CallSync(*channel, Req("PUT", "/v1/scenes/s-1", s.Token, R"({"name":")" + name + "\"}", contentOf(name)));
            }
        });
        // 150, 220 and 290 ms, so the kill falls at a different point of the saves in each round.
        std::this_thread::sleep_for(std::chrono::milliseconds(150 + 70 * round));
        // Killed before the saver is told to stop. The other way round, the last save could finish
        // first and nothing would be interrupted.
        server->Kill();
        stop = true;
        // The thread uses the channel and the stop flag by reference, so it has to end before the
        // channel is released.
        saver.join();
        channel.reset();
        server = Start();
        auto after = Connect(server->Address());
        const std::string name = Str(CallSync(*after, Req("GET", "/v1/db/scenes/" + s.Uid + "/s-1/name", s.Token)).Json, "value");
        ASSERT_FALSE(name.empty());
        const CloudReply file = CallSync(*after, Req("GET", "/v1/files/users/" + s.Uid + "/scenes/s-1/scene.zip", s.Token));
        ASSERT_EQ(file.Status, 200) << "round " << round;
        // A plain truth check, because EXPECT_EQ would print both texts of about 1 MiB on a
        // mismatch.
        EXPECT_TRUE(file.Bytes == contentOf(name)) << "round " << round << ": the entry says " << name;
    }
}

// A stop must not wait for clients that keep their connection open between requests (30 s by
// default), and what was saved before it is there after a restart.
TEST_F(CloudHttpTest, AStoppedServerEndsWithoutWaitingForIdleConnectionsAndKeepsItsData) {
    auto server = Start();
    // This channel stays open while the server is told to stop; it is the idle client the test is
    // about.
    auto channel = Connect(server->Address());
    const Session s = SignUp(*channel, "stop@example.org");
    ASSERT_TRUE(CallSync(*channel, Req("PUT", "/v1/db/users/" + s.Uid + "/note", s.Token, R"({"value":"kept"})")).Ok());
    // Expects exit code 0, so a server that ends by crashing fails here as well as one that does
    // not end.
    EXPECT_EQ(server->Terminate(std::chrono::seconds(10)), std::optional<int>(0))
        << "still running 10 s after SIGTERM with one idle client";
    channel.reset();
    server = Start();
    auto after = Connect(server->Address());
    EXPECT_EQ(Str(CallSync(*after, Req("GET", "/v1/db/users/" + s.Uid + "/note", s.Token)).Json, "value"), "kept");
}

// A server stopped at once after it was started (a device closed right after it opened): Run
// ends whether the stop came before, during or after the start of its accept loop.
TEST_F(CloudHttpTest, AServerStoppedAsItStartsStillEnds) {
    auto core = std::make_shared<CloudCore>(OpenSqliteCloudStore(folder.Path() / "cloud.db"), folder.Path() / "blobs",
                                            CloudSettings{}, nullptr);
    CloudHttpOptions options;
    options.PagesOnly = true;
    options.Threads = 1;
    // The remainder picks the timing: 0 stops before Run and again after, 2 waits 2 ms so that Run
    // has probably begun, and 1 and 3 stop right after the launch. Forty rounds give each of these
    // several chances to hit the gap.
    for (int round = 0; round < 40; ++round) {
        auto server = std::make_unique<CloudHttpServer>(core, options);
        if (round % 4 == 0) server->Stop();  // before Run
        // The future of std::async waits for its task when it is destroyed. It is declared after
        // the server and so goes first, which means Run has returned before the server is deleted.
        auto served = std::async(std::launch::async, [&] { return server->Run(); });
        if (round % 4 == 2) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        server->Stop();
        if (served.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Left running, it would hang the test binary at its end.
            ADD_FAILURE() << "Run still waits for connections after Stop (round " << round << ")";
            std::quick_exit(1);
        }
    }
}

TEST_F(CloudHttpTest, TlsIsServedWithACertificateAndAnUntrustedOneIsRefused) {
    const auto cert = folder.Path() / "cert.pem", key = folder.Path() / "key.pem";
    // Makes a self-signed certificate for the loopback address. The address is also given as a
    // subjectAltName, where clients look for it, and -nodes leaves the key unencrypted so that the
    // server needs no passphrase. The openssl tool has to be on the path.
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
                                "-addext subjectAltName=IP:127.0.0.1 -keyout " + key.string() + " -out " + cert.string() +
                                " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto server = Start({"--cert", cert.string(), "--key", key.string()});
    // The certificate signs itself, so the same file serves as the CA for the client that should
    // trust it.
    auto trusted = Connect(server->Address("https"), cert.string());
    EXPECT_EQ(CallSync(*trusted, Req("GET", "/health")).Status, 200);
    auto untrusted = Connect(server->Address("https"));
    const CloudReply refused = CallSync(*untrusted, Req("GET", "/health"));
    // Status 0 means there was no HTTP reply at all: the client broke off during the handshake.
    EXPECT_EQ(refused.Status, 0);
    EXPECT_EQ(refused.ErrorCode(), "unreachable");
    // Plain HTTP sent to the TLS port must not get a normal answer.
    auto plain = Connect(server->Address("http"));
    EXPECT_FALSE(CallSync(*plain, Req("GET", "/health")).Ok());
}

}  // namespace
}  // namespace Kelvo3D::Cloud
