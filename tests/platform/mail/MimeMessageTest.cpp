/*
 * Checks the text of a mail from its smallest pieces up: Base64, address syntax, then whole
 * messages with their headers, body and attachment. The message tests start from the valid
 * Sample(), change a field where needed and look at what Build returns or throws. Expected encoded
 * parts are computed with MimeMessage::Base64, so those checks lean on the Base64 tests, which
 * compare with fixed strings and line counts.
 */
#include "platform/mail/MimeMessage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "platform/mail/MailAddress.h"

namespace Kelvo3D::Platform {
namespace {

// RFC 4648's own vectors, and bytes that use the two last letters of the alphabet.
TEST(MimeMessageTest, Base64MatchesTheStandardVectors) {
    // The last pair by hand: FB FF is 11111011 11111111, cut into 111110, 111111 and 1111 padded
    // to 111100, which are 62, 63 and 60, or "+", "/" and "8", with one "=" to fill the group.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff", "+/8="},
    };
    // With 0 as the second argument the result has no line breaks, unlike the default used in the
    // next test.
    for (const auto& [bytes, expected] : cases) EXPECT_EQ(MimeMessage::Base64(bytes, 0), expected) << bytes;
}

TEST(MimeMessageTest, Base64LinesAreAtMost76CharactersEndedByCrlf) {
    // 1000 bytes make 334 groups of three, the last one padded, at 4 characters each; 17 lines of
    // 76 take 1292 of them.
    const std::string bytes(1000, 'x');  // 1336 characters: 17 full lines and one of 44
    const std::string text = MimeMessage::Base64(bytes);
    std::istringstream lines(text);
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        // Fatal because back() on an empty string is undefined.
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '\r');
        // getline drops the LF but keeps the CR, which is not counted in the 76.
        EXPECT_LE(line.size() - 1, 76u);
        ++count;
    }
    EXPECT_EQ(count, 18);
}

TEST(MimeMessageTest, AddressSyntax) {
    const struct {
        const char* Address;
        bool Valid;
    } cases[] = {
        {"ann@example.com", true},
        {"ann.lee+obj@mail.example.co.uk", true},
        {"", false},
        {"ann", false},
        {"ann@", false},
        {"@example.com", false},
        {"ann@localhost", false},
        {"ann lee@example.com", false},
        {"ann@example.com\r\nBcc: eve@example.com", false},
        {"ann@exa\nmple.com", false},
        {"<ann@example.com>", false},
        {"ann@example.com,eve@example.com", false},
        {"ann..lee@example.com", false},
        {"ann@-example.com", false},
        {"\"ann\"@example.com", false},
        {"ann@[127.0.0.1]", false},
    };
    for (const auto& c : cases) EXPECT_EQ(MailAddress::IsValid(c.Address), c.Valid) << c.Address;
    // The length of 16 keeps the NUL and what follows; without it the string would end at "ann"
    // and repeat a case above.
    EXPECT_FALSE(MailAddress::IsValid(std::string("ann\0@example.com", 16)));
    // One over the 64 characters that SMTP allows before the "@".
    EXPECT_FALSE(MailAddress::IsValid(std::string(65, 'a') + "@example.com"));
}

MimeMessage Sample() {
    MimeMessage message;
    message.From = "no-reply@kelvo.test";
    message.To = {"ann@example.com"};
    message.Subject = "Your things";
    message.Body = "line one\nline two";
    message.Attachments.push_back({"/tmp/export/2025-03-4--10-00-00.obj", "", "o Cube\nv 1 2 3\n"});
    return message;
}

