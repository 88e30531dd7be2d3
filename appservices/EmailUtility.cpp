/*
 * Turns deployment settings and a file into a mail and hands it to an SMTP relay. SendMail checks
 * the recipient, reads the attachment and checks the From address, then ExportMessage assembles
 * the mail. SendInBackground runs the blocking Deliver on a thread of its own and waits for the
 * answer; mails built elsewhere can enter there. A malformed port or time-out travels along in
 * MailSettings::Problem until Deliver refuses it, and these refusals come back as a MailOutcome
 * with an error text.
 */
#include "appservices/EmailUtility.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/util/DeploymentSettings.h"
#include "platform/host/Log.h"
#include "platform/mail/MailAddress.h"
#include "platform/tasks/Awaitables.h"

namespace Kelvo3D::AppServices {
namespace {

MailOutcome Failure(std::string error) { return {false, std::move(error)}; }

// Accepts plain decimal digits for a value of at least 1. The end check refuses trailing text, so
// "587x" fails although 587 was parsed; a leading space or plus sign, a number too big for int and
// "0" fail too.
std::optional<int> PositiveNumber(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
    return value;
}

}  // namespace

MailSettings MailSettings::Configured(std::string_view hostSetting) {
    MailSettings settings;
    settings.Relay.Host = Platform::DeploymentSettings::Get(hostSetting).value_or(Platform::DeploymentSettings::Get(EXPORT_SMTP_HOST, ""));
    settings.Relay.User = Platform::DeploymentSettings::Get(SENDER_MAIL_ADDRESS, "");
    settings.Relay.Password = Platform::DeploymentSettings::Get(SENDER_MAIL_PASSWORD, "");
    settings.Relay.CaFile = Platform::DeploymentSettings::Get(CA_FILE_SETTING, "");
    settings.ExportFrom = Platform::DeploymentSettings::Get(EXPORT_SENDER_ADDRESS, "");
    settings.SupportMailbox = Platform::DeploymentSettings::Get(SUPPORT_MAIL, "");
    if (auto port = Platform::DeploymentSettings::Get(PORT_SETTING)) {
        const auto number = PositiveNumber(*port);
        // A value outside 1 to 65535 leaves the relay's default port in place and is noted in
        // Problem, so the mail is refused instead of going out on a port nobody asked for.
        if (number && *number <= 65535) {
            settings.Relay.Port = *number;
        } else {
            settings.Problem = std::string(PORT_SETTING) + " is not a port: '" + *port + "'";
        }
    }
    if (auto timeout = Platform::DeploymentSettings::Get(TIMEOUT_SETTING)) {
        if (const auto seconds = PositiveNumber(*timeout)) {
            settings.Relay.Timeout = std::chrono::seconds(*seconds);
            // Connecting is part of the session, so its limit may not exceed the whole: a time-out
            // of 5 seconds cuts a longer connect time-out to 5, while a long one leaves it as it
            // is.
            settings.Relay.ConnectTimeout = std::min(settings.Relay.ConnectTimeout, settings.Relay.Timeout);
        } else {
            settings.Problem = std::string(TIMEOUT_SETTING) + " is not a number of seconds: '" + *timeout + "'";
        }
    }
    return settings;
}

// Returns an empty string on success and the error text otherwise; `bytes` is written only on
// success.
std::string EmailUtility::ReadAttachment(const std::filesystem::path& path, std::string& bytes) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return "mail: cannot read the attachment " + path.string() + ": " + error.message();
    // The size is checked before anything is loaded, so an oversized file costs no memory. Exactly
    // 26214400 bytes still passes.
    if (size > MAX_ATTACHMENT_BYTES)
        return "mail: the attachment " + path.filename().string() + " is over " +
               std::to_string(MAX_ATTACHMENT_BYTES / (1024 * 1024)) + " MiB";
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    // A file that could not be opened leaves the stream failed without end-of-file, which is what
    // this tells apart; an empty file passes and gives empty bytes.
    if (!file && !file.eof()) return "mail: cannot read the attachment " + path.string();
    bytes = std::move(text).str();
    return {};
}

