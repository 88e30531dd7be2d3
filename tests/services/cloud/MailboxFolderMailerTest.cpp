// The mailbox folder of a device without a relay, as the user (and the scripts) read it: the
// newest mail to an address, and the link in it.

#include "services/cloud/MailboxFolderMailer.h"

#include <gtest/gtest.h>

#include "platform/io/OwnedTemporaryFolder.h"

namespace Kelvo3D::Cloud {
namespace {

AccountMail Mail(std::string to, std::string body) {
    return AccountMail{AccountMail::Kind::Verification, std::move(to), "Confirm your address", std::move(body)};
}

TEST(MailboxFolderMailerTest, TheNewestMailToAnAddressIsFoundByItsHeaderAlone) {
    Platform::OwnedTemporaryFolder folder("kelvo-mailbox");
    auto mailer = MakeMailboxFolderMailer(folder.Path());
    ASSERT_TRUE(mailer->Send(Mail("ann@example.org", "first\r\nhttp://127.0.0.1:1/v1/auth/verify?token=a\r\n")));
    // Sent between ann's two mails, so finding it for bo means passing over a newer mail to
    // somebody else.
    ASSERT_TRUE(mailer->Send(Mail("bo@example.org", "To: ann@example.org\r\nhttp://127.0.0.1:1/v1/auth/verify?token=b\r\n")));
    ASSERT_TRUE(mailer->Send(Mail("ann@example.org", "second\r\nhttp://127.0.0.1:1/v1/auth/verify?token=c\r\n")));

    const auto ann = NewestMailTo(folder.Path(), "ann@example.org");
    // Stops the test here if nothing was found, since the next line dereferences the result.
    ASSERT_TRUE(ann);
    EXPECT_EQ(LinkInMail(ann->Text), "http://127.0.0.1:1/v1/auth/verify?token=c");
    const auto bo = NewestMailTo(folder.Path(), "bo@example.org");
    ASSERT_TRUE(bo);
    EXPECT_EQ(LinkInMail(bo->Text), "http://127.0.0.1:1/v1/auth/verify?token=b");
    EXPECT_FALSE(NewestMailTo(folder.Path(), "example.org")) << "a part of an address is not the address";
    // A folder that does not exist counts as having no mail; an exception would fail the test.
    EXPECT_FALSE(NewestMailTo(folder.Path() / "missing", "ann@example.org"));
}

TEST(MailboxFolderMailerTest, OnlyALineOfTheBodyThatIsAWebAddressIsTheLink) {
    // The link keeps its query and loses the line ending, and the text lines around it are
    // skipped.
    EXPECT_EQ(LinkInMail("To: a@b\r\n\r\nOpen\r\n\r\nhttps://x.example/p?q=1\r\nthanks\r\n"), "https://x.example/p?q=1");
    // The address stands in a header, before the empty line that starts the body, so it does not
    // count.
    EXPECT_FALSE(LinkInMail("To: a@b\r\nX-Link: http://x.example/\r\n\r\nno link here\r\n"));
    // With no empty line there is no body, so even a line that is an address by itself is not
    // taken.
    EXPECT_FALSE(LinkInMail("no headers end\r\nhttp://x.example/"));
    // The last line counts without a line ending.
    EXPECT_EQ(LinkInMail("To: a@b\r\n\r\nhttp://x.example/last"), "http://x.example/last");
}

}  // namespace
}  // namespace Kelvo3D::Cloud
