#pragma once
// The feedback mail to the support mailbox, with a footer that describes the user and the
// device, and the "feedback was sent" marker (preference "feedback_has_send", 1 once sent).
//
// The mail goes From the relay account (SENDER_MAIL_ADDRESS), with the user's address as
// Reply-To: a submission relay refuses or flags a From that is not its account's. The subject
// still names the user: "[FEEDBACK from <address>] <subject>". A subject with a line break or
// NUL is refused, never sent. The relay's host is FEEDBACK_SMTP_HOST, else EXPORT_SMTP_HOST.
//
// The marker is set, and OnFeedbackStatusChanged raised, when the relay has accepted the mail:
// a failed mail is not counted as sent, and the caller hears the outcome.

#include <string>
#include <string_view>

#include "appservices/EmailUtility.h"
#include "platform/events/Event.h"
#include "platform/tasks/Task.h"

namespace Kelvo3D::AppServices {

// The signed-in user as the footer and the sender need them; empty for a guest.
struct FeedbackUser {
    std::string DisplayName;
    std::string Email;
};

class FeedbackApi {
public:
    static constexpr const char* HOST_SETTING = "FEEDBACK_SMTP_HOST";
    static constexpr int PORT = Platform::SmtpSettings::DEFAULT_PORT;
    static constexpr bool ENABLE_SSL = true;
    static constexpr std::string_view FEEDBACK_STATUS_KEY = "feedback_has_send";

    // Per host run.
    static Platform::Event<bool>& OnFeedbackStatusChanged();

    static Platform::Task<MailOutcome> SendMail(std::string subject, std::string body, FeedbackUser user = {});
    static Platform::Task<MailOutcome> SendMail(std::string subject, std::string body, FeedbackUser user,
                                                MailSettings settings);

    static bool HasFeedbackSend();
    static void SetHasFeedbackSend(bool sent);

    // Six lines: user name, e-mail, version, platform, device model, operating system.
    static std::string GetFooter(const FeedbackUser& user);
    // The message SendMail sends; throws Platform::MailFormatError for a subject with a line break.
    static Platform::MimeMessage FeedbackMessage(const std::string& subject, const std::string& body,
                                                 const FeedbackUser& user, const MailSettings& settings);
};

}  // namespace Kelvo3D::AppServices
