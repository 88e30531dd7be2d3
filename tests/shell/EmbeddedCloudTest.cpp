// The embedded cloud a device runs when no kelvo-cloud is configured: its account mails land in
// the user's mailbox folder, and their links open on a loopback page server that serves the
// pages and nothing else of the cloud.

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/io/OwnedTemporaryFolder.h"
#include "platform/net/HttpFetch.h"
#include "services/cloud/MailboxFolderMailer.h"
#include "shell/CloudBackend.h"
#include "tests/services/cloud/CloudTestSupport.h"

namespace Kelvo3D::Shell {
namespace {

namespace fs = std::filesystem;
using namespace Cloud::Testing;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string Link(const std::string& mail) { return Cloud::LinkInMail(mail).value_or(""); }

TEST(EmbeddedCloudTest, TheVerificationMailIsInTheMailboxAndItsLinkVerifiesOnTheLoopbackPage) {
    Platform::OwnedTemporaryFolder folder("kelvo-embedded-cloud");
    auto channel = MakeEmbeddedCloud(folder.Path() / "cloud");
    const Session ann = SessionOf(CallSync(
        *channel, Req("POST", "/v1/auth/signup", {}, R"({"email":"ann@example.org","password":"secret1","displayName":"Ann"})")));
    ASSERT_FALSE(ann.Token.empty());

    std::vector<fs::path> mails;
    for (const auto& entry : fs::directory_iterator(folder.Path() / "cloud" / "mailbox")) mails.push_back(entry.path());
    ASSERT_EQ(mails.size(), 1u);
    struct stat info {};
    ASSERT_EQ(::stat(mails[0].c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the link in it is a one-time secret";
    const std::string mail = ReadFile(mails[0]);
    EXPECT_THAT(mail, HasSubstr("To: ann@example.org\r\n"));
    EXPECT_THAT(mail, HasSubstr("please confirm your e-mail address")) << "readable as it is, not encoded";
    const std::string link = Link(mail);
    ASSERT_THAT(link, StartsWith("http://127.0.0.1:"));

    // The port serves the pages only: the cloud's interface is not reachable through it.
    const std::string origin = link.substr(0, link.find("/v1/"));
    const auto api = Platform::HttpGet(origin + "/v1/auth/user");
    EXPECT_EQ(api.Status, 404) << api.Body;
    EXPECT_FALSE(Platform::HttpGet(origin + "/v1/auth/verify?token=0000").Ok) << "a made-up token verifies nothing";

    const auto page = Platform::HttpGet(link);
    ASSERT_TRUE(page.Ok) << page.Error << page.Body;
    EXPECT_EQ(page.Body, "Your e-mail address has been verified.");
    const auto user = CallSync(*channel, Req("GET", "/v1/auth/user", ann.Token));
    EXPECT_THAT(user.Json, HasSubstr("\"emailVerified\":true"));
}

// The mail is read after the device was restarted: its link still opens.
TEST(EmbeddedCloudTest, AMailLinkFromBeforeARestartStillOpens) {
    Platform::OwnedTemporaryFolder folder("kelvo-embedded-cloud");
    const fs::path cloudFolder = folder.Path() / "cloud";
    std::string token;
    {
        auto channel = MakeEmbeddedCloud(cloudFolder);
        token = SessionOf(CallSync(*channel, Req("POST", "/v1/auth/signup", {},
                                                 R"({"email":"bo@example.org","password":"secret1","displayName":"Bo"})")))
                    .Token;
        ASSERT_FALSE(token.empty());
    }
    auto channel = MakeEmbeddedCloud(cloudFolder);
    const auto mail = Cloud::NewestMailTo(cloudFolder / "mailbox", "bo@example.org");
    ASSERT_TRUE(mail);
    const std::string link = Link(mail->Text);
    ASSERT_THAT(link, StartsWith("http://127.0.0.1:"));
    const auto page = Platform::HttpGet(link);
    ASSERT_TRUE(page.Ok) << page.Error << page.Body;
    EXPECT_EQ(page.Body, "Your e-mail address has been verified.");
}

}  // namespace
}  // namespace Kelvo3D::Shell
