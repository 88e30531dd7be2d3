#pragma once
// One mail as RFC 5322 text with MIME parts: a plain-text body and any number of attachments,
// each base64 in lines of at most 76 characters, every line ended by CRLF.
//
// Header values often come from users (a typed address, a feedback subject). Build() refuses any
// CR, LF or NUL in them, and in attachment names, with MailFormatError: such a character would
// let the text add headers of its own. Addresses must pass MailAddress::IsValid. A subject or a
// file name outside ASCII is written as RFC 2047 / RFC 2231 encoded words.

#include <cstdint>
#include <ctime>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvo3D::Platform {

class MailFormatError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

struct MailAttachment {
    std::string FileName;  // the name the recipient sees, without folders
    std::string MimeType;  // empty: MimeMessage::MimeTypeFor(FileName)
    std::string Bytes;
};

struct MimeMessage {
    std::string From;
    std::vector<std::string> To;
    std::string ReplyTo;  // optional
    std::string Subject;
    std::string Body;  // UTF-8; "\n" or "\r\n" line breaks
    std::vector<MailAttachment> Attachments;

    static constexpr std::size_t BASE64_LINE_LENGTH = 76;

    // The whole message. `date` is the Date header's time; the boundary and Message-ID are
    // random. Throws MailFormatError naming the field and the fault.
    std::string Build(std::time_t date = std::time(nullptr)) const;

    // By file extension, case-insensitive: .obj model/obj, .txt text/plain, .json
    // application/json, .png image/png, .jpg/.jpeg image/jpeg, .zip application/zip; else
    // application/octet-stream.
    static std::string MimeTypeFor(std::string_view fileName);
    // Base64 of `bytes` in lines of `lineLength` characters ended by CRLF (0: one line, no CRLF).
    static std::string Base64(std::string_view bytes, std::size_t lineLength = BASE64_LINE_LENGTH);
    // True when `text` holds a CR, LF or NUL.
    static bool HasLineBreakOrNul(std::string_view text);
};

}  // namespace Kelvo3D::Platform
