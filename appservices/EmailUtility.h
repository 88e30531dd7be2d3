#pragma once
// The product's mail: the export of a creation as an OBJ attachment, and the plumbing the
// feedback mail shares. Relay, account and addresses are deployment settings (see
// platform/util/DeploymentSettings), read when a mail is sent:
//   EXPORT_SMTP_HOST       the relay                     KELVO_SMTP_PORT     its port (587)
//   SENDER_MAIL_ADDRESS    the relay account's user      KELVO_SMTP_CA_FILE  extra CA to trust
//   SENDER_MAIL_PASSWORD   its password (a secret)       KELVO_SMTP_TIMEOUT  seconds a session may take (60)
//   EXPORT_SENDER_ADDRESS  the From of export mails      SUPPORT_MAIL        the support mailbox
//
// A send starts at once and completes on the frame thread with the relay's answer, so a flow
// can tell the user the truth. The attachment is read before SendMail returns: the caller may
// delete the file straight away. STARTTLS is required and the relay's certificate checked
// (platform/mail/SmtpSender.h); the password goes nowhere but to a verified relay.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/mail/MimeMessage.h"
#include "platform/mail/SmtpSender.h"
#include "platform/tasks/Task.h"

namespace Kelvo3D::AppServices {

using MailOutcome = Platform::SmtpResult;

struct MailSettings {
    static constexpr const char* EXPORT_SMTP_HOST = "EXPORT_SMTP_HOST";
    static constexpr const char* EXPORT_SENDER_ADDRESS = "EXPORT_SENDER_ADDRESS";
    static constexpr const char* SENDER_MAIL_ADDRESS = "SENDER_MAIL_ADDRESS";
    static constexpr const char* SENDER_MAIL_PASSWORD = "SENDER_MAIL_PASSWORD";
    static constexpr const char* SUPPORT_MAIL = "SUPPORT_MAIL";
    static constexpr const char* PORT_SETTING = "KELVO_SMTP_PORT";
    static constexpr const char* CA_FILE_SETTING = "KELVO_SMTP_CA_FILE";
    static constexpr const char* TIMEOUT_SETTING = "KELVO_SMTP_TIMEOUT";

    Platform::SmtpSettings Relay;
    std::string ExportFrom;
    std::string SupportMailbox;
    std::string Problem;  // a setting that is malformed; such settings send nothing

    // From the settings, with the relay's host from `hostSetting` (else EXPORT_SMTP_HOST).
    static MailSettings Configured(std::string_view hostSetting = EXPORT_SMTP_HOST);
};

class EmailUtility {
public:
    static constexpr std::string_view EXPORT_SUBJECT = "Your 3D Object(s) from Kelvo";
    static constexpr std::string_view EXPORT_BODY =
        "Thank you for using Kelvo!\nFind your creation attached to this email.\n\nDon't respond to this mail.";
    // Relays commonly refuse mails past 25 MB; a bigger export fails here, before it is sent.
    static constexpr std::uintmax_t MAX_ATTACHMENT_BYTES = 25u * 1024 * 1024;

    // Mails the file at `attachmentPath` to `emailAddress`. Fails at once, without connecting,
    // for an address MailAddress refuses, a file that cannot be read or is too big, or a relay
    // that is not configured.
    static Platform::Task<MailOutcome> SendMail(std::string emailAddress, std::filesystem::path attachmentPath);
    static Platform::Task<MailOutcome> SendMail(std::string emailAddress, std::filesystem::path attachmentPath,
                                                MailSettings settings);

    // Any message, sent on a worker thread; completes on the frame thread. Outcomes are logged
    // with "[MAIL] " (never the password, never the message).
    static Platform::Task<MailOutcome> SendInBackground(Platform::MimeMessage message, MailSettings settings);

    // Blocking, with the same checks (the command line's way).
    static MailOutcome Deliver(const Platform::MimeMessage& message, const MailSettings& settings);
    // The export mail of a file already read.
    static Platform::MimeMessage ExportMessage(const std::string& emailAddress, const std::string& from,
                                               const std::string& fileName, std::string bytes);
    // Reads an attachment within MAX_ATTACHMENT_BYTES; an error text when it cannot.
    static std::string ReadAttachment(const std::filesystem::path& path, std::string& bytes);
};

}  // namespace Kelvo3D::AppServices
