/*
 * Runs the cloud core against a real PostgreSQL server, started afresh for each test and skipped
 * where its binaries are missing. The tests cover what depends on the database being a separate
 * server: two cores working on the same data and hearing each other's writes, a core that outlives
 * a database restart, and the kelvo-cloud program itself on such a database. Requests go through a
 * channel, embedded in the first two tests and over HTTP in the last.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>

#include "platform/host/Log.h"
#include "services/cloud/EmbeddedCloudChannel.h"
#include "services/cloud/PostgresCloudStore.h"
#include "tests/services/cloud/CloudServerProcess.h"
#include "tests/services/cloud/CloudTestSupport.h"
#include "tests/services/cloud/PostgresCluster.h"

namespace Kelvo3D::Cloud {
namespace {

using namespace Testing;
using Platform::CloudChange;
using Platform::CloudReply;

class PostgresCloudStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so no test meets the
        // null `cluster`.
        if (!PostgresCluster::Installed()) GTEST_SKIP() << "PostgreSQL's server binaries are not in " << PostgresCluster::BIN;
        cluster = std::make_unique<PostgresCluster>();
    }
    // Each call opens its own store on the one database but passes the same blob folder and mail
    // list, so two results behave like two servers of one service. The cluster must be running.
    std::shared_ptr<CloudCore> Instance() {
        return std::make_shared<CloudCore>(OpenPostgresCloudStore(cluster->Url()), blobs.Path(), CloudSettings{},
                                           std::make_unique<CapturingMailer>(mails));
    }

    // Declared first and so destroyed last of these members. Cores made in a test body are locals
    // and are released before the fixture stops the server.
    std::unique_ptr<PostgresCluster> cluster;
    Platform::OwnedTemporaryFolder blobs{"kelvo-pg-blobs"};
    std::shared_ptr<std::vector<AccountMail>> mails = std::make_shared<std::vector<AccountMail>>();
};

TEST_F(PostgresCloudStoreTest, TwoInstancesShareAccountsScenesAndEachOthersChanges) {
    auto a = Instance();
    auto b = Instance();
    auto ca = MakeEmbeddedCloudChannel(a);
    auto cb = MakeEmbeddedCloudChannel(b);
    const Session s = SessionOf(CallSync(*ca, Req("POST", "/v1/auth/signup", {}, R"({"email":"pg@example.org","password":"secret1","displayName":"P"})")));
    ASSERT_FALSE(s.Token.empty());
    EXPECT_EQ(CallSync(*cb, Req("GET", "/v1/auth/user", s.Token)).Status, 200) << "a session of A holds on B";
    // The same address in capitals, sent to the other instance, still collides with the account
    // made through A.
    EXPECT_EQ(CallSync(*cb, Req("POST", "/v1/auth/signup", {}, R"({"email":"PG@example.org","password":"secret1","displayName":"P"})")).Status, 409);

    ChangeLog log;
    cb->Subscribe("scenes/" + s.Uid, s.Token, [&](const CloudChange& c) { log.Add(c); });
    // The subscription delivers once by itself, before any write. Waiting for that first makes
    // At(0) the initial delivery and At(1) the write by A.
    ASSERT_TRUE(log.WaitFor(1));
    ASSERT_TRUE(CallSync(*ca, Req("PUT", "/v1/scenes/s-1", s.Token, R"({"name":"Über"})", "scene bytes")).Ok());
    ASSERT_TRUE(log.WaitFor(2)) << "B hears A's write through the database";
    EXPECT_THAT(log.At(1).Json, ::testing::HasSubstr(R"("name":"Über")"));
    EXPECT_EQ(CallSync(*cb, Req("GET", "/v1/files/users/" + s.Uid + "/scenes/s-1/scene.zip", s.Token)).Bytes, "scene bytes");
    // Keys sort by their bytes, as on SQLite.
    ASSERT_TRUE(CallSync(*ca, Req("PUT", "/v1/db/users/" + s.Uid + "/k", s.Token, R"({"value":{"b":1,"a-c":2,"a":{"x":3}}})")).Ok());
    // Sent as b, a-c, a and expected as a, a-c, b: a key sorts before a longer one that it begins,
    // and "a" comes before "b".
    EXPECT_EQ(CallSync(*cb, Req("GET", "/v1/db/users/" + s.Uid + "/k", s.Token)).Json, R"({"value":{"a":{"x":3},"a-c":2,"b":1}})");
}

TEST_F(PostgresCloudStoreTest, ADatabaseRestartedUnderARunningServiceIsServedAgainOnceBack) {
    Platform::CapturingLogSink log;
    auto core = Instance();
    auto channel = MakeEmbeddedCloudChannel(core);
    const Session s = SessionOf(CallSync(*channel, Req("POST", "/v1/auth/guest")));
    ASSERT_FALSE(s.Token.empty());
    cluster->Stop();
    EXPECT_EQ(core->Health().Status, 503);
    EXPECT_EQ(CallSync(*channel, Req("GET", "/v1/db/scenes/" + s.Uid, s.Token)).ErrorCode(), "unavailable");
    // The cluster comes back on the same port with the same data, so the core's URL and the
    // guest's session from before the stop still hold.
    cluster->Start();
    EXPECT_EQ(core->Health().Status, 200);
    EXPECT_EQ(CallSync(*channel, Req("PUT", "/v1/db/scenes/" + s.Uid + "/x", s.Token, R"({"value":1})")).Status, 200);

    // Change notifications come back too, once the listener has connected again.
    std::mutex m;
    std::condition_variable wake;
    int values = 0;
    channel->Subscribe("scenes/" + s.Uid + "/x", s.Token, [&](const CloudChange& c) {
        std::lock_guard lock(m);
        // Counts value changes alone, so a notice of another kind cannot end the loop below early.
        if (c.What == CloudChange::Kind::Value) ++values;
        wake.notify_all();
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::unique_lock lock(m);
    // The subscription may supply the first value itself, so the second has to come from a write.
    // PostgreSQL notifies only sessions that are listening at that moment, so the write is
    // repeated, with 2, 3 and so on after the 1 stored above, until one gets through or 20 s have
    // passed.
    for (int i = 2; values < 2 && std::chrono::steady_clock::now() < deadline; ++i) {
        // The callback takes `m` as well; holding it during the call could block the delivery that
        // the loop waits for.
        lock.unlock();
        CallSync(*channel, Req("PUT", "/v1/db/scenes/" + s.Uid + "/x", s.Token, "{\"value\":" + std::to_string(i) + "}"));
        lock.lock();
        wake.wait_for(lock, std::chrono::milliseconds(300), [&] { return values >= 2; });
    }
    EXPECT_GE(values, 2);
}

TEST_F(PostgresCloudStoreTest, KelvoCloudRunsOnPostgresql) {
    // The constructor returns once the server has printed its port, so Address() below already
    // names the port the system chose for 0.
    CloudServerProcess server({"--listen", "127.0.0.1:0", "--db", cluster->Url(), "--blobs", blobs.Path().string()});
    Platform::HttpCloudChannelOptions options;
    options.Address = server.Address();
    auto channel = Platform::MakeHttpCloudChannel(options);
    // Compares the whole text, so a new schema version or another field in the health reply has to
    // be entered here too.
    EXPECT_EQ(CallSync(*channel, Req("GET", "/health")).Json, R"({"status":"ok","schemaVersion":1})");
    const Session s = SessionOf(CallSync(*channel, Req("POST", "/v1/auth/guest")));
    EXPECT_TRUE(CallSync(*channel, Req("PUT", "/v1/scenes/s", s.Token, R"({"name":"n"})", "b")).Ok());
}

}  // namespace
}  // namespace Kelvo3D::Cloud
