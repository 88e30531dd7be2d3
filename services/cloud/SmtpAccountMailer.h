#pragma once
// Account mails (verification, password reset) handed to an SMTP relay, for a service whose
// users are real: the same sender as the app's export mail, so STARTTLS with a verified relay is
// required before the account's password is ever sent.
//
// Deployment settings (environment or settings file):
//   KELVO_CLOUD_SMTP_HOST       the relay; unset keeps mails in the store's outbox
//   KELVO_CLOUD_SMTP_PORT       default 587
//   KELVO_CLOUD_SMTP_USER       the relay account (no AUTH when unset)
//   KELVO_CLOUD_SMTP_PASSWORD   its password: a secret, never logged
//   KELVO_CLOUD_SMTP_CA_FILE    extra CA trusted for the relay
//   KELVO_CLOUD_MAIL_FROM       From and return path; defaults to the relay account

#include <memory>
#include <optional>
#include <string>

#include "platform/mail/SmtpSender.h"
#include "services/cloud/AccountMailer.h"

namespace Kelvo3D::Cloud {

struct SmtpMailerSettings {
    Platform::SmtpSettings Relay;
    std::string From;

    // None when no relay is configured. A malformed port or a missing From is an error
    // (std::invalid_argument naming the setting), so a half-configured service does not start.
    static std::optional<SmtpMailerSettings> Configured();
};

std::unique_ptr<AccountMailer> MakeSmtpMailer(SmtpMailerSettings settings);

}  // namespace Kelvo3D::Cloud
