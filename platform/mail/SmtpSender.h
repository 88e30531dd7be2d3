#pragma once
// Hands one finished message to an SMTP submission relay through libcurl. Blocking: callers run
// it off the frame thread (appservices/EmailUtility does).
//
// The connection is always upgraded with STARTTLS before anything else is said (CURLUSESSL_ALL),
// with the relay's certificate and host name verified; a relay that offers no STARTTLS, or whose
// certificate does not check out, ends the session before AUTH, so the password never leaves
// the process over an unprotected or unauthenticated line. `CaFile` adds a CA bundle to the
// system's trust, it does not replace it.
//
// The password is never written anywhere: not in the result, not in the log.

#include <chrono>
#include <string>
#include <vector>

namespace Kelvo3D::Platform {

struct SmtpSettings {
    static constexpr int DEFAULT_PORT = 587;

    std::string Host;  // a host name or an IP address; "[v6]" for IPv6
    int Port = DEFAULT_PORT;
    std::string User;      // empty: no AUTH
    std::string Password;  // a secret
    std::string CaFile;    // optional extra trust
    std::chrono::milliseconds ConnectTimeout{10'000};
    // The whole session, so that a relay that stops answering cannot hold a send for ever.
    std::chrono::milliseconds Timeout{60'000};
};

struct SmtpResult {
    bool Sent = false;
    std::string Error;  // empty when sent; otherwise what went wrong, for the log and the user
};

class SmtpSender {
public:
    // Sends `message` (RFC 5322 text with CRLF line ends, see MimeMessage) to `recipients`
    // with `envelopeFrom` as the return path. Every address is checked with MailAddress and the
    // host's syntax before any connection is made.
    static SmtpResult Send(const SmtpSettings& settings, const std::string& envelopeFrom,
                           const std::vector<std::string>& recipients, const std::string& message);
};

}  // namespace Kelvo3D::Platform