TEST(MimeMessageTest, HeadersAndPartsAreThere) {
    // Time 0 is the Unix epoch, which pins the Date line to a known value.
    const std::string text = Sample().Build(0);
    EXPECT_THAT(text, testing::StartsWith("Date: Thu, 01 Jan 1970 00:00:00 +0000\r\n"));
    EXPECT_THAT(text, testing::HasSubstr("\r\nFrom: no-reply@kelvo.test\r\nTo: ann@example.com\r\n"));
    EXPECT_THAT(text, testing::HasSubstr("\r\nSubject: Your things\r\n"));
    EXPECT_THAT(text, testing::HasSubstr("\r\nMIME-Version: 1.0\r\n"));
    EXPECT_THAT(text, testing::HasSubstr("@kelvo.test>\r\n"));
    // The attachment is named after the file, without its folders, and typed by its extension.
    EXPECT_THAT(text, testing::HasSubstr("Content-Type: model/obj; name=\"2025-03-4--10-00-00.obj\"\r\n"
                                         "Content-Disposition: attachment; filename=\"2025-03-4--10-00-00.obj\"\r\n"
                                         "Content-Transfer-Encoding: base64\r\n\r\n" +
                                         MimeMessage::Base64("o Cube\nv 1 2 3\n")));
    // The body in canonical form: CRLF line ends.
    EXPECT_THAT(text, testing::HasSubstr(MimeMessage::Base64("line one\r\nline two")));
    // No bare LF anywhere: every line ends with CRLF.
    for (std::size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1))
        ASSERT_EQ(text[i - 1], '\r') << "at " << i;
}

TEST(MimeMessageTest, LineBreaksAndNulInHeaderFieldsAreRefused) {
    // The last entry gives its length so that the NUL stays in the string.
    const std::string injections[] = {"a\r\nBcc: eve@example.com", "a\nb", "a\rb", std::string("a\0b", 3)};
    for (const std::string& bad : injections) {
        // Each field gets a fresh sample, so a throw can come only from the one value that was
        // spoilt.
        MimeMessage subject = Sample();
        subject.Subject = bad;
        EXPECT_THROW((void)subject.Build(), MailFormatError);
        MimeMessage to = Sample();
        to.To = {"ann@example.com" + bad};
        EXPECT_THROW((void)to.Build(), MailFormatError);
        MimeMessage from = Sample();
        from.From = bad + "@example.com";
        EXPECT_THROW((void)from.Build(), MailFormatError);
        MimeMessage name = Sample();
        name.Attachments[0].FileName = "x" + bad + ".obj";
        EXPECT_THROW((void)name.Build(), MailFormatError);
    }
    MimeMessage none = Sample();
    none.To.clear();
    EXPECT_THROW((void)none.Build(), MailFormatError);
}

TEST(MimeMessageTest, TextOutsideAsciiIsEncoded) {
    MimeMessage message = Sample();
    message.Subject = "Grüße aus Köln";
    message.Attachments[0].FileName = "Würfel.obj";
    const std::string text = message.Build(0);
    // 17 bytes of UTF-8 give 24 Base64 characters, 36 with the markers, well inside the 75 allowed
    // for one encoded word.
    EXPECT_THAT(text, testing::HasSubstr("Subject: =?UTF-8?B?" + MimeMessage::Base64("Grüße aus Köln", 0) + "?=\r\n"));
    // In UTF-8 "ü" is the two bytes C3 BC, each written as a percent escape.
    EXPECT_THAT(text, testing::HasSubstr("filename*=UTF-8''W%C3%BCrfel.obj\r\n"));
    // Read as unsigned, since a signed char would turn bytes from 0x80 up into negative numbers
    // that pass the comparison.
    for (unsigned char c : text) ASSERT_LT(c, 0x80);
}

TEST(MimeMessageTest, MimeTypes) {
    EXPECT_EQ(MimeMessage::MimeTypeFor("a.OBJ"), "model/obj");
    EXPECT_EQ(MimeMessage::MimeTypeFor("a.jpeg"), "image/jpeg");
    // A name without an extension gets the general binary type.
    EXPECT_EQ(MimeMessage::MimeTypeFor("a"), "application/octet-stream");
}

}  // namespace
}  // namespace Kelvo3D::Platform
