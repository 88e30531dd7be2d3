/*
 * Checks that feedback reaches the support mailbox with a footer about its sender, and that the
 * feedback-sent marker is set by a successful mail and by nothing less. The marker is shared by
 * the whole process, so the fixture clears it before and after each test and records every change
 * announced while the test runs. Two tests send to a relay on this machine or to a port without
 * one; a third builds the message without sending it.
 */
#include "appservices/FeedbackApi.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "tests/platform/mail/SmtpTestRelay.h"

namespace Kelvo3D::AppServices {
namespace {

using Tests::SmtpTestRelay;

class FeedbackApiTest : public testing::Test {
protected:
    FeedbackApiTest() {
        // Cleared before subscribing, so this reset is not recorded as an event of the test.
        FeedbackApi::SetHasFeedbackSend(false);
        _subscription = FeedbackApi::OnFeedbackStatusChanged().SubscribeScoped([this](bool sent) { _events.push_back(sent); });
    }
    // Runs while the members still exist, so an event raised by this reset can still be stored in
    // _events.
    ~FeedbackApiTest() override { FeedbackApi::SetHasFeedbackSend(false); }

    // Takes the port and certificate file separately, so a test can also aim at a port where no
    // relay was started.
    MailSettings SettingsFor(int port, const std::string& caFile) const {
        MailSettings settings;
        settings.Relay.Host = "127.0.0.1";
        settings.Relay.Port = port;
        settings.Relay.User = SmtpTestRelay::USER;
        settings.Relay.Password = SmtpTestRelay::PASSWORD;
        settings.Relay.CaFile = caFile;
        settings.Relay.Timeout = std::chrono::seconds(10);
        settings.SupportMailbox = "support@kelvo.test";
        return settings;
    }
    void RunUntilDone(Platform::Task<MailOutcome>& task) {
        // Twice the 10 second timeout set above, so a send that times out still ends within the
        // limit.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!task.IsDone() && std::chrono::steady_clock::now() < deadline) {
            _host.Tick(1.0 / 60.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(task.IsDone());
    }

    Platform::Host _host;
    Platform::ScopedSubscription _subscription;
    std::vector<bool> _events;
};

TEST_F(FeedbackApiTest, AGuestsFeedbackReachesSupportWithItsFooterAndSetsTheMarker) {
    SmtpTestRelay relay(SmtpTestRelay::Mode::StartTls);
    // The empty braces stand for a guest: no name and no address.
    auto sending = FeedbackApi::SendMail("Lovely", "Nice app", {}, SettingsFor(relay.Port(), relay.CaFile()));
    RunUntilDone(sending);
    ASSERT_TRUE(sending.Result().Sent) << sending.Result().Error;
    const auto messages = relay.Messages();
    ASSERT_EQ(messages.size(), 1u);
    // With no address to show, the subject names the support mailbox instead, and no Reply-To is
    // written.
    EXPECT_THAT(messages[0], testing::HasSubstr("Subject: [FEEDBACK from support@kelvo.test] Lovely\r\n"));
    EXPECT_THAT(messages[0], testing::HasSubstr("To: support@kelvo.test\r\n"));
    EXPECT_THAT(messages[0], testing::Not(testing::HasSubstr("Reply-To:")));
    // 40 base64 characters carry the first 30 bytes, here up to "[EMAI", so the comparison does
    // not depend on the version that follows. It also shows the body's line feeds going out as
    // CRLF.
    EXPECT_THAT(messages[0], testing::HasSubstr(Platform::MimeMessage::Base64(
                                 "Nice app\r\n\r\n[USERNAME] \r\n[EMAIL] \r\n[VERSION] ", 0).substr(0, 40)));
    EXPECT_TRUE(FeedbackApi::HasFeedbackSend());
    // Exactly one change is announced, and only for the mail that was sent.
    EXPECT_EQ(_events, std::vector<bool>{true});
}

TEST_F(FeedbackApiTest, AUsersAddressIsTheReplyToAndNamedInTheSubject) {
    const FeedbackUser user{"Ann Lee", "ann@example.com"};
    // Nothing is sent here, so the port and the empty certificate file play no part.
    MailSettings settings = SettingsFor(587, "");
    const auto message = FeedbackApi::FeedbackMessage("Hi", "Body", user, settings);
    // The mail goes out under the account that signs in to the relay; the user's own address goes
    // into Reply-To, so an answer still reaches them.
    EXPECT_EQ(message.From, SmtpTestRelay::USER);
    EXPECT_EQ(message.ReplyTo, "ann@example.com");
    EXPECT_EQ(message.Subject, "[FEEDBACK from ann@example.com] Hi");
    EXPECT_THAT(message.Body, testing::StartsWith("Body\n\n[USERNAME] Ann Lee\n[EMAIL] ann@example.com\n[VERSION] "));
    const std::string footer = FeedbackApi::GetFooter(user);
    // Five line feeds part the six labelled lines, with none left over at the end.
    EXPECT_EQ(std::count(footer.begin(), footer.end(), '\n'), 5) << footer;
    EXPECT_THAT(footer, testing::HasSubstr("\n[PLATFORM] Linux\n[DEVICE] "));
    EXPECT_THAT(footer, testing::HasSubstr("\n[OPERATION SYSTEM] "));
}

TEST_F(FeedbackApiTest, AFailedMailIsReportedAndLeavesTheMarkerUnset) {
    auto down = FeedbackApi::SendMail("Hi", "Body", {}, SettingsFor(SmtpTestRelay::FreePort(), ""));
    RunUntilDone(down);
    EXPECT_FALSE(down.Result().Sent);
    EXPECT_FALSE(FeedbackApi::HasFeedbackSend());
    // The marker was false already, and a failed mail must not announce anything either.
    EXPECT_TRUE(_events.empty());

    SmtpTestRelay relay(SmtpTestRelay::Mode::StartTls);
    // Put into a header as it stands, this subject would add a Bcc line and with it another
    // recipient.
    auto injected = FeedbackApi::SendMail("Hi\r\nBcc: eve@example.com", "Body", {}, SettingsFor(relay.Port(), relay.CaFile()));
    ASSERT_TRUE(injected.IsDone()) << "refused before any send starts";
    EXPECT_FALSE(injected.Result().Sent);
    EXPECT_THAT(injected.Result().Error, testing::HasSubstr("line break"));
    // The refusal comes before any connection, so the relay has recorded nothing at all.
    EXPECT_TRUE(relay.Events().empty());
    EXPECT_FALSE(FeedbackApi::HasFeedbackSend());
}

}  // namespace
}  // namespace Kelvo3D::AppServices
