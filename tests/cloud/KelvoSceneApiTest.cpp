// The user's scenes against the real backend: in process, and over HTTP to kelvo-cloud started
// on loopback by the test; and what every operation does with no backend at all.

#include <gmock/gmock.h>

#include "cloud/BackendInitialization.h"
#include "cloud/CloudConnection.h"
#include "cloud/KelvoAuth.h"
#include "cloud/KelvoDatabase.h"
#include "cloud/KelvoSceneApi.h"
#include "cloud/KelvoStorage.h"
#include "platform/render/RgbaImage.h"
#include "tests/cloud/CloudClientFixture.h"
#include "tests/services/cloud/CloudServerProcess.h"

namespace Kelvo3D::Cloud {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Testing::CloudClientTest;

using Bytes = std::vector<std::uint8_t>;

// Scene files are compared byte for byte and not opened here, so short texts do for zips.
Bytes SceneBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The sides differ, so a swapped width and height would show in the size checks.
Bytes PreviewJpeg() {
    Platform::RgbaImage image(8, 6);
    return Platform::EncodeJpeg(image, 75);
}

// Keeps the order of the list, so the caller's matcher decides whether order counts.
std::vector<std::string> Names(const std::vector<Document::KelvoSceneData>& scenes) {
    std::vector<std::string> names;
    for (const auto& scene : scenes) names.push_back(scene.Name);
    return names;
}

// Holds the steps that the in-process and the HTTP test share, so both channels must give the same
// results. The device has to be started and a user signed in before they run.
class KelvoSceneApiTest : public CloudClientTest {
protected:
    // Save, list, load, preview, rename and delete, as the dashboard and the Designer use them.
    void SaveListLoadRenameDelete() {
        KelvoSceneApi api;
        Run(api.SaveKelvoScene("11111111-0000-0000-0000-000000000001", "First", SceneBytes("zip one"), PreviewJpeg()));
        Run(api.SaveKelvoScene("11111111-0000-0000-0000-000000000002", "Second", SceneBytes("zip two"), std::nullopt));
        EXPECT_EQ(Run(api.LoadKelvoScene("11111111-0000-0000-0000-000000000001")), SceneBytes("zip one"));

        const auto preview = Run(api.LoadKelvoScenePreview("11111111-0000-0000-0000-000000000001", {}));
        // A failed ASSERT leaves this helper but not the test that called it, which goes on with
        // its next line.
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->Width(), 8);
        EXPECT_EQ(preview->Height(), 6);
        EXPECT_FALSE(Run(api.LoadKelvoScenePreview("11111111-0000-0000-0000-000000000002", {})))
            << "saved without a preview";

        // Saving again replaces the file and keeps the earlier preview.
        Run(api.SaveKelvoScene("11111111-0000-0000-0000-000000000001", "First", SceneBytes("zip one, v2"), std::nullopt));
        EXPECT_EQ(Run(api.LoadKelvoScene("11111111-0000-0000-0000-000000000001")), SceneBytes("zip one, v2"));
        EXPECT_TRUE(Run(api.LoadKelvoScenePreview("11111111-0000-0000-0000-000000000001", {})));

        Run(api.RenameKelvoScene("11111111-0000-0000-0000-000000000002", "Renamed"));
        const auto listed = Run(api.GetAllKelvoScenes());
        ASSERT_EQ(listed.size(), 2u);
        // Order is left open here; the test of the newest-first list covers it.
        EXPECT_THAT(Names(listed), ::testing::UnorderedElementsAre("First", "Renamed"));
        EXPECT_EQ(Run(api.LoadKelvoScene("11111111-0000-0000-0000-000000000002")), SceneBytes("zip two"))
            << "a rename leaves the file alone";

        Run(api.DeleteKelvoScene("11111111-0000-0000-0000-000000000001"));
        EXPECT_THAT(Names(Run(api.GetAllKelvoScenes())), ElementsAre("Renamed"));
        // After a delete the file and the list entry are both checked, since a scene consists of
        // more than its entry.
        EXPECT_THROW(Run(api.LoadKelvoScene("11111111-0000-0000-0000-000000000001")), std::runtime_error);
        EXPECT_FALSE(Run(api.LoadKelvoScenePreview("11111111-0000-0000-0000-000000000001", {})))
            << "the preview goes with the scene";
        EXPECT_THROW(Run(api.DeleteKelvoScene("11111111-0000-0000-0000-000000000001")), std::runtime_error)
            << "a scene that is not there is not reported deleted";
    }

    // An index entry written as an earlier device wrote it.
    void PutEntry(const std::string& key, const std::string& json) {
        // Writes to the database path directly, past KelvoSceneApi, so a test can choose dates and
        // shapes that a save would not produce. The json goes into the body as it stands and must
        // be valid by itself: the quoted text "not a record" gives {"value":"not a record"}. The
        // path and token are those of the signed-in user.
        const auto reply = Run(CloudConnection::Call(CloudConnection::Request(
            "PUT", "/v1/db/scenes/" + KelvoAuth::GetUserID() + "/" + key, KelvoAuth::SessionToken(),
            "{\"value\":" + json + "}")));
        ASSERT_TRUE(reply.Ok()) << reply.Json;
    }
};

