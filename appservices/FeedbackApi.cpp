/*
 * Builds the feedback mail, sends it through EmailUtility::SendInBackground and records success.
 * SendMail first makes sure there is a support mailbox, then composes the message with its footer
 * and test-builds it. After the relay accepts, it stores the marker in the host's preferences and
 * raises the status event, which lives in the host's state.
 */
#include "appservices/FeedbackApi.h"

#include <sys/utsname.h>

#include <fstream>

#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/Preferences.h"
#include "platform/mail/MailAddress.h"

#ifndef KELVO_VERSION
#define KELVO_VERSION ""
#endif

namespace Kelvo3D::AppServices {
namespace {

struct FeedbackState {
    Platform::Event<bool> OnStatusChanged;
};

// A file that is missing or unreadable gives an empty string, so the footer keeps its label with
// nothing after it.
std::string FirstLine(const char* path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// Joins the distribution's name and the kernel's: PRETTY_NAME="Ubuntu 22.04" on kernel 6.1.0 gives
// "Ubuntu 22.04 Linux 6.1.0". If either source fails, the other stands alone.
std::string OperatingSystem() {
    std::ifstream file("/etc/os-release");
    std::string name;
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
        // 12 is the length of "PRETTY_NAME=".
        name = line.substr(12);
        // The size test keeps a lone quote from counting as both the opening and the closing one.
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    }
    utsname system{};
    if (::uname(&system) == 0) name += (name.empty() ? "" : " ") + std::string(system.sysname) + " " + system.release;
    return name;
}

std::string PlatformName() {
    utsname system{};
    return ::uname(&system) == 0 ? std::string(system.sysname) : std::string();
}

}  // namespace

Platform::Event<bool>& FeedbackApi::OnFeedbackStatusChanged() {
    return Platform::Host::Current().State<FeedbackState>().OnStatusChanged;
}

bool FeedbackApi::HasFeedbackSend() {
    return Platform::Host::Current().GetPreferences().GetInt(FEEDBACK_STATUS_KEY, 0) == 1;
}

void FeedbackApi::SetHasFeedbackSend(bool sent) {
    Platform::Preferences& store = Platform::Host::Current().GetPreferences();
    store.SetInt(FEEDBACK_STATUS_KEY, sent ? 1 : 0);
    store.Save();
}

std::string FeedbackApi::GetFooter(const FeedbackUser& user) {
    return "[USERNAME] " + user.DisplayName + "\n[EMAIL] " + user.Email + "\n[VERSION] " + KELVO_VERSION + "\n" +
           "[PLATFORM] " + PlatformName() + "\n" + "[DEVICE] " + FirstLine("/sys/devices/virtual/dmi/id/product_name") +
           "\n[OPERATION SYSTEM] " + OperatingSystem();
}

Platform::MimeMessage FeedbackApi::FeedbackMessage(const std::string& subject, const std::string& body,
                                                   const FeedbackUser& user, const MailSettings& settings) {
    const bool hasAddress = Platform::MailAddress::IsValid(user.Email);
    // Used in the subject only; a guest or a user with an invalid address is shown there as the
    // support mailbox.
    const std::string from = hasAddress ? user.Email : settings.SupportMailbox;
    Platform::MimeMessage message;
    // Without a relay account the support mailbox writes to itself, which is one more reason
    // SendMail checks that address first.
    message.From = settings.Relay.User.empty() ? settings.SupportMailbox : settings.Relay.User;
    message.To = {settings.SupportMailbox};
    if (hasAddress) message.ReplyTo = user.Email;
    message.Subject = "[FEEDBACK from " + from + "] " + subject;
    message.Body = body + "\n\n" + GetFooter(user);
    return message;
}

Platform::Task<MailOutcome> FeedbackApi::SendMail(std::string subject, std::string body, FeedbackUser user) {
    return SendMail(std::move(subject), std::move(body), std::move(user), MailSettings::Configured(HOST_SETTING));
}

Platform::Task<MailOutcome> FeedbackApi::SendMail(std::string subject, std::string body, FeedbackUser user,
                                                  MailSettings settings) {
    if (!Platform::MailAddress::IsValid(settings.SupportMailbox)) {
        Platform::Log::Warning(std::string("[MAIL] no support mailbox is configured (") + MailSettings::SUPPORT_MAIL + ")");
        co_return MailOutcome{false, std::string("mail: no support mailbox is configured (") + MailSettings::SUPPORT_MAIL + ")"};
    }
    Platform::MimeMessage message;
    // Both composing and building may throw for a malformed message; the caller gets a failed
    // outcome instead, and the marker stays as it was.
    try {
        message = FeedbackMessage(subject, body, user, settings);
        (void)message.Build();  // refuses a bad subject here, before a thread is started
    } catch (const Platform::MailFormatError& error) {
        Platform::Log::Warning(std::string("[MAIL] ") + error.what());
        co_return MailOutcome{false, error.what()};
    }
    auto sending = EmailUtility::SendInBackground(std::move(message), std::move(settings));
    MailOutcome outcome = co_await sending;
    if (outcome.Sent) {
        // Stored before the event is raised, so a listener that calls HasFeedbackSend sees the new
        // value.
        SetHasFeedbackSend(true);
        OnFeedbackStatusChanged().Raise(HasFeedbackSend());
    }
    co_return outcome;
}

}  // namespace Kelvo3D::AppServices
