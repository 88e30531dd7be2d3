/*
 * Sends real mails through a relay run by the test on this machine, and checks both what arrives
 * and how failures are reported. A send returns a task; the tests tick the host until it is done,
 * then read its outcome and what the relay recorded. Bad input has to fail before the relay sees
 * any traffic, and the password must not show up in the log. The last two tests need no relay:
 * they cover where settings come from and how export files are named.
 */
#include "appservices/EmailUtility.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "platform/util/DeploymentSettings.h"
#include "appservices/ExportMail.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/mail/MimeMessage.h"
#include "tests/platform/mail/SmtpTestRelay.h"

namespace Kelvo3D::AppServices {
namespace {

using Tests::SmtpTestRelay;

// Pulls a part's base64 out of a received message and decodes it.
std::string DecodedPart(const std::string& message, const std::string& headerLine) {
    const std::size_t header = message.find(headerLine);
    // A missing part gives a text that equals no expected content, so the comparison fails and
    // names the header it looked for.
    if (header == std::string::npos) return "<no part " + headerLine + ">";
    // The part's headers end at the first empty line after the one found; the content runs from
    // there to the next boundary.
    const std::size_t start = message.find("\r\n\r\n", header) + 4;
    const std::size_t end = message.find("\r\n--", start);
    return SmtpTestRelay::DecodeBase64(message.substr(start, end - start));
}

class EmailUtilityTest : public testing::Test {
protected:
    // A complete set of settings that the relay accepts, including its user and password and the
    // certificate file to check it against. Failure tests start from less.
    MailSettings SettingsFor(const SmtpTestRelay& relay) const {
        MailSettings settings;
        settings.Relay.Host = "127.0.0.1";
        settings.Relay.Port = relay.Port();
        settings.Relay.User = SmtpTestRelay::USER;
        settings.Relay.Password = SmtpTestRelay::PASSWORD;
        settings.Relay.CaFile = relay.CaFile();
        settings.Relay.Timeout = std::chrono::seconds(10);
        settings.ExportFrom = "no-reply@kelvo.test";
        settings.SupportMailbox = "support@kelvo.test";
        return settings;
    }

    // Frames until the task is done, 20 s at most of real time.
    template <typename T>
    void RunUntilDone(Platform::Task<T>& task) {
        // The limit is in real time because the relay answers over a real connection. It is twice
        // the relay's 10 second timeout, so a send that times out can still report its outcome.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!task.IsDone() && std::chrono::steady_clock::now() < deadline) {
            _host.Tick(1.0 / 60.0);
            // Gives the relay time to work between frames, which would otherwise spin without
            // pause.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(task.IsDone()) << "no outcome in 20 s";
    }