TEST_F(KelvoSceneApiTest, ScenesAreSavedListedLoadedRenamedAndDeletedInProcess) {
    StartDevice("aa:00:00:00:00:01");
    Run(KelvoAuth::SignInAnonymous());
    ASSERT_TRUE(KelvoAuth::User());
    SaveListLoadRenameDelete();
}

TEST_F(KelvoSceneApiTest, ScenesAreSavedListedLoadedRenamedAndDeletedOverHttp) {
    // The server has to run before the device starts, because the channel is made from its
    // address.
    Testing::CloudServerProcess server(Testing::CloudServerProcess::OnSqliteIn(Folder.Path()));
    Platform::HttpCloudChannelOptions options;
    options.Address = server.Address();
    StartDevice("aa:00:00:00:00:01", Platform::MakeHttpCloudChannel(options));
    ASSERT_TRUE(BackendInitialization::IsAvailable());
    Run(KelvoAuth::SignInAnonymous());
    ASSERT_TRUE(KelvoAuth::User());
    SaveListLoadRenameDelete();

    // The server goes away under the running app: clean failures, one line each.
    server.Kill(SIGTERM);
    KelvoSceneApi api;
    // Drops the lines of the successful steps, so the count below belongs to the three failing
    // calls.
    Log.Clear();
    EXPECT_THROW(Run(api.GetAllKelvoScenes()), std::runtime_error);
    EXPECT_THROW(Run(api.SaveKelvoScene("11111111-0000-0000-0000-000000000003", "Lost", SceneBytes("x"), PreviewJpeg())),
                 std::runtime_error);
    // A preview that cannot be loaded is an empty result and not an exception, unlike the list and
    // the save above.
    EXPECT_FALSE(Run(api.LoadKelvoScenePreview("11111111-0000-0000-0000-000000000002", {})));
    // A lower bound: three failed calls must leave at least three lines, and further ones are
    // allowed.
    EXPECT_GE(Log.Lines().size(), 3u);
}

TEST_F(KelvoSceneApiTest, TheListIsNewestFirstAndKeepsEntriesWithOtherOrMissingDates) {
    StartDevice("aa:00:00:00:00:01");
    Run(KelvoAuth::SignInAnonymous());
    KelvoSceneApi api;
    EXPECT_TRUE(Run(api.GetAllKelvoScenes()).empty()) << "no scenes node yet";
    PutEntry("a", R"({"id":"a","name":"no date"})");
    // The dates come in three forms: a 12-hour clock with PM, a 24-hour clock with slashes, and
    // day first with dots, where 25 cannot be a month.
    PutEntry("b", R"({"id":"b","name":"2023 US","dateChanged":"6/1/2023 3:00:00 PM"})");
    PutEntry("c", R"({"id":"c","name":"2024","dateChanged":"01/02/2024 10:00:00"})");
    PutEntry("d", R"({"id":"d","name":"2024 too","dateChanged":"01/02/2024 10:00:00"})");
    PutEntry("e", R"({"id":"e","name":"day first","dateChanged":"25.12.2023 08:00:00"})");
    PutEntry("f", R"({"id":"f","name":"odd date","dateChanged":"sometime"})");
    PutEntry("g", R"("not a record")");
    Log.Clear();
    // c and d share a date and stay in key order. December 2023 follows, then the earlier 2023
    // date. The entries without a usable date, a and f, come last, again in key order. g is left
    // out because it is a plain string, while f stays in the list although its date is logged as
    // unreadable.
    EXPECT_THAT(Names(Run(api.GetAllKelvoScenes())),
                ElementsAre("2024", "2024 too", "day first", "2023 US", "no date", "odd date"));
    EXPECT_THAT(Log.Lines(), ::testing::Contains(HasSubstr("'g' is not a record")));
    EXPECT_THAT(Log.Lines(), ::testing::Contains(HasSubstr("'f' has an unreadable date")));

    // A rename takes the scene to the top.
    Run(api.RenameKelvoScene("a", "renamed"));
    // The entry had no date and stood near the end, so reaching the front shows that a rename also
    // sets the date of change.
    EXPECT_EQ(Names(Run(api.GetAllKelvoScenes())).front(), "renamed");
}

TEST_F(KelvoSceneApiTest, AnotherUsersTokenReachesNoneOfTheScenes) {
    StartDevice("aa:00:00:00:00:01");
    Run(KelvoAuth::SignInAnonymous());
    // Taken before the sign-out, because GetUserID() names the next user afterwards.
    const std::string owner = KelvoAuth::GetUserID();
    KelvoSceneApi api;
    Run(api.SaveKelvoScene("11111111-0000-0000-0000-000000000001", "Mine", SceneBytes("zip"), PreviewJpeg()));
    Run(KelvoAuth::SignOut());
    Run(KelvoAuth::SignInAnonymous());
    // Had the second sign-in returned the same user, the checks below would say nothing about
    // separation.
    ASSERT_NE(KelvoAuth::GetUserID(), owner);

    EXPECT_TRUE(Run(api.GetAllKelvoScenes()).empty());
    EXPECT_THROW(Run(api.LoadKelvoScene("11111111-0000-0000-0000-000000000001")), std::runtime_error);
    // These requests name the owner's paths but carry the new user's token, so the server itself
    // has to refuse them. Going through KelvoSceneApi would not show that.
    for (const std::string& path : {"/v1/files/" + KelvoStorage::SceneFilePath(owner, "11111111-0000-0000-0000-000000000001"),
                                   "/v1/db/scenes/" + owner}) {
        const auto reply = Run(CloudConnection::Call(CloudConnection::Request("GET", path, KelvoAuth::SessionToken())));
        EXPECT_EQ(reply.Status, 403) << path;
    }
}

