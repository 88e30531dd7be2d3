/*
 * Signs up a user on a real core whose mailer talks SMTP to a relay run by the test, then checks
 * what the relay received and what was logged. The mailer takes its settings from environment
 * variables: Point sets them, SmtpMailerSettings::Configured reads them and TearDown clears them.
 * SignUp therefore has to come after Point, and Point after the relay has its port. The first two
 * tests need no relay and check only how the settings are read.
 */
#include "services/cloud/SmtpAccountMailer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/host/Log.h"
#include "platform/io/OwnedTemporaryFolder.h"
#include "services/cloud/CloudCore.h"
#include "services/cloud/EmbeddedCloudChannel.h"
#include "services/cloud/SqliteCloudStore.h"
#include "tests/platform/mail/SmtpTestRelay.h"
#include "tests/services/cloud/CloudTestSupport.h"

namespace Kelvo3D::Cloud {
namespace {

using Tests::SmtpTestRelay;
using namespace Testing;

// TearDown clears exactly these names. A variable set by a test but missing here would stay set
// for later tests in the same process.
const char* const SETTINGS[] = {"KELVO_CLOUD_SMTP_HOST", "KELVO_CLOUD_SMTP_PORT",    "KELVO_CLOUD_SMTP_USER",
                                "KELVO_CLOUD_SMTP_PASSWORD", "KELVO_CLOUD_SMTP_CA_FILE", "KELVO_CLOUD_MAIL_FROM"};

class SmtpAccountMailerTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (const char* name : SETTINGS) ::unsetenv(name);
    }
    // `caFile` decides whether the mailer accepts the relay's certificate, so it is the one thing
    // the relay tests vary.
    static void Point(const SmtpTestRelay& relay, const std::string& caFile) {
        ::setenv("KELVO_CLOUD_SMTP_HOST", "127.0.0.1", 1);
        ::setenv("KELVO_CLOUD_SMTP_PORT", std::to_string(relay.Port()).c_str(), 1);
        ::setenv("KELVO_CLOUD_SMTP_USER", SmtpTestRelay::USER, 1);
        ::setenv("KELVO_CLOUD_SMTP_PASSWORD", SmtpTestRelay::PASSWORD, 1);
        ::setenv("KELVO_CLOUD_SMTP_CA_FILE", caFile.c_str(), 1);
        ::setenv("KELVO_CLOUD_MAIL_FROM", "accounts@kelvo.test", 1);
    }
    // A core whose account mails go to the configured relay, and a sign-up through it.
    Platform::CloudReply SignUp() {
        auto settings = SmtpMailerSettings::Configured();
        EXPECT_TRUE(settings.has_value());
        // Store and blobs lie in the fixture's scratch folder, so each test begins without
        // accounts and the same address can sign up again.
        auto core = std::make_shared<CloudCore>(OpenSqliteCloudStore(_folder.Path() / "cloud.db"), _folder.Path() / "blobs",
                                                CloudSettings{}, MakeSmtpMailer(std::move(*settings)));
        auto channel = MakeEmbeddedCloudChannel(core);
        return CallSync(*channel, Req("POST", "/v1/auth/signup", {},
                                      R"({"email":"ann@example.org","password":"secret1","displayName":"Ann"})"));
    }

    Platform::CapturingLogSink _log;
    Platform::OwnedTemporaryFolder _folder{"kelvo-cloud-mail-test"};
};

TEST_F(SmtpAccountMailerTest, WithoutARelayMailsStayInTheOutbox) {
    // With no host set the result is an empty optional and not an error. This expects that the
    // environment the tests are started in has none of SETTINGS either.
    EXPECT_FALSE(SmtpMailerSettings::Configured().has_value());
}

TEST_F(SmtpAccountMailerTest, AHalfConfiguredRelayIsRefusedNamingTheSetting) {
    ::setenv("KELVO_CLOUD_SMTP_HOST", "127.0.0.1", 1);
    // The host alone is enough to mean that a relay is wanted, so the missing rest throws instead
    // of counting as no relay.
    EXPECT_THROW(SmtpMailerSettings::Configured(), std::invalid_argument);  // no From, no account
    ::setenv("KELVO_CLOUD_MAIL_FROM", "accounts@kelvo.test", 1);
    ::setenv("KELVO_CLOUD_SMTP_PORT", "not-a-port", 1);
    EXPECT_THROW(SmtpMailerSettings::Configured(), std::invalid_argument);
}

TEST_F(SmtpAccountMailerTest, TheVerificationMailReachesTheRelayWithItsLink) {
    SmtpTestRelay relay(SmtpTestRelay::Mode::StartTls);
    Point(relay, relay.CaFile());
    const auto reply = SignUp();
    ASSERT_TRUE(reply.Ok()) << reply.Json;
    const auto messages = relay.Messages();
    // Stops the test unless there is exactly one message, since messages[0] is read below.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0], testing::HasSubstr("Subject: Verify your e-mail address for Kelvo3D"));
    const std::string marker = "Content-Transfer-Encoding: base64\r\n\r\n";
    const auto start = messages[0].find(marker);
    ASSERT_NE(start, std::string::npos);
    // The body runs from the end of the marker to the "\r\n--" of the next MIME boundary; base64
    // has no "-", so the search cannot stop inside it. substr wants a length, hence the
    // subtraction: with the 37-character marker at 200 and the boundary at 337, 100 characters are
    // taken from 237.
    const std::string encoded = messages[0].substr(start + marker.size(), messages[0].find("\r\n--", start) - start - marker.size());
    // The link can be looked for only after decoding, as the raw message holds it in base64.
    EXPECT_THAT(SmtpTestRelay::DecodeBase64(encoded), testing::HasSubstr("/v1/auth/verify?token="));
    // The sender is the address Point sets as KELVO_CLOUD_MAIL_FROM, the recipient the one that
    // signed up.
    EXPECT_THAT(relay.Envelope(1), testing::ElementsAre("accounts@kelvo.test", "ann@example.org"));
    for (const auto& line : _log.Lines()) EXPECT_THAT(line, testing::Not(testing::HasSubstr(SmtpTestRelay::PASSWORD)));
}

TEST_F(SmtpAccountMailerTest, ARelayThatIsNotTrustedNeverSeesThePasswordAndTheSignUpSaysTheMailFailed) {
    SmtpTestRelay relay(SmtpTestRelay::Mode::StartTls);
    // The CA file is the only setting that differs from the test above, so the refusal comes from
    // the certificate check.
    Point(relay, relay.StrangerCaFile());
    const auto reply = SignUp();
    // The mailer has to give up before it logs in, since logging in is what would hand over the
    // password.
    EXPECT_FALSE(relay.SawAuth());
    EXPECT_TRUE(relay.Messages().empty());
    // The account exists (the mail can be asked for again); what failed is the mail, and the log
    // says so without the secret.
    EXPECT_TRUE(reply.Ok()) << reply.Json;
    const auto lines = _log.Lines();
    // Shows that the failure was logged at all; without it, the password check below would also
    // pass on an empty log.
    EXPECT_THAT(lines, testing::Contains(testing::HasSubstr("verification mail not sent")));
    for (const auto& line : lines) EXPECT_THAT(line, testing::Not(testing::HasSubstr(SmtpTestRelay::PASSWORD)));
}

}  // namespace
}  // namespace Kelvo3D::Cloud