Platform::MimeMessage EmailUtility::ExportMessage(const std::string& emailAddress, const std::string& from,
                                                  const std::string& fileName, std::string bytes) {
    Platform::MimeMessage message;
    message.From = from;
    message.To = {emailAddress};
    message.Subject = std::string(EXPORT_SUBJECT);
    message.Body = std::string(EXPORT_BODY);
    message.Attachments.push_back({fileName, "", std::move(bytes)});
    return message;
}

MailOutcome EmailUtility::Deliver(const Platform::MimeMessage& message, const MailSettings& settings) {
    // Comes before the host check and any connection, because the Relay fields hold defaults where
    // a setting was malformed.
    if (!settings.Problem.empty()) return Failure("mail: " + settings.Problem);
    if (settings.Relay.Host.empty()) return Failure(std::string("mail: no relay is configured (") + MailSettings::EXPORT_SMTP_HOST + ")");
    std::string text;
    // On the worker thread an exception leaving the thread function would end the process, so a
    // format error is turned into an outcome here.
    try {
        text = message.Build();
    } catch (const Platform::MailFormatError& error) {
        return Failure(error.what());
    }
    return Platform::SmtpSender::Send(settings.Relay, message.From, message.To, text);
}

Platform::Task<MailOutcome> EmailUtility::SendInBackground(Platform::MimeMessage message, MailSettings settings) {
    struct Shared {
        std::atomic<bool> Done{false};
        MailOutcome Outcome;
    };
    // Jointly owned by the worker and the waiting coroutine, so whichever finishes last frees it.
    auto shared = std::make_shared<Shared>();
    // Detached: the thread owns the message and the settings, and the answer goes to state it
    // shares, so a host that ends first leaves it nothing dangling. The session's own time-out
    // bounds its life.
    std::thread([shared, message = std::move(message), settings = std::move(settings)] {
        shared->Outcome = Deliver(message, settings);
        // Must follow the write of Outcome: the release store pairs with the acquire load in the
        // wait below, which makes the whole Outcome visible once Done reads true.
        shared->Done.store(true, std::memory_order_release);
    }).detach();
    auto answered = Platform::WaitUntil([shared] { return shared->Done.load(std::memory_order_acquire); });
    co_await answered;
    // Moving it out needs no lock, as the worker does not touch Outcome after setting Done.
    MailOutcome outcome = std::move(shared->Outcome);
    if (outcome.Sent) {
        Platform::Log::Info("[MAIL] the relay accepted the message");
    } else {
        Platform::Log::Warning("[MAIL] " + outcome.Error);
    }
    co_return outcome;
}

// The settings are read anew for each call, and then the other overload does the work.
Platform::Task<MailOutcome> EmailUtility::SendMail(std::string emailAddress, std::filesystem::path attachmentPath) {
    return SendMail(std::move(emailAddress), std::move(attachmentPath), MailSettings::Configured());
}

Platform::Task<MailOutcome> EmailUtility::SendMail(std::string emailAddress, std::filesystem::path attachmentPath,
                                                   MailSettings settings) {
    // The cheapest check comes first, before the file is touched. The log line leaves the address
    // out.
    if (!Platform::MailAddress::IsValid(emailAddress)) {
        Platform::Log::Warning("[MAIL] refused an export to an address that is not valid");
        co_return Failure("mail: the address is not valid");
    }
    std::string bytes;
    if (std::string error = ReadAttachment(attachmentPath, bytes); !error.empty()) {
        Platform::Log::Warning("[MAIL] " + error);
        co_return Failure(std::move(error));
    }
    if (settings.ExportFrom.empty()) {
        std::string error = std::string("mail: no From address is configured (") + MailSettings::EXPORT_SENDER_ADDRESS + ")";
        Platform::Log::Warning("[MAIL] " + error);
        co_return Failure(std::move(error));
    }
    // A copy, because the call below also moves `settings` away and the order in which arguments
    // are evaluated is not fixed: ExportMessage could otherwise read an emptied string.
    const std::string from = settings.ExportFrom;
    auto sending = SendInBackground(ExportMessage(emailAddress, from, attachmentPath.filename().string(), std::move(bytes)),
                                    std::move(settings));
    co_return co_await sending;
}

}  // namespace Kelvo3D::AppServices
