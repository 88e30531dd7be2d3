/*
 * Turns a mail's fields into one text ready to be handed to a relay. Build checks the addresses,
 * subject and body first, then writes the headers, the body part and the attachments in that
 * order, checking each attachment as it reaches it. Values that are plain ASCII are mostly written
 * as they are, while other text goes through the encoding helpers. Parts are base64 between
 * boundary lines, and a failed check throws, so no partial text is returned.
 */
#include "platform/mail/MimeMessage.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/mail/MailAddress.h"

namespace Kelvo3D::Platform {
namespace {

constexpr const char* CRLF = "\r\n";
// Header lines stay well inside RFC 5322's 78-character advice once folded at encoded words.
constexpr std::size_t ENCODED_WORD_BYTES = 45;

// The message names the field but leaves out the value, so a refused value does not end up in the
// error text.
void RequireSingleLine(std::string_view field, std::string_view value) {
    if (MimeMessage::HasLineBreakOrNul(value))
        throw MailFormatError("mail: the " + std::string(field) + " holds a line break or NUL");
}

// The line-break check comes first so that such an address is reported for that reason and not
// just as invalid.
void RequireAddress(std::string_view field, const std::string& address) {
    RequireSingleLine(field, address);
    if (!MailAddress::IsValid(address))
        throw MailFormatError("mail: the " + std::string(field) + " address is not valid");
}

// Tabs and other control characters count as not plain, so a subject holding a tab is encoded.
// Empty text passes.
bool IsPlainAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x7f;
    });
}

// Gives two lower-case digits per byte, so 16 bytes make 32 characters.
std::string RandomHex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    // This is a runtime_error, not a MailFormatError: a caller that catches only the latter will
    // not see it.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(raw.size())) != 1)
        throw std::runtime_error("mail: no random bytes from the system");
    std::string hex;
    for (char c : raw) {
        char pair[3];
        // Without the cast, a byte such as 0xF0 in a signed char would be widened to fffffff0 and
        // cut to "ff" by the three-character buffer.
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(c));
        hex += pair;
    }
    return hex;
}

// RFC 5322 date in English whatever the locale: "Tue, 03 Jun 2025 10:00:00 +0000".
std::string MailDate(std::time_t date) {
    // The order follows std::tm, where tm_wday counts from Sunday as 0 and tm_mon from January as
    // 0. Fixed tables keep the names out of the locale's reach.
    static constexpr const char* DAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm utc{};
    gmtime_r(&date, &utc);
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", DAYS[utc.tm_wday], utc.tm_mday,
                  MONTHS[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

// UTF-8 text cut into pieces of at most `bytes`, never inside a character.
std::vector<std::string_view> Utf8Pieces(std::string_view text, std::size_t bytes) {
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        // If the cut would fall on a continuation byte (10xxxxxx), it moves back to the start of
        // that character. With a limit of 45 and thirty two-byte characters, offset 45 is inside a
        // character, so the pieces are 44 and 16 bytes.
        std::size_t end = std::min(bytes, text.size());
        while (end < text.size() && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        // Only malformed text, a run of continuation bytes longer than the limit, gets here.
        // Cutting at the full limit keeps the loop moving; `bytes` must not be 0 for the same
        // reason.
        if (end == 0) end = std::min(bytes, text.size());
        pieces.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return pieces;
}

// RFC 2047 encoded words, folded one to a line.
std::string EncodedWords(std::string_view text) {
    std::string result;
    for (std::string_view piece : Utf8Pieces(text, ENCODED_WORD_BYTES)) {
        // The leading space marks the line as a continuation of the same header; without it the
        // next word would be read as a new header.
        if (!result.empty()) result += "\r\n ";
        // A full piece of 45 bytes becomes 60 base64 characters, 72 with the wrapping, which stays
        // under the 75 that RFC 2047 allows for one encoded word.
        result += "=?UTF-8?B?" + MimeMessage::Base64(piece, 0) + "?=";
    }
    return result;
}

std::string SubjectValue(std::string_view subject) {
    // A long ASCII subject is encoded too, because encoding folds it: 900 characters plus
    // "Subject: " still fit RFC 5322's limit of 998 for a line.
    if (IsPlainAscii(subject) && subject.size() <= 900) return std::string(subject);
    return EncodedWords(subject);
}

// Both slash styles count, whatever the platform: "a\b/c.obj" gives "c.obj", and "models/" gives
// an empty name, which Build refuses.
std::string BaseName(std::string_view name) {
    const std::size_t slash = name.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

// The name and filename parameters: quoted ASCII when it can be, else RFC 2231's percent form
// (and an encoded word in "name" for older readers).
std::string NameParameters(const std::string& name, bool disposition) {
    // A quote or backslash would need escaping inside the quoted form, so such names take the
    // encoded form even when they are ASCII.
    const bool quotable = IsPlainAscii(name) && name.find_first_of("\"\\") == std::string::npos;
    if (quotable) return std::string(disposition ? "filename" : "name") + "=\"" + name + "\"";
    if (!disposition) return "name=\"" + EncodedWords(name) + "\"";
    std::string encoded = "filename*=UTF-8''";
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || byte == '.' || byte == '-' || byte == '_') {
            encoded += c;
        } else {
            char escaped[4];
            // Each byte of a UTF-8 character is escaped on its own: "é.txt" becomes "%C3%A9.txt".
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            encoded += escaped;
        }
    }
    return encoded;
}

std::string WithCrlf(std::string_view text) {
    std::string result;
    result.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The CR of a CRLF pair is dropped here and the LF that follows writes the whole pair, so
        // "a\r\nb" does not gain an empty line. A lone CR or LF also becomes CRLF.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n' || text[i] == '\r') {
            result += CRLF;
        } else {
            result += text[i];
        }
    }
    return result;
}

}  // namespace