TEST_F(KelvoSceneApiTest, WithoutABackendEveryOperationFailsWithOneLogLine) {
    KelvoSceneApi api;
    // Replaces the fixture's device with a bare host on which BackendInitialization has not run.
    Device = std::make_unique<Platform::Host>();  // never initialised
    // Generic because the operations return tasks with different result types; the exception
    // surfaces when Run finishes the task.
    const auto fails = [&](auto task) { EXPECT_THROW(Run(std::move(task)), std::runtime_error); };
    // Preview and avatar are written out because they report failure as an empty result, where the
    // other five throw.
    const std::vector<std::pair<const char*, std::function<void()>>> operations{
        {"list", [&] { fails(api.GetAllKelvoScenes()); }},
        {"save", [&] { fails(api.SaveKelvoScene("s", "n", SceneBytes("z"), std::nullopt)); }},
        {"load", [&] { fails(api.LoadKelvoScene("s")); }},
        {"rename", [&] { fails(api.RenameKelvoScene("s", "n")); }},
        {"delete", [&] { fails(api.DeleteKelvoScene("s")); }},
        {"preview", [&] { EXPECT_FALSE(Run(api.LoadKelvoScenePreview("s", {}))); }},
        {"avatar", [&] { EXPECT_FALSE(Run(KelvoStorage::DownloadAvatar())); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        Log.Clear();
        operation();
        // Exactly one line: an operation made of several steps must stop at the first and not log
        // for the later ones too.
        EXPECT_EQ(Log.Lines().size(), 1u);
        EXPECT_THAT(Log.Lines(), ::testing::Each(HasSubstr("not initialised")));
    }
}

TEST_F(KelvoSceneApiTest, TheDependencyCheckFailsForNoBackendADownOneAndAnUnknownSchema) {
    struct Case {
        const char* Name;
        // A function and not a ready channel, so that a server is started or stopped when its case
        // comes up and not while the table is built.
        std::function<std::shared_ptr<Platform::CloudChannel>()> Channel;
        BackendOptions Options;
        const char* Status;
    };
    // Shared by the cases: the first one that needs a server starts it, and later ones find it
    // here.
    std::unique_ptr<Testing::CloudServerProcess> server;
    const auto http = [&](bool running) {
        // The flag is copied because the parameter is gone by the time the inner function runs;
        // the server pointer is captured by reference and outlives the loop.
        return [&, running]() -> std::shared_ptr<Platform::CloudChannel> {
            using Testing::CloudServerProcess;
            if (!server)
                server = std::make_unique<CloudServerProcess>(CloudServerProcess::OnSqliteIn(Folder.Path()));
            Platform::HttpCloudChannelOptions options;
            options.Address = server->Address();
            options.ConnectTimeoutMs = 500;
            // The address is read before the kill, so the channel points at a port where a server
            // used to listen. The server is not started again afterwards, so the case that needs
            // it down has to come after the one that needs it up.
            if (!running) server->Kill(SIGTERM);
            return Platform::MakeHttpCloudChannel(options);
        };
    };
    // The running server reports schema version 1, which the options {2, 3} do not accept; the
    // status names the version found.
    const Case cases[] = {
        {"no backend configured", [] { return nullptr; }, {}, "no-backend"},
        {"a newer schema than this client knows", http(true), {2, 3}, "schema-version-1-unsupported"},
        {"kelvo-cloud down", http(false), {}, "unreachable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Destroys the old host before the next one is built; assignment alone would have both
        // alive for a moment.
        Device.reset();
        Device = std::make_unique<Platform::Host>();
        Log.Clear();
        Testing::Finish(*Device, BackendInitialization::Initialize(c.Channel(), c.Options));
        EXPECT_EQ(BackendInitialization::Status(), c.Status);
        EXPECT_FALSE(BackendInitialization::IsAvailable());
        EXPECT_FALSE(KelvoStorage::IsInitialized());
        EXPECT_FALSE(KelvoDatabase::IsInitialized());
        // One error line and no more, made of the fixed sentence followed by the status.
        EXPECT_THAT(Log.Lines(Platform::LogLevel::Error),
                    ElementsAre(std::string(BackendInitialization::FAILURE_SENTENCE) + c.Status));
        // Start-up goes on; the operations fail on their own.
        EXPECT_TRUE(Run(KelvoAuth::SignIn(AuthType::Email)).Failed);
    }
}

}  // namespace
}  // namespace Kelvo3D::Cloud
