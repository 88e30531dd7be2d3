/*
 * Drives CloudCore in process through the embedded channel, against a real SQLite database and
 * blob folder in a temporary directory. The fixture opens a fresh service before each test, with a
 * clock that moves when told to and a mailer that keeps the mails, so expiry and mailed links can
 * be tested without waiting or sending. Requests go in as method, path, token, JSON and bytes, and
 * the tests judge the reply, the subscription events, the files left in the blob folder or rows
 * read over a second database connection. A store wrapper between the core and SQLite can make a
 * write fail on demand. Tests that need other settings or another mailer release the channel and
 * rebuild the core on the same files.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <condition_variable>
#include <filesystem>

#include "platform/host/Log.h"
#include "services/cloud/EmbeddedCloudChannel.h"
#include "tests/services/cloud/CloudTestSupport.h"

namespace Kelvo3D::Cloud {
namespace {

using namespace Testing;
using Platform::CloudChange;
using Platform::CloudReply;
using ::testing::HasSubstr;

// A store that can be told to fail its next write, as a database that goes away mid-save.
class FlakyStore final : public CloudStore {
public:
    explicit FlakyStore(std::unique_ptr<CloudStore> inner) : _inner(std::move(inner)) {}
    // Atomic, so the test thread can flip it whichever thread runs the write. Reads ignore it,
    // which lets a test look at the old data even while writes fail.
    std::atomic<bool> FailWrites{false};
    void Read(const std::function<void(CloudTx&)>& work) override { _inner->Read(work); }
    // Both kinds of write go through the same wrapper, so a test need not know which of them the
    // core picks for a request.
    void Write(const std::function<void(CloudTx&)>& work) override { _inner->Write(Failing(work)); }
    void WriteDurably(const std::function<void(CloudTx&)>& work) override { _inner->WriteDurably(Failing(work)); }
    int SchemaVersion() override { return _inner->SchemaVersion(); }
    void OnChange(std::function<void(const std::string&)> changed) override { _inner->OnChange(std::move(changed)); }

private:
    // The wrapper holds a reference to the caller's function, not a copy. It may be used only
    // while the Write or WriteDurably call that made it is still running.
    std::function<void(CloudTx&)> Failing(const std::function<void(CloudTx&)>& work) {
        return [this, &work](CloudTx& tx) {
            work(tx);
            // Thrown after the work has issued its statements and while the inner store is still
            // inside its write, so the store has changes to take back. Throwing before the work
            // would test only a write that never began.
            if (FailWrites) throw CloudStoreUnavailable("test: the database went away");
        };
    }
    std::unique_ptr<CloudStore> _inner;
};

// Gives each test its own folder, clock, mail list and service. The files belong to the folder and
// not to the core, so a test can rebuild the core and find the accounts and sessions it made
// before.
class CloudCoreTest : public ::testing::Test {
protected:
    void SetUp() override { Open(); }

    // Can be called again within a test to change the settings. The old channel and core go first,
    // so the old service has let go of its store before the same database file is opened again.
    // The settings are taken by value because the admin key is written into them here.
    void Open(CloudSettings settings = {}) {
        channel.reset();
        core.reset();
        settings.AdminKey = "test-admin-key";
        auto flaky = std::make_unique<FlakyStore>(OpenSqliteCloudStore(folder.Path() / "cloud.db"));
        // The plain pointer has to be taken before the move below, which leaves the unique_ptr
        // empty.
        store = flaky.get();
        core = std::make_shared<CloudCore>(std::move(flaky), folder.Path() / "blobs", settings,
                                           std::make_unique<CapturingMailer>(mails), clock.Function());
        channel = MakeEmbeddedCloudChannel(core);
    }

    // Takes the parts of a request in the order Req expects them and returns the finished reply.
    // Leaving out the token makes a request without a session; for the messaging send route the
    // same argument carries the admin key.
    CloudReply Call(std::string method, std::string path, std::string token = {}, std::string json = {},
                    std::string bytes = {}) {
        return CallSync(*channel, Req(std::move(method), std::move(path), std::move(token), std::move(json), std::move(bytes)));
    }

    // The email and password are pasted into the JSON as they are, so they must not hold quotes or
    // backslashes. The default password has seven characters, enough for the sign-up rule.
    Session SignUp(const std::string& email, const std::string& password = "secret1") {
        return SessionOf(Call("POST", "/v1/auth/signup", {},
                              R"({"email":")" + email + R"(","password":")" + password + R"(","displayName":"Ann"})"));
    }

    // Lists the blob folder itself without descending into subfolders. The tests compare the count
    // with the files that should be alive, which shows leftovers of replaced, refused or deleted
    // uploads that no request could reveal.
    std::vector<std::string> BlobFiles() {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder.Path() / "blobs"))
            names.push_back(e.path().filename().string());
        return names;
    }

    // Declared first and so destroyed last: the channel and the core below are gone before the
    // folder and the database in it are removed.
    Platform::OwnedTemporaryFolder folder{"kelvo-cloud-test"};
    TestClock clock;
    // Shared with the mailer inside the core, so the mails stay readable after the core is
    // replaced, and the list goes on growing across a reopening.
    std::shared_ptr<std::vector<AccountMail>> mails = std::make_shared<std::vector<AccountMail>>();
    // Not owned: it points into the store that belongs to the core Open made. It dangles once that
    // core is released, so a test that replaces the core by hand must not use it afterwards.
    FlakyStore* store = nullptr;
    std::shared_ptr<CloudCore> core;
    std::unique_ptr<Platform::CloudChannel> channel;
};

// The address is given in mixed case and must come back in lower case, both in the user record and
// as the recipient of the mail.
TEST_F(CloudCoreTest, SignUpGivesAnUnverifiedUserAndAVerificationMailWhoseLinkVerifiesOnce) {
    const Session s = SignUp("Ann@Example.org");
    ASSERT_FALSE(s.Token.empty());
    EXPECT_EQ(s.Token.size(), 64u);
    auto user = Parse(Call("GET", "/v1/auth/user", s.Token).Json);
    EXPECT_FALSE(user["user"]["emailVerified"].GetBool());
    EXPECT_FALSE(user["user"]["isAnonymous"].GetBool());
    EXPECT_STREQ(user["user"]["email"].GetString(), "ann@example.org");
    EXPECT_STREQ(user["user"]["providers"][0].GetString(), "password");

    // An assertion rather than an expectation, because the next lines index into the list.
    ASSERT_EQ(mails->size(), 1u);
    EXPECT_EQ((*mails)[0].To, "ann@example.org");
    const std::string link = TokenOf((*mails)[0]);
    ASSERT_EQ(link.size(), 64u);
    const std::string confirm = R"({"token":")" + link + R"("})";
    EXPECT_EQ(Call("POST", "/v1/auth/verify-email/confirm", {}, confirm).Status, 200);
    // The session from before the confirmation sees the new state, so the flag is read from the
    // account and not fixed at sign-up.
    EXPECT_TRUE(Parse(Call("GET", "/v1/auth/user", s.Token).Json)["user"]["emailVerified"].GetBool());
    // The same token a second time is refused: confirming has used it up.
    EXPECT_EQ(Call("POST", "/v1/auth/verify-email/confirm", {}, confirm).ErrorCode(), "invalid-token");

    const CloudReply again = Call("POST", "/v1/auth/signup", {}, R"({"email":"ann@example.org","password":"other12","displayName":"B"})");
    EXPECT_EQ(again.Status, 409);
    EXPECT_EQ(again.ErrorMessage(), "The email address is already in use by another account.");
}

// Reads the tables behind the service's back, over a second connection to the same file, because
// no reply would show how a secret is stored.
TEST_F(CloudCoreTest, TokensAndPasswordsAreStoredOnlyAsHashes) {
    const Session s = SignUp("hash@example.org", "plain-password");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder.Path() / "cloud.db").c_str(), &db), SQLITE_OK);
    std::string all;
    // The three places where something derived from a secret is kept: passwords, session tokens
    // and the tokens sent by mail. Their rows are joined into one text so that each secret is
    // searched for in all of them.
    for (const char* sql : {"SELECT password_hash FROM users", "SELECT token_hash FROM sessions", "SELECT token_hash FROM mail_tokens"}) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) all += reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) + std::string("\n");
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    // This is the standard encoded form of an Argon2id hash: 19456 KiB of memory, two passes, one
    // lane. Changing the cost settings of the hash means changing this text too.
    EXPECT_THAT(all, HasSubstr("$argon2id$v=19$m=19456,t=2,p=1$"));
    EXPECT_THAT(all, ::testing::Not(HasSubstr("plain-password")));
    EXPECT_THAT(all, ::testing::Not(HasSubstr(s.Token)));
    EXPECT_THAT(all, ::testing::Not(HasSubstr(TokenOf(mails->at(0)))));
}

// Sign-in must not tell whether an address has an account, so status and body are compared as a
// whole. The second half checks that guessing at one account is slowed down and that the lock ends
// by itself.
TEST_F(CloudCoreTest, UnknownUserAndWrongPasswordAnswerAlikeAndRepeatedFailuresAreThrottled) {
    // Set up before the first request, so the log check at the end covers the sign-up, the
    // failures and the successful sign-in.
    Platform::CapturingLogSink log;
    SignUp("bob@example.org", "right-pass");
    const CloudReply wrong = Call("POST", "/v1/auth/signin", {}, R"({"email":"bob@example.org","password":"wrong-pass"})");
    const CloudReply unknown = Call("POST", "/v1/auth/signin", {}, R"({"email":"nobody@example.org","password":"wrong-pass"})");
    EXPECT_EQ(wrong.Status, 401);
    EXPECT_EQ(wrong.Status, unknown.Status);
    EXPECT_EQ(wrong.Json, unknown.Json);

    // One failure above and four here make five for the same account. The capitals matter: if
    // "BOB" were counted apart from "bob", the account would stand at one failure and the right
    // password below would be accepted.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Call("POST", "/v1/auth/signin", {}, R"({"email":"BOB@example.org","password":"nope-nope"})").Status, 401);
    // Five failures: now even the right password waits for the window.
    const CloudReply locked = Call("POST", "/v1/auth/signin", {}, R"({"email":"bob@example.org","password":"right-pass"})");
    EXPECT_EQ(locked.Status, 429);
    EXPECT_EQ(locked.ErrorCode(), "too-many-attempts");
    // The client is told how long to wait, and a zero would invite it to try again at once.
    EXPECT_GT(Parse(locked.Json)["retryAfter"].GetInt64(), 0);
    // One second past a window of fifteen minutes, 901 seconds in all. The test clock jumps there,
    // so nothing sleeps.
    clock.Advance(15 * 60 + 1);
    EXPECT_EQ(Call("POST", "/v1/auth/signin", {}, R"({"email":"bob@example.org","password":"right-pass"})").Status, 200);
    for (const auto& line : log.Lines()) EXPECT_THAT(line, ::testing::Not(HasSubstr("right-pass")));
}

// Goes through the ways a token can fail to give access. The error code tells the cases apart: a
// valid session on another user's data is "permission-denied", while a token that stands for no
// live session is "unauthenticated".
TEST_F(CloudCoreTest, ExpiredForgedRevokedAndOtherUsersTokensAreRefused) {
    const Session ann = SignUp("ann@example.org");
    const Session bob = SignUp("bob@example.org");
    const std::string annIndex = "/v1/db/scenes/" + ann.Uid;
    // Puts something into Ann's space first, so that the refusals below concern data that exists.
    EXPECT_EQ(Call("PUT", annIndex + "/s1", ann.Token, R"({"value":{"id":"s1"}})").Status, 200);

    EXPECT_EQ(Call("GET", annIndex, bob.Token).ErrorCode(), "permission-denied");
    EXPECT_EQ(Call("PUT", annIndex + "/s2", bob.Token, R"({"value":1})").Status, 403);
    EXPECT_EQ(Call("GET", "/v1/files/users/" + ann.Uid + "/avatar.jpg", bob.Token).Status, 403);
    std::string forged = ann.Token;
    // Changes one character and keeps the length, so the token still looks right and can be
    // refused only because no session matches it. The choice between 'a' and 'b' makes sure the
    // character really changes.
    forged[0] = forged[0] == 'a' ? 'b' : 'a';
    EXPECT_EQ(Call("GET", annIndex, forged).ErrorCode(), "unauthenticated");
    EXPECT_EQ(Call("GET", annIndex, "").ErrorCode(), "unauthenticated");

    EXPECT_EQ(Call("POST", "/v1/auth/signout", bob.Token).Status, 200);
    EXPECT_EQ(Call("GET", "/v1/auth/user", bob.Token).Status, 401);

    // One second past thirty days. Ann never signed out, so it is age alone that ends her session
    // here.
    clock.Advance(30 * 24 * 3600 + 1);
    EXPECT_EQ(Call("GET", annIndex, ann.Token).ErrorCode(), "unauthenticated");
}

// Each trick starts in the user's own space, so a refusal comes from the form of the path and not
// from the access rules, which would answer "permission-denied" instead.
TEST_F(CloudCoreTest, PathTricksAreRefusedBeforeAnythingIsStored) {
    const Session s = SignUp("p@example.org");
    const std::string own = "scenes/" + s.Uid;
    // Covers a parent step written plainly and percent-encoded, encoded slashes that would split
    // one key into several, an empty key, control characters and a key of 600 characters. The NUL
    // case gives its length of 4 explicitly; without it the literal would end at "/a", which is a
    // legal path.
    const std::string tricks[] = {own + "/../x", own + "/%2E%2E/x", own + "%2F..%2Fother", own + "//x",
                                  own + std::string("/a\0b", 4), own + "/a\rb", "scenes/" + s.Uid + "/" + std::string(600, 'a')};
    for (const auto& t : tricks) {
        EXPECT_EQ(Call("PUT", "/v1/db/" + t, s.Token, R"({"value":1})").ErrorCode(), "bad-path") << t;
        // The trick is placed below the user's own file folder, so database paths and file paths
        // are held to the same rules.
        EXPECT_EQ(Call("PUT", "/v1/files/users/" + s.Uid + "/" + t, s.Token, {}, "x").ErrorCode(), "bad-path") << t;
    }
    // Here the scene id itself is the parent step. An id taken as it stands would lead out of the
    // folder of scenes.
    EXPECT_EQ(Call("PUT", "/v1/scenes/..", s.Token, R"({"name":"n"})", "x").ErrorCode(), "bad-path");
    // A key inside a written object goes by the same rules.
    EXPECT_EQ(Call("PUT", "/v1/db/" + own + "/s", s.Token, R"({"value":{"a/b":1}})").Status, 400);
    // A ".." used as a key in the body would create a child that no request path could name, since
    // the same key is refused in a path.
    EXPECT_EQ(Call("PUT", "/v1/db/" + own + "/s", s.Token, R"({"value":{"..":1}})").Status, 400);
    // Null for the whole index shows that none of the refused writes left a part behind.
    EXPECT_EQ(Parse(Call("GET", "/v1/db/" + own, s.Token).Json)["value"].IsNull(), true);
}

TEST_F(CloudCoreTest, HugeAndDeepBodiesAreRefused) {
    const Session s = SignUp("big@example.org");
    const std::string path = "/v1/db/users/" + s.Uid + "/x";
    // The text alone is 2 MiB, 2 << 20 bytes, and is refused for its size with 413. The bodies
    // that follow are small and fail as bad input with 400.
    EXPECT_EQ(Call("PUT", path, s.Token, R"({"value":")" + std::string(2 << 20, 'a') + "\"}").Status, 413);
    // Forty arrays inside one another: well-formed JSON, refused for its depth. A limit on nesting
    // keeps a short body from driving a recursive reader deep into the stack.
    EXPECT_EQ(Call("PUT", path, s.Token, R"({"value":)" + std::string(40, '[') + std::string(40, ']') + "}").Status, 400);
    EXPECT_EQ(Call("PUT", path, s.Token, R"({"value":1} trailing)").Status, 400);
    // The bytes C0 AF are an overlong UTF-8 form of '/', which is not valid UTF-8. The string is
    // an ordinary literal because a raw one would keep the backslashes and send plain ASCII.
    EXPECT_EQ(Call("PUT", path, s.Token, "{\"value\":\"\xC0\xAF\"}").Status, 400);
}

// The children are written as b, a-c, a and must come back as a, a-c, b. The key "a-c" is chosen
// with care: '-' sorts before '/', so in a plain ordering of full paths "a-c/id" would come before
// "a/id", yet the answer must list "a" first.
TEST_F(CloudCoreTest, TheDatabaseStoresATreeAndListsChildrenInKeyOrder) {
    const Session s = SignUp("db@example.org");
    const std::string index = "/v1/db/scenes/" + s.Uid;
    // A path that was never written answers null with the usual envelope, not an error. A deleted
    // path at the end of the test looks the same.
    EXPECT_EQ(Call("GET", index, s.Token).Json, R"({"value":null})");
    ASSERT_EQ(Call("PUT", index + "/b", s.Token, R"({"value":{"id":"b","name":"Bee"}})").Status, 200);
    ASSERT_EQ(Call("PUT", index + "/a-c", s.Token, R"({"value":{"id":"a-c","name":"Dash"}})").Status, 200);
    ASSERT_EQ(Call("PUT", index + "/a", s.Token, R"({"value":{"id":"a","n":[1,2],"ok":true}})").Status, 200);
    EXPECT_EQ(Call("GET", index, s.Token).Json,
              R"({"value":{"a":{"id":"a","n":[1,2],"ok":true},"a-c":{"id":"a-c","name":"Dash"},"b":{"id":"b","name":"Bee"}}})");
    // A write replaces the whole subtree; a scalar over an object and back.
    ASSERT_EQ(Call("PUT", index + "/b", s.Token, R"({"value":{"name":"B2"}})").Status, 200);
    // The id written earlier is gone: a write replaces and does not merge.
    EXPECT_EQ(Call("GET", index + "/b", s.Token).Json, R"({"value":{"name":"B2"}})");
    ASSERT_EQ(Call("PUT", index + "/b", s.Token, R"({"value":5})").Status, 200);
    // Writing below a scalar turns it into an object. The 5 must vanish, since a node cannot hold
    // a value and children at once.
    ASSERT_EQ(Call("PUT", index + "/b/deeper", s.Token, R"({"value":"x"})").Status, 200);
    EXPECT_EQ(Call("GET", index + "/b", s.Token).Json, R"({"value":{"deeper":"x"}})");
    ASSERT_EQ(Call("DELETE", index + "/a", s.Token).Status, 200);
    EXPECT_EQ(Call("GET", index + "/a", s.Token).Json, R"({"value":null})");
}

// Each event carries the state at the subscribed path, not just the part that was written, so a
// client can replace what it shows without merging.
TEST_F(CloudCoreTest, SubscribersSeeTheCurrentValueThenEveryChangeBelowTheirPathUntilTheyLeave) {
    const Session s = SignUp("sub@example.org");
    const std::string index = "scenes/" + s.Uid;
    ChangeLog log;
    const auto id = channel->Subscribe(index, s.Token, [&](const CloudChange& c) { log.Add(c); });
    // The first event has to arrive before anything is written. Otherwise the starting value might
    // already contain the write, and the counts below would be off by one.
    ASSERT_TRUE(log.WaitFor(1));
    // An empty path has no value to send, so the opening event is of the kind Deleted.
    EXPECT_EQ(log.At(0).What, CloudChange::Kind::Deleted);
    ASSERT_EQ(Call("PUT", "/v1/db/" + index + "/s1", s.Token, R"({"value":{"name":"One"}})").Status, 200);
    ASSERT_TRUE(log.WaitFor(2));
    EXPECT_EQ(log.At(1).What, CloudChange::Kind::Value);
    // The write went to "s1" below the subscribed path; the event holds the parent with "s1" as a
    // key in it.
    EXPECT_EQ(log.At(1).Json, R"({"s1":{"name":"One"}})");
    ASSERT_EQ(Call("DELETE", "/v1/db/" + index, s.Token).Status, 200);
    ASSERT_TRUE(log.WaitFor(3));
    EXPECT_EQ(log.At(2).What, CloudChange::Kind::Deleted);
    // Unrelated paths do not wake it.
    ASSERT_EQ(Call("PUT", "/v1/db/users/" + s.Uid + "/x", s.Token, R"({"value":1})").Status, 200);
    channel->Unsubscribe(id);
    ASSERT_EQ(Call("PUT", "/v1/db/" + index + "/s2", s.Token, R"({"value":1})").Status, 200);
    // Changes is read directly here, so the log's own mutex has to be held against a callback that
    // is adding to it.
    std::lock_guard lock(log.Mutex);
    // Three events: the opening one, the write of "s1" and the delete. The write to the users path
    // and the one after Unsubscribe must not appear.
    EXPECT_EQ(log.Changes.size(), 3u);
}

// A subscription that is refused reports it through its callback as an Ended event, with the error
// in its JSON. A subscription that was accepted ends the same way when its session does, so a
// client handles both in one place.
TEST_F(CloudCoreTest, ASubscriptionOutsideTheUsersSpaceEndsAtOnceAndSignOutEndsTheOthers) {
    const Session ann = SignUp("ann@example.org");
    const Session bob = SignUp("bob@example.org");
    ChangeLog refused, mine;
    channel->Subscribe("scenes/" + ann.Uid, bob.Token, [&](const CloudChange& c) { refused.Add(c); });
    ASSERT_TRUE(refused.WaitFor(1));
    EXPECT_EQ(refused.At(0).What, CloudChange::Kind::Ended);
    EXPECT_THAT(refused.At(0).Json, HasSubstr("permission-denied"));
    channel->Subscribe("scenes/" + bob.Uid, bob.Token, [&](const CloudChange& c) { mine.Add(c); });
    ASSERT_TRUE(mine.WaitFor(1));
    ASSERT_EQ(Call("POST", "/v1/auth/signout", bob.Token).Status, 200);
    // The second event comes from the sign-out alone; nothing was written to the path in between.
    ASSERT_TRUE(mine.WaitFor(2));
    EXPECT_EQ(mine.At(1).What, CloudChange::Kind::Ended);
}

// The limits are made small so that a few hundred bytes reach them: 1000 for one file and 1500 for
// all files of a user.
TEST_F(CloudCoreTest, FilesAreStoredWithinTheSizeLimitAndTheQuota) {
    CloudSettings settings;
    settings.MaxFileBytes = 1000;
    settings.QuotaBytes = 1500;
    // SetUp has already opened the service with default settings; this replaces it before the
    // account is made.
    Open(settings);
    const Session s = SignUp("files@example.org");
    const std::string avatar = "/v1/files/users/" + s.Uid + "/avatar.jpg";
    const std::string other = "/v1/files/users/" + s.Uid + "/other.bin";
    EXPECT_EQ(Call("GET", avatar, s.Token).Status, 404);
    ASSERT_EQ(Call("PUT", avatar, s.Token, {}, std::string(800, 'a')).Json, R"({"size":800})");
    EXPECT_EQ(Call("GET", avatar, s.Token).Bytes, std::string(800, 'a'));
    // One byte over the limit for a single file. The limit itself is allowed, as the 1000 bytes
    // stored further down show.
    EXPECT_EQ(Call("PUT", other, s.Token, {}, std::string(1001, 'b')).ErrorCode(), "too-large");
    // 800 + 900 is past the quota: refused, and nothing of it stays.
    EXPECT_EQ(Call("PUT", other, s.Token, {}, std::string(900, 'b')).ErrorCode(), "quota-exceeded");
    EXPECT_EQ(Call("GET", other, s.Token).Status, 404);
    // Replacing a file counts its new size only.
    EXPECT_EQ(Call("PUT", avatar, s.Token, {}, std::string(1000, 'c')).Status, 200);
    EXPECT_EQ(Call("GET", avatar, s.Token).Bytes, std::string(1000, 'c'));
    // One blob for one live file: the replaced version and the upload refused by the quota have
    // left nothing on disk.
    EXPECT_EQ(BlobFiles().size(), 1u);
    EXPECT_EQ(Call("DELETE", avatar, s.Token).Status, 200);
    EXPECT_EQ(Call("DELETE", avatar, s.Token).Status, 404);
    EXPECT_TRUE(BlobFiles().empty());
}

// A scene is an index entry in the database and a file in the blob folder. A database rollback
// cannot undo the file, so the test looks at entry, file content and number of blobs after a
// failed save and again after a good one.
TEST_F(CloudCoreTest, ASceneSaveSwitchesEntryAndFileTogetherAndAFailedOneLeavesTheOldScene) {
    const Session s = SignUp("scene@example.org");
    const std::string route = "/v1/scenes/s-1";
    const std::string file = "/v1/files/users/" + s.Uid + "/scenes/s-1/scene.zip";
    const CloudReply first = Call("PUT", route, s.Token, R"({"name":"First"})", "scene v1");
    ASSERT_EQ(first.Status, 200) << first.Json;
    // The save reply lists id, name and date, while the database route below returns the same
    // entry in key order, with the date first. The time comes from the test clock, which has not
    // moved.
    EXPECT_EQ(first.Json, R"({"entry":{"id":"s-1","name":"First","dateChanged":"01/15/2027 08:00:00"}})");
    EXPECT_EQ(Call("GET", "/v1/db/scenes/" + s.Uid + "/s-1", s.Token).Json,
              R"({"value":{"dateChanged":"01/15/2027 08:00:00","id":"s-1","name":"First"}})");

    // The statements of the save still run, and then the write throws. The core answers 503
    // instead of letting the exception out.
    store->FailWrites = true;
    EXPECT_EQ(Call("PUT", route, s.Token, R"({"name":"Second"})", "scene v2").Status, 503);
    store->FailWrites = false;
    EXPECT_EQ(Call("GET", "/v1/db/scenes/" + s.Uid + "/s-1/name", s.Token).Json, R"({"value":"First"})");
    EXPECT_EQ(Call("GET", file, s.Token).Bytes, "scene v1");
    EXPECT_EQ(BlobFiles().size(), 1u) << "the failed save's file is removed";

    ASSERT_EQ(Call("PUT", route, s.Token, R"({"name":"Second"})", "scene v2").Status, 200);
    EXPECT_EQ(Call("GET", file, s.Token).Bytes, "scene v2");
    EXPECT_EQ(BlobFiles().size(), 1u) << "the replaced version is removed";

    // Stored through the plain file route but inside the scene's folder, so that the delete below
    // has a file to remove which the scene save did not create.
    ASSERT_EQ(Call("PUT", "/v1/files/users/" + s.Uid + "/scenes/s-1/preview.jpg", s.Token, {}, "jpeg").Status, 200);
    EXPECT_EQ(Call("DELETE", route, s.Token).Status, 200);
    EXPECT_EQ(Call("GET", "/v1/db/scenes/" + s.Uid, s.Token).Json, R"({"value":null})");
    EXPECT_EQ(Call("GET", file, s.Token).Status, 404);
    EXPECT_TRUE(BlobFiles().empty()) << "the preview goes with its scene";
    EXPECT_EQ(Call("DELETE", route, s.Token).Status, 404);
}

// The limit counts device identifiers, not sessions. Every sign-in here makes a new session first,
// and the signIn function then decides whether its device may stay.
TEST_F(CloudCoreTest, AnAccountHoldsThreeDevicesAndARefusedSignInKeepsNoSession) {
    SignUp("dev@example.org", "device-pass");
    auto signIn = [&] { return SessionOf(Call("POST", "/v1/auth/signin", {}, R"({"email":"dev@example.org","password":"device-pass"})")); };
    auto device = [](const std::string& id) {
        return R"({"deviceName":"Pixel","deviceModel":"P7","graphicsDeviceName":"Mali","deviceUniqueIdentifier":")" + id + "\"}";
    };
    Session last;
    // The last "d1" is a device that already holds a place. It must be let in although three are
    // taken, because a known device is not counted twice.
    for (const char* id : {"d1", "d2", "d3", "d1"}) {
        last = signIn();
        const auto reply = Parse(Call("POST", "/v1/functions/signIn", last.Token, device(id)).Json);
        EXPECT_TRUE(reply["canSignIn"].GetBool()) << id;
        EXPECT_STREQ(reply["message"].GetString(), "");
    }
    const Session fourth = signIn();
    const auto refused = Parse(Call("POST", "/v1/functions/signIn", fourth.Token, device("d4")).Json);
    EXPECT_FALSE(refused["canSignIn"].GetBool());
    EXPECT_STREQ(refused["message"].GetString(),
                 "This account is already signed in on 3 devices. Sign out on one of them to sign in here.");
    EXPECT_EQ(Call("GET", "/v1/auth/user", fourth.Token).Status, 401) << "the refused device is not left signed in";

    // Frees the place of another device, using a session of "d1". Asking again for the same device
    // is not an error but gets its own message.
    EXPECT_EQ(Str(Call("POST", "/v1/functions/signOut", last.Token, R"({"deviceUniqueIdentifier":"d2"})").Json, "message"),
              "The device has been signed out.");
    EXPECT_EQ(Str(Call("POST", "/v1/functions/signOut", last.Token, R"({"deviceUniqueIdentifier":"d2"})").Json, "message"),
              "The device was not signed in.");
    const Session again = signIn();
    // With "d2" gone, "d1" and "d3" hold two places, so the device refused before now fits as the
    // third.
    EXPECT_TRUE(Parse(Call("POST", "/v1/functions/signIn", again.Token, device("d4")).Json)["canSignIn"].GetBool());
    // Signing out with the device frees it in the same step, so a cut-off "signOut" call cannot
    // leave it counting against the account.
    ASSERT_EQ(Call("POST", "/v1/auth/signout", again.Token, R"({"deviceUniqueIdentifier":"d4"})").Status, 200);
    const Session fifth = signIn();
    // "d5" fits only if "d4" was really freed by the sign-out above; otherwise it would be the
    // fourth device.
    EXPECT_TRUE(Parse(Call("POST", "/v1/functions/signIn", fifth.Token, device("d5")).Json)["canSignIn"].GetBool());
    EXPECT_EQ(Call("POST", "/v1/functions/signIn", fifth.Token, "{}").Status, 400);
}

// Walks through one reset that expires and one that succeeds. Afterwards neither the old password
// nor a session opened with it may work.
TEST_F(CloudCoreTest, APasswordResetReplacesThePasswordAndEndsEverySession) {
    const Session old = SignUp("reset@example.org", "old-password");
    // An unknown address gets the same 200 as a known one. Only the mail count, still at the one
    // verification mail from sign-up, shows the difference.
    EXPECT_EQ(Call("POST", "/v1/auth/password-reset", {}, R"({"email":"nobody@example.org"})").Status, 200);
    EXPECT_EQ(mails->size(), 1u) << "no mail for an unknown address";
    ASSERT_EQ(Call("POST", "/v1/auth/password-reset", {}, R"({"email":"RESET@example.org"})").Status, 200);
    ASSERT_EQ(mails->size(), 2u);
    EXPECT_EQ(mails->back().What, AccountMail::Kind::PasswordReset);
    const std::string token = TokenOf(mails->back());
    EXPECT_EQ(Call("POST", "/v1/auth/password-reset/confirm", {}, R"({"token":")" + token + R"(","password":"short"})").Status, 400);
    // One second past an hour, so the token in the first reset mail has run out.
    clock.Advance(3601);
    EXPECT_EQ(Call("POST", "/v1/auth/password-reset/confirm", {}, R"({"token":")" + token + R"(","password":"new-password"})").ErrorCode(),
              "invalid-token") << "expired";
    ASSERT_EQ(Call("POST", "/v1/auth/password-reset", {}, R"({"email":"reset@example.org"})").Status, 200);
    // The token is taken from the newest mail, the one sent by the request just above, not from
    // the expired one.
    ASSERT_EQ(Call("POST", "/v1/auth/password-reset/confirm", {},
                   R"({"token":")" + TokenOf(mails->back()) + R"(","password":"new-password"})").Status, 200);
    EXPECT_EQ(Call("GET", "/v1/auth/user", old.Token).Status, 401);
    EXPECT_EQ(Call("POST", "/v1/auth/signin", {}, R"({"email":"reset@example.org","password":"old-password"})").Status, 401);
    EXPECT_EQ(Call("POST", "/v1/auth/signin", {}, R"({"email":"reset@example.org","password":"new-password"})").Status, 200);
}

// A message is sent before anyone listens, then one while the owner listens. In between, another
// user tries to subscribe for the same device.
TEST_F(CloudCoreTest, PushMessagesReachOnlyTheDeviceOfItsUserAndWaitUntilItListens) {
    const Session guest = SessionOf(Call("POST", "/v1/auth/guest"));
    ASSERT_FALSE(guest.Token.empty());
    EXPECT_TRUE(Parse(Call("GET", "/v1/auth/user", guest.Token).Json)["user"]["isAnonymous"].GetBool());
    // Ties the device "phone" to the guest's account. Who may listen on "messages/phone" is
    // decided by this tie.
    ASSERT_EQ(Call("POST", "/v1/functions/signIn", guest.Token, R"({"deviceUniqueIdentifier":"phone"})").Status, 200);
    const std::string send = R"({"deviceUniqueIdentifier":"phone","message":{"notification":{"title":"Hi","body":"There"},"data":{"k":"v"}}})";
    EXPECT_EQ(Call("POST", "/v1/messaging/send", "wrong-key", send).Status, 403);
    ASSERT_EQ(Call("POST", "/v1/messaging/send", "test-admin-key", send).Status, 200);

    ChangeLog log, intruder;
    const Session other = SessionOf(Call("POST", "/v1/auth/guest"));
    channel->Subscribe("messages/phone", other.Token, [&](const CloudChange& c) { intruder.Add(c); });
    ASSERT_TRUE(intruder.WaitFor(1));
    // The message is still waiting at this point, so an Ended event as the very first one shows
    // that it was not handed to the wrong user.
    EXPECT_EQ(intruder.At(0).What, CloudChange::Kind::Ended);

    channel->Subscribe("messages/phone", guest.Token, [&](const CloudChange& c) { log.Add(c); });
    ASSERT_TRUE(log.WaitFor(1));
    EXPECT_EQ(log.At(0).What, CloudChange::Kind::Message);
    // The message arrives as it was sent, with its keys in the sender's order, unlike database
    // values, which come back in key order.
    EXPECT_EQ(log.At(0).Json, R"({"notification":{"title":"Hi","body":"There"},"data":{"k":"v"}})");
    ASSERT_EQ(Call("POST", "/v1/messaging/send", "test-admin-key", R"({"deviceUniqueIdentifier":"phone","message":{"from":"ops"}})").Status, 200);
    ASSERT_TRUE(log.WaitFor(2));
    EXPECT_EQ(log.At(1).Json, R"({"from":"ops"})");
    EXPECT_FALSE(Str(Call("POST", "/v1/messaging/register", guest.Token, R"({"deviceUniqueIdentifier":"phone"})").Json,
                     "registrationToken").empty());
}

TEST_F(CloudCoreTest, AnalyticsEventsAndPropertiesAreStored) {
    const Session s = SessionOf(Call("POST", "/v1/auth/guest"));
    EXPECT_EQ(Call("POST", "/v1/analytics/event", {}, R"({"name":"app_open","installation":"i1"})").Status, 200);
    EXPECT_EQ(Call("POST", "/v1/analytics/property", s.Token, R"({"key":"kelvo_user_id","value":"x"})").Status, 200);
    // The same key is set a second time for the same user. The query below expects a single
    // "uid=y"; had both rows been kept, group_concat would give two entries joined by a comma.
    EXPECT_EQ(Call("POST", "/v1/analytics/property", s.Token, R"({"key":"kelvo_user_id","value":"y"})").Status, 200);
    EXPECT_EQ(Call("POST", "/v1/analytics/event", {}, R"({"name":""})").Status, 400);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder.Path() / "cloud.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT (SELECT name || '/' || installation FROM analytics_events), "
                           "(SELECT group_concat(uid || '=' || value) FROM analytics_properties)", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "app_open/i1");
    EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), s.Uid + "=y");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// Without a mailer the core writes its mails to the outbox table. Such a mail holds a working
// token, so the log may name the kind of mail but not quote its text.
TEST_F(CloudCoreTest, TheOutboxMailerRecordsMailsAndLogsNoToken) {
    Platform::CapturingLogSink log;
    // The fixture's service is closed for good here, so Call cannot be used in the rest of this
    // test; requests go through the local channel.
    channel.reset();
    core.reset();
    auto outboxCore = std::make_shared<CloudCore>(OpenSqliteCloudStore(folder.Path() / "cloud.db"), folder.Path() / "blobs",
                                                  CloudSettings{}, nullptr, clock.Function());
    auto outboxChannel = MakeEmbeddedCloudChannel(outboxCore);
    ASSERT_TRUE(CallSync(*outboxChannel, Req("POST", "/v1/auth/signup", {}, R"({"email":"o@example.org","password":"secret1","displayName":"O"})")).Ok());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder.Path() / "cloud.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT kind, recipient, body FROM outbox", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "verification");
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), "o@example.org");
    // Copied into a string because the text belongs to the statement and is gone after
    // sqlite3_finalize.
    const std::string body = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
    sqlite3_finalize(st);
    sqlite3_close(db);
    // Skips the six characters of "token=" and takes the 64 that follow, the length of a mail
    // token.
    const std::string token = body.substr(body.find("token=") + 6, 64);
    EXPECT_THAT(log.Lines(), ::testing::Contains("cloud: mail queued (verification)"));
    for (const auto& line : log.Lines()) EXPECT_THAT(line, ::testing::Not(HasSubstr(token)));
}

// Stands for a mail service that is down. It reports this by returning false, the way a mailer
// tells the core that a mail did not go out.
class RefusingMailer final : public AccountMailer {
public:
    bool Send(const AccountMail&) override { return false; }
};

// The account is made while the capturing mailer still works; the core is then rebuilt on the same
// database with one that refuses.
TEST_F(CloudCoreTest, APasswordResetWhoseMailCannotBeSentIsReportedAsAFailure) {
    SignUp("late@example.org");
    channel.reset();
    core = std::make_shared<CloudCore>(OpenSqliteCloudStore(folder.Path() / "cloud.db"), folder.Path() / "blobs",
                                       CloudSettings{}, std::make_unique<RefusingMailer>(), clock.Function());
    channel = MakeEmbeddedCloudChannel(core);
    EXPECT_EQ(Call("POST", "/v1/auth/password-reset", {}, R"({"email":"late@example.org"})").ErrorCode(), "unavailable");
    // An unknown address still answers like a sent mail: nothing tells which accounts exist.
    EXPECT_EQ(Call("POST", "/v1/auth/password-reset", {}, R"({"email":"none@example.org"})").Status, 200);
}

// Each 401 shows that the request got past the limiter and was turned away for its missing token,
// so the change to 429 marks the point where the allowance of three is used up.
TEST_F(CloudCoreTest, RequestsPastTheRateOfAnAddressAreRefusedUntilItRefills) {
    CloudSettings settings;
    // One request per 1000 seconds.
    settings.RequestsPerSecond = 0.001;  // nothing refills within the test
    settings.RequestBurst = 3;
    Open(settings);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Call("GET", "/v1/auth/user").Status, 401) << i;
    const CloudReply limited = Call("GET", "/v1/auth/user");
    EXPECT_EQ(limited.Status, 429);
    EXPECT_EQ(limited.ErrorCode(), "rate-limited");
    // Another address has its own allowance.
    auto request = Req("GET", "/v1/auth/user");
    request.ClientAddress = "192.0.2.7";
    // Goes to the core directly, because the request has to carry a client address that Call has
    // no parameter for.
    EXPECT_EQ(core->Handle(request).Status, 401);
}

TEST_F(CloudCoreTest, HealthGivesTheSchemaVersion) {
    // The HTTP test expects the same text, so a new schema version has to be entered in both
    // places.
    EXPECT_EQ(core->Health().Json, R"({"status":"ok","schemaVersion":1})");
}

}  // namespace
}  // namespace Kelvo3D::Cloud