bool MimeMessage::HasLineBreakOrNul(std::string_view text) {
    // The explicit length of 3 is needed: built from the bare literal, the view would end before
    // the NUL and never look for it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string MimeMessage::Base64(std::string_view bytes, std::size_t lineLength) {
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    encoded.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        // Three bytes fill 24 bits, read back as four 6-bit indexes. For "Ma" the chunk is
        // 0x4D6100, giving 19, 22 and 4, so "TWE", and "=" stands for the absent third byte.
        uint32_t chunk = static_cast<unsigned char>(bytes[i]) << 16;
        if (left > 1) chunk |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (left > 2) chunk |= static_cast<unsigned char>(bytes[i + 2]);
        encoded += ALPHABET[(chunk >> 18) & 63];
        encoded += ALPHABET[(chunk >> 12) & 63];
        encoded += left > 1 ? ALPHABET[(chunk >> 6) & 63] : '=';
        encoded += left > 2 ? ALPHABET[chunk & 63] : '=';
    }
    if (lineLength == 0) return encoded;
    std::string lines;
    lines.reserve(encoded.size() + encoded.size() / lineLength * 2 + 2);
    for (std::size_t i = 0; i < encoded.size(); i += lineLength) {
        lines.append(encoded, i, lineLength);
        lines += CRLF;
    }
    return lines;
}

std::string MimeMessage::MimeTypeFor(std::string_view fileName) {
    // Only the last dot counts, so "a.tar.ZIP" is a zip. A name without a dot leaves the extension
    // empty and falls through to the default.
    const std::size_t dot = fileName.rfind('.');
    std::string extension;
    if (dot != std::string_view::npos)
        for (char c : fileName.substr(dot + 1)) extension += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "obj") return "model/obj";
    if (extension == "txt") return "text/plain";
    if (extension == "json") return "application/json";
    if (extension == "png") return "image/png";
    if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
    if (extension == "zip") return "application/zip";
    return "application/octet-stream";
}

std::string MimeMessage::Build(std::time_t date) const {
    RequireAddress("From", From);
    if (To.empty()) throw MailFormatError("mail: no recipient");
    for (const std::string& to : To) RequireAddress("To", to);
    if (!ReplyTo.empty()) RequireAddress("Reply-To", ReplyTo);
    RequireSingleLine("subject", Subject);
    if (Body.find('\0') != std::string::npos) throw MailFormatError("mail: the body holds a NUL");

    std::string recipients;
    for (const std::string& to : To) recipients += (recipients.empty() ? "" : ",\r\n ") + to;
    // Relies on the address check above: a valid From has an '@', and what follows it becomes the
    // right side of the Message-ID.
    const std::string domain = From.substr(From.rfind('@') + 1);
    // The underscores are outside the base64 alphabet, so no line of an encoded part can equal the
    // boundary.
    const std::string boundary = "=_kelvo_" + RandomHex(16);

    std::string text;
    text += "Date: " + MailDate(date) + CRLF;
    text += "From: " + From + CRLF;
    text += "To: " + recipients + CRLF;
    if (!ReplyTo.empty()) text += "Reply-To: " + ReplyTo + CRLF;
    text += "Subject: " + SubjectValue(Subject) + CRLF;
    text += "Message-ID: <" + RandomHex(16) + "@" + domain + ">" + CRLF;
    text += "MIME-Version: 1.0\r\n";
    text += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n";
    text += CRLF;
    text += "--" + boundary + CRLF;
    text += "Content-Type: text/plain; charset=UTF-8\r\n";
    text += "Content-Transfer-Encoding: base64\r\n\r\n";
    text += Base64(WithCrlf(Body));
    for (const MailAttachment& attachment : Attachments) {
        RequireSingleLine("attachment name", attachment.FileName);
        // A MIME type is guessed from this shortened name, so a dot in a folder name cannot be
        // taken for an extension.
        const std::string name = BaseName(attachment.FileName);
        if (name.empty()) throw MailFormatError("mail: an attachment has no file name");
        const std::string type = attachment.MimeType.empty() ? MimeTypeFor(name) : attachment.MimeType;
        RequireSingleLine("attachment type", type);
        text += "--" + boundary + CRLF;
        text += "Content-Type: " + type + "; " + NameParameters(name, false) + CRLF;
        text += "Content-Disposition: attachment; " + NameParameters(name, true) + CRLF;
        text += "Content-Transfer-Encoding: base64\r\n\r\n";
        text += Base64(attachment.Bytes);
    }
    // The trailing "--" marks the end of the last part; readers need it to tell a complete message
    // from one cut short.
    text += "--" + boundary + "--" + CRLF;
    return text;
}

}  // namespace Kelvo3D::Platform
