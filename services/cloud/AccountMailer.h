#pragma once
// How the core sends its account mails (e-mail verification, password reset). The core builds
// the mail; a mailer only delivers it. The outbox mailer keeps them in the store's outbox table;
// an SMTP sender (platform/mail) plugs in here in its place.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Kelvo3D::Cloud {

class CloudStore;

struct AccountMail {
    enum class Kind { Verification, PasswordReset };
    Kind What = Kind::Verification;
    std::string To;
    std::string Subject;
    std::string Body;  // holds the link with the one-time token: never log it
};

class AccountMailer {
public:
    virtual ~AccountMailer() = default;
    // False when the mail could not be handed over; the core then answers 503.
    virtual bool Send(const AccountMail& mail) = 0;
};

std::string_view ToString(AccountMail::Kind kind);

// Records every mail in the store's outbox and logs "mail queued" with its kind, never its body.
std::unique_ptr<AccountMailer> MakeOutboxMailer(CloudStore& store, std::function<std::int64_t()> now);

}  // namespace Kelvo3D::Cloud
