// kelvo-doc mail-obj mails the same file kelvo-doc obj writes, and says 0 only when the relay took it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/platform/mail/SmtpTestRelay.h"

namespace Kelvo3D::Apps {
namespace {

using Tests::SmtpTestRelay;

// Gives the command's exit code, taken out of the wait status that std::system returns: a tool
// that exits with 1 yields a status of 256 on Linux and 1 here. A command ended by a signal gives
// -1, which matches neither the 0 nor the 1 the tests expect.
int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(KelvoDocMailTest, MailsTheSceneAsItsObjFileAndFailsWhenTheRelayIsDown) {
    SmtpTestRelay relay(SmtpTestRelay::Mode::StartTls);
    const std::string folder = relay.Folder().string();
    const std::string tool = std::string("'") + KELVO_DOC_TOOL + "'";
    ASSERT_EQ(Shell(tool + " primitive torus '" + folder + "/scene.kelvo'"), 0);
    // This file is the yardstick: the mailed attachment is compared with it byte for byte below.
    ASSERT_EQ(Shell(tool + " obj '" + folder + "/scene.kelvo' '" + folder + "/scene.obj'"), 0);

    // Written in front of the command, these settings reach that one process and leave the test's
    // own environment alone. The port is left out because each run adds its own.
    const std::string environment = std::string("KELVO_CONFIG_FILE=/nonexistent EXPORT_SMTP_HOST=127.0.0.1 ") +
                                    "EXPORT_SENDER_ADDRESS=no-reply@kelvo.test SENDER_MAIL_ADDRESS=" + SmtpTestRelay::USER +
                                    " SENDER_MAIL_PASSWORD=" + SmtpTestRelay::PASSWORD + " KELVO_SMTP_CA_FILE='" +
                                    relay.CaFile() + "' KELVO_SMTP_TIMEOUT=10 ";
    const std::string mail = tool + " mail-obj '" + folder + "/scene.kelvo' ann@example.com 2>'" + folder + "/err.txt'";
    ASSERT_EQ(Shell(environment + "KELVO_SMTP_PORT=" + std::to_string(relay.Port()) + " " + mail), 0)
        << SmtpTestRelay::Read(folder + "/err.txt");
    const auto messages = relay.Messages();
    ASSERT_EQ(messages.size(), 1u);
    const std::string& text = messages[0];
    const std::size_t part = text.find("Content-Type: model/obj");
    ASSERT_NE(part, std::string::npos);
    // The part's headers end at the first empty line, so the base64 starts four bytes after that
    // CRLF pair and runs to the next boundary.
    const std::size_t start = text.find("\r\n\r\n", part) + 4;
    EXPECT_EQ(SmtpTestRelay::DecodeBase64(text.substr(start, text.find("\r\n--", start) - start)), SmtpTestRelay::Read(folder + "/scene.obj"));

    // The same command, aimed at a port other than the relay's; its 2> empties err.txt first, so
    // the checks below see this run's errors alone.
    EXPECT_EQ(Shell(environment + "KELVO_SMTP_PORT=" + std::to_string(SmtpTestRelay::FreePort()) + " " + mail), 1);
    EXPECT_THAT(SmtpTestRelay::Read(folder + "/err.txt"), testing::HasSubstr("cannot be reached"));
    EXPECT_THAT(SmtpTestRelay::Read(folder + "/err.txt"), testing::Not(testing::HasSubstr(SmtpTestRelay::PASSWORD)));
    // Inside single quotes the shell passes the line break on as part of the address, which must
    // not turn into a second header.
    EXPECT_EQ(Shell(environment + tool + " mail-obj '" + folder + "/scene.kelvo' 'ann@example.com\nBcc: x@y.z' 2>/dev/null"), 1);
    EXPECT_EQ(relay.Messages().size(), 1u);
}

}  // namespace
}  // namespace Kelvo3D::Apps