    std::filesystem::path WriteFile(const std::string& name, const std::string& bytes) {
        const auto path = _folder.Path() / name;
        // The stream is a temporary and closes here, so the file is complete when the path is
        // returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    Platform::Host _host;
    Platform::CapturingLogSink _log;
    Platform::OwnedTemporaryFolder _folder{"kelvo-mail-test"};
};

TEST_F(EmailUtilityTest, TheExportArrivesWholeAndTheFileMayGoAtOnce) {
    SmtpTestRelay relay(SmtpTestRelay::Mode::StartTls);
    // Every byte value and CRLFs of its own: base64 must carry them unchanged.
    std::string obj = "o Cube\r\nv 1 2 -3\n\nf 1/1/1 2/2/2 3/3/3\n.\n";
    for (int i = 0; i < 256; ++i) obj += static_cast<char>(i);
    // Far longer than the 1000 bytes SMTP allows for a line, so the content has to be broken up on
    // the way and joined again.
    obj += std::string(5000, 'v');
    const auto path = WriteFile("2025-03-4--10-00-00.obj", obj);

    auto sending = EmailUtility::SendMail("ann@example.com", path, SettingsFor(relay));
    // The file's content must therefore have been taken in before SendMail returned.
    std::filesystem::remove(path);  // the caller's clean-up may come before the relay answers
    RunUntilDone(sending);
    ASSERT_TRUE(sending.Result().Sent) << sending.Result().Error;

    const auto messages = relay.Messages();
    ASSERT_EQ(messages.size(), 1u);
    const std::string& mail = messages[0];
    EXPECT_EQ(DecodedPart(mail, "filename=\"2025-03-4--10-00-00.obj\""), obj);
    EXPECT_THAT(mail, testing::HasSubstr("Content-Type: model/obj; name=\"2025-03-4--10-00-00.obj\""));
    EXPECT_THAT(mail, testing::HasSubstr("Subject: Your 3D Object(s) from Kelvo\r\n"));
    EXPECT_THAT(mail, testing::HasSubstr("From: no-reply@kelvo.test\r\n"));
    EXPECT_EQ(DecodedPart(mail, "Content-Type: text/plain"),
              "Thank you for using Kelvo!\r\nFind your creation attached to this email.\r\n\r\nDon't respond to this mail.");
    // The envelope is what the relay acts on, apart from the From and To lines inside the message:
    // the sender comes first, then the one recipient.
    EXPECT_EQ(relay.Envelope(1), (std::vector<std::string>{"no-reply@kelvo.test", "ann@example.com"}));
    for (const std::string& line : _log.Lines()) EXPECT_THAT(line, testing::Not(testing::HasSubstr(SmtpTestRelay::PASSWORD)));
}

TEST_F(EmailUtilityTest, AnEmptySceneIsStillMailedAsAnEmptyFile) {
    SmtpTestRelay relay(SmtpTestRelay::Mode::StartTls);
    const char* own = std::getenv("KELVO_DATA_HOME");
    // Copied at once, because the setenv below may invalidate the pointer getenv returned.
    const std::string previous = own ? own : "";
    ::setenv("KELVO_DATA_HOME", _folder.Path().c_str(), 1);
    // The variable is put back before any check runs, so a failed assertion cannot leave the
    // changed folder to later tests.
    auto sending = ExportMail::SendObjToEmail("ann@example.com", {}, SettingsFor(relay));
    if (previous.empty()) {
        ::unsetenv("KELVO_DATA_HOME");
    } else {
        ::setenv("KELVO_DATA_HOME", previous.c_str(), 1);
    }
    RunUntilDone(sending);
    ASSERT_TRUE(sending.Result().Sent) << sending.Result().Error;
    const auto messages = relay.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0], testing::HasSubstr("Content-Disposition: attachment; filename=\""));
    // Zero bytes encode to no base64 at all, so the boundary follows directly on the empty line
    // that ends the headers.
    EXPECT_THAT(messages[0], testing::HasSubstr(".obj\"\r\nContent-Transfer-Encoding: base64\r\n\r\n--"));
    // Nothing is left in the data folder.
    for (const auto& entry : std::filesystem::directory_iterator(_folder.Path()))
        EXPECT_NE(entry.path().extension(), ".obj") << entry.path();
}

// The failures a user must hear about: each is an outcome, never "sent", and the relay is sent
// no password unless it is the verified one.
TEST_F(EmailUtilityTest, FailuresAreReportedNotSuccess) {
    const auto path = WriteFile("a.obj", "o A\n");
    // One row per failure. Up says whether a relay is started at all, and Reason is a piece of the
    // error the user would get.
    const struct {
        const char* Name;
        SmtpTestRelay::Mode Mode;
        bool Up;
        std::string Address;
        const char* Reason;
    } cases[] = {
        {"relay down", SmtpTestRelay::Mode::StartTls, false, "ann@example.com", "cannot be reached"},
        {"no STARTTLS", SmtpTestRelay::Mode::Plain, true, "ann@example.com", "STARTTLS"},
        {"sign-in refused", SmtpTestRelay::Mode::RefuseAuth, true, "ann@example.com", "refused the sign-in"},
        {"line break in the address", SmtpTestRelay::Mode::StartTls, true, "ann@example.com\r\nBcc: eve@example.com", "not valid"},
        {"no domain", SmtpTestRelay::Mode::StartTls, true, "ann", "not valid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Optional because the first row runs without a relay; the others each get a fresh one, so
        // no events carry over from row to row.
        std::optional<SmtpTestRelay> relay;
        MailSettings settings;
        if (c.Up) {
            relay.emplace(c.Mode);
            settings = SettingsFor(*relay);
        } else {
            settings.Relay.Host = "127.0.0.1";
            settings.Relay.Port = SmtpTestRelay::FreePort();
            // The sender is filled in so that the missing connection is reported and not a missing
            // setting.
            settings.ExportFrom = "no-reply@kelvo.test";
        }
        auto sending = EmailUtility::SendMail(c.Address, path, settings);
        RunUntilDone(sending);
        EXPECT_FALSE(sending.Result().Sent);
        EXPECT_THAT(sending.Result().Error, testing::HasSubstr(c.Reason));
        EXPECT_THAT(_log.Lines(Platform::LogLevel::Warning), testing::Contains(testing::HasSubstr("[MAIL] ")));
        if (relay) {
            EXPECT_TRUE(relay->Messages().empty());
            // Refusing the sign-in is the one row where the relay has to see an attempt. In the
            // others the send ends earlier, so no credentials may have gone out; without STARTTLS
            // they would travel unencrypted.
            if (c.Mode != SmtpTestRelay::Mode::RefuseAuth) {
                EXPECT_FALSE(relay->SawAuth());
            }
            if (std::string(c.Reason) == "not valid") {
                EXPECT_TRUE(relay->Events().empty()) << "checked before connecting";
            }
        }
        for (const std::string& line : _log.Lines()) {
            EXPECT_THAT(line, testing::Not(testing::HasSubstr(SmtpTestRelay::PASSWORD)));
            // The address with a line break must not reach the log unchanged, where it could pass
            // for a line of its own.
            EXPECT_THAT(line, testing::Not(testing::HasSubstr("\r\n")));
        }
        // Each row has to log its own warning, and would otherwise pass on the one before it.
        _log.Clear();
    }
}

TEST_F(EmailUtilityTest, AMissingFileOrRelayFailsAtOnce) {
    // Filled in step by step: with nothing set the error names the sender, and once that is given
    // it names the host.
    MailSettings unconfigured;
    auto noRelay = EmailUtility::SendMail("ann@example.com", WriteFile("a.obj", "o A\n"), unconfigured);
    RunUntilDone(noRelay);
    EXPECT_FALSE(noRelay.Result().Sent);
    EXPECT_THAT(noRelay.Result().Error, testing::HasSubstr("EXPORT_SENDER_ADDRESS"));

    unconfigured.ExportFrom = "no-reply@kelvo.test";
    auto noHost = EmailUtility::SendMail("ann@example.com", WriteFile("a.obj", "o A\n"), unconfigured);
    RunUntilDone(noHost);
    EXPECT_THAT(noHost.Result().Error, testing::HasSubstr("EXPORT_SMTP_HOST"));

    // The host is still unset, yet the error is about the attachment, so the file problem takes
    // precedence. No frame is run before the check: the task comes back already done.
    auto noFile = EmailUtility::SendMail("ann@example.com", _folder.Path() / "gone.obj", unconfigured);
    ASSERT_TRUE(noFile.IsDone()) << "fails before any send starts";
    EXPECT_THAT(noFile.Result().Error, testing::HasSubstr("cannot read the attachment"));
}

TEST_F(EmailUtilityTest, SettingsComeFromTheEnvironmentThenTheFile) {
    const auto file = _folder.Path() / "kelvo3d.conf";
    // Covers a comment line and spaces on both sides of the equals sign as well as none.
    std::ofstream(file) << "# relay\nEXPORT_SMTP_HOST = smtp.kelvo.test\nKELVO_SMTP_PORT=2525\n"
                           "SENDER_MAIL_PASSWORD=fromTheFile00000\nSUPPORT_MAIL=support@kelvo.test\n";
    ::setenv(Platform::DeploymentSettings::FILE_VARIABLE, file.c_str(), 1);
    ::setenv("SENDER_MAIL_PASSWORD", "fromTheEnvironmt", 1);
    const MailSettings settings = MailSettings::Configured();
    ::unsetenv("SENDER_MAIL_PASSWORD");
    EXPECT_EQ(settings.Relay.Host, "smtp.kelvo.test");
    EXPECT_EQ(settings.Relay.Port, 2525);
    // The password is set in both places and the environment wins; the host, port and mailbox are
    // read from the file.
    EXPECT_EQ(settings.Relay.Password, "fromTheEnvironmt");
    EXPECT_EQ(settings.SupportMailbox, "support@kelvo.test");
    EXPECT_TRUE(settings.Problem.empty());

    // Opening the file for writing empties it, so this line is all it holds. The whole value has
    // to be a number: 587 with a letter behind it is reported in Problem and not cut down to 587.
    std::ofstream(file) << "KELVO_SMTP_PORT=587x\n";
    EXPECT_THAT(MailSettings::Configured().Problem, testing::HasSubstr("KELVO_SMTP_PORT"));
    std::ofstream(file) << "\n";
    // With no port in the file the default applies.
    EXPECT_EQ(MailSettings::Configured().Relay.Port, 587);
    ::unsetenv(Platform::DeploymentSettings::FILE_VARIABLE);
}

TEST_F(EmailUtilityTest, ExportFileNamesFollowTheDayMonthPattern) {
    std::tm moment{};
    // std::tm counts years from 1900 and months from 0, so 2025 is stored as 125 and March as 2.
    moment.tm_year = 2025 - 1900;
    moment.tm_mon = 2;  // March: no leading zero
    moment.tm_mday = 4;
    moment.tm_hour = 9;
    moment.tm_min = 5;
    moment.tm_sec = 7;
    // -1 lets mktime find out whether summer time applies, so the hour stays 9 in any time zone
    // with that local time.
    moment.tm_isdst = -1;
    // The day comes before the month and alone is padded: the 4th of March gives 04-3, while all
    // parts of the time have two digits.
    EXPECT_EQ(ExportMail::ExportFileName(std::mktime(&moment)), "2025-04-3--09-05-07");
}

}  // namespace
}  // namespace Kelvo3D::AppServices
