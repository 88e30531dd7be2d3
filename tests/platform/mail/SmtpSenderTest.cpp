/*
 * Sends mail through SmtpSender to a relay run by the test and compares two views of each attempt:
 * the result the sender returns and the events and messages the relay recorded. The tests go from
 * a full delivery, through relays that must be refused or that refuse, to ones that are absent or
 * silent, and end with input that must fail before a connection is opened. SettingsFor gives
 * settings that work, and the tests spoil them one value at a time.
 */
#include "platform/mail/SmtpSender.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "platform/mail/MimeMessage.h"
#include "tests/platform/mail/SmtpTestRelay.h"

namespace Kelvo3D::Platform {
namespace {

using Tests::SmtpTestRelay;

// The relay must already be running, because its port is read here. `caFile` decides whether its
// certificate will be trusted.
SmtpSettings SettingsFor(const SmtpTestRelay& relay, std::string caFile) {
    SmtpSettings settings;
    // The address, not "localhost": the relay's certificate is expected to match this one and to
    // fail for the other.
    settings.Host = "127.0.0.1";
    settings.Port = relay.Port();
    settings.User = SmtpTestRelay::USER;
    settings.Password = SmtpTestRelay::PASSWORD;
    settings.CaFile = std::move(caFile);
    settings.ConnectTimeout = std::chrono::seconds(5);
    settings.Timeout = std::chrono::seconds(10);
    return settings;
}

std::string Message(const std::string& to) {
    MimeMessage message;
    message.From = "no-reply@kelvo.test";
    message.To = {to};
    message.Subject = "Hello";
    message.Body = "Body\n.\nwith a lone dot line";
    return message.Build();
}

TEST(SmtpSenderTest, DeliversOverStartTlsWithTheAccount) {
    SmtpTestRelay relay(SmtpTestRelay::Mode::StartTls);
    const SmtpResult result =
        SmtpSender::Send(SettingsFor(relay, relay.CaFile()), "no-reply@kelvo.test", {"ann@example.com"}, Message("ann@example.com"));
    ASSERT_TRUE(result.Sent) << result.Error;
    EXPECT_TRUE(result.Error.empty());
    const auto messages = relay.Messages();
    // Fatal, since the next lines index the first message.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0], testing::HasSubstr("Subject: Hello\r\n"));
    // The lone dot line went through dot-stuffed and came back as it was.
    EXPECT_THAT(messages[0], testing::HasSubstr(MimeMessage::Base64("Body\r\n.\r\nwith a lone dot line")));
    // The sender comes first, then the recipient, as they were handed to Send.
    EXPECT_EQ(relay.Envelope(1), (std::vector<std::string>{"no-reply@kelvo.test", "ann@example.com"}));
    // TLS came first, then the sign-in with the right password.
    const auto events = relay.Events();
    const auto starttls = std::find(events.begin(), events.end(), "STARTTLS");
    const auto credentials =
        std::find(events.begin(), events.end(), std::string("CREDENTIALS ") + SmtpTestRelay::USER + " right");
    // Both must be found before their order means anything: a missing CREDENTIALS event would be
    // end(), which also compares as later than STARTTLS.
    ASSERT_NE(starttls, events.end());
    ASSERT_NE(credentials, events.end());
    EXPECT_LT(starttls, credentials);
}

// In none of these may the password leave the process; each fails with a reason and in bounded time.
TEST(SmtpSenderTest, UnsafeOrAbsentRelaysNeverSeeThePassword) {
    const struct {
        const char* Name;
        SmtpTestRelay::Mode Mode;
        // False hands the sender the CA file of a stranger, so the relay's certificate has no
        // trusted issuer.
        bool TrustRelay;
        // "localhost" leads to the same machine but is not the name in the certificate, so only
        // the name check can fail there.
        const char* Host;
        const char* Reason;
    } cases[] = {
        {"no STARTTLS", SmtpTestRelay::Mode::Plain, true, "127.0.0.1", "does not offer STARTTLS"},
        {"untrusted certificate", SmtpTestRelay::Mode::StartTls, false, "127.0.0.1", "not trusted"},
        {"certificate of another name", SmtpTestRelay::Mode::StartTls, true, "localhost", "not trusted"},
        {"sign-in refused", SmtpTestRelay::Mode::RefuseAuth, true, "127.0.0.1", "refused the sign-in"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new relay for each row keeps the recorded events of one case out of the next.
        SmtpTestRelay relay(c.Mode);
        SmtpSettings settings = SettingsFor(relay, c.TrustRelay ? relay.CaFile() : relay.StrangerCaFile());
        settings.Host = c.Host;
        const SmtpResult result = SmtpSender::Send(settings, "no-reply@kelvo.test", {"ann@example.com"}, Message("ann@example.com"));
        EXPECT_FALSE(result.Sent);
        EXPECT_THAT(result.Error, testing::HasSubstr(c.Reason));
        // Error texts tend to end up in logs and on screens, so they must not carry the password.
        EXPECT_THAT(result.Error, testing::Not(testing::HasSubstr(SmtpTestRelay::PASSWORD)));
        EXPECT_TRUE(relay.Messages().empty());
        if (c.Mode == SmtpTestRelay::Mode::RefuseAuth) {
            // Over TLS, to the right relay: the only case where the password may go.
            EXPECT_THAT(relay.Events(), testing::Contains(std::string("CREDENTIALS ") + SmtpTestRelay::USER + " wrong"));
        } else {
            EXPECT_FALSE(relay.SawAuth()) << testing::PrintToString(relay.Events());
        }
    }
}

TEST(SmtpSenderTest, ARelayThatIsNotThereOrHangsFailsInBoundedTime) {
    SmtpSettings settings;
    settings.Host = "127.0.0.1";
    // Nothing is meant to listen on this port, so the connection is refused at once.
    settings.Port = SmtpTestRelay::FreePort();
    settings.User = SmtpTestRelay::USER;
    settings.Password = SmtpTestRelay::PASSWORD;
    settings.Timeout = std::chrono::seconds(2);
    const SmtpResult down = SmtpSender::Send(settings, "no-reply@kelvo.test", {"ann@example.com"}, Message("ann@example.com"));
    EXPECT_FALSE(down.Sent);
    EXPECT_THAT(down.Error, testing::HasSubstr("cannot be reached"));

    SmtpTestRelay hanging(SmtpTestRelay::Mode::Hang);
    settings.Port = hanging.Port();
    // A steady clock, so that a change of the system time cannot bend the measurement.
    const auto start = std::chrono::steady_clock::now();
    const SmtpResult hung = SmtpSender::Send(settings, "no-reply@kelvo.test", {"ann@example.com"}, Message("ann@example.com"));
    EXPECT_FALSE(hung.Sent);
    EXPECT_THAT(hung.Error, testing::HasSubstr("did not answer in time"));
    // The timeout is 2 seconds; the limit of 8 leaves room for a slow machine yet still catches a
    // sender that waits without end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
}

// Checked before any connection: the relay sees nothing at all.
TEST(SmtpSenderTest, BadAddressesAndHostsAreRefusedBeforeConnecting) {
    // The relay and the settings are good, so a failure below comes from the row's own bad value.
    SmtpTestRelay relay(SmtpTestRelay::Mode::StartTls);
    const SmtpSettings settings = SettingsFor(relay, relay.CaFile());
    const struct {
        const char* Name;
        std::string From;
        std::vector<std::string> To;
        std::string Host;
    } cases[] = {
        {"recipient with a line break", "no-reply@kelvo.test", {"ann@example.com\r\nRCPT TO:<eve@example.com>"}, "127.0.0.1"},
        {"recipient without a domain", "no-reply@kelvo.test", {"ann"}, "127.0.0.1"},
        {"no recipient", "no-reply@kelvo.test", {}, "127.0.0.1"},
        {"bad sender", "no reply@kelvo.test", {"ann@example.com"}, "127.0.0.1"},
        {"host with a path", "no-reply@kelvo.test", {"ann@example.com"}, "127.0.0.1/x"},
        {"host with a user", "no-reply@kelvo.test", {"ann@example.com"}, "eve@127.0.0.1"},
    };
    for (const auto& c : cases) {
        // A copy for each row, so that a bad host does not carry over to the next.
        SmtpSettings s = settings;
        s.Host = c.Host;
        // The message is built with a good recipient on purpose: Build throws on line breaks and
        // on an empty list, and the row would then never reach Send.
        const SmtpResult result = SmtpSender::Send(s, c.From, c.To, Message("ann@example.com"));
        EXPECT_FALSE(result.Sent) << c.Name;
        EXPECT_FALSE(result.Error.empty()) << c.Name;
    }
    // One relay serves all rows, so this single check at the end covers each of them.
    EXPECT_TRUE(relay.Events().empty()) << testing::PrintToString(relay.Events());
}

}  // namespace
}  // namespace Kelvo3D::Platform
