/*
 * Sends account mails through an SMTP relay and reads that relay's settings from the deployment.
 * Configured yields the settings or nothing, MakeSmtpMailer wraps them in a mailer, and each Send
 * builds the MIME text and makes one attempt to hand it to the relay. Unusable settings throw,
 * while a mail that cannot be built or handed over is logged and reported as false.
 */
#include "services/cloud/SmtpAccountMailer.h"

#include <stdexcept>

#include "platform/host/Log.h"
#include "platform/mail/MimeMessage.h"
#include "platform/util/DeploymentSettings.h"

namespace Kelvo3D::Cloud {
namespace {

using Platform::DeploymentSettings;

class SmtpMailer final : public AccountMailer {
public:
    explicit SmtpMailer(SmtpMailerSettings settings) : _settings(std::move(settings)) {}

    bool Send(const AccountMail& mail) override {
        const std::string kind(ToString(mail.What));
        std::string text;
        try {
            Platform::MimeMessage message;
            message.From = _settings.From;
            message.To = {mail.To};
            message.Subject = mail.Subject;
            message.Body = mail.Body;
            text = message.Build();
        } catch (const Platform::MailFormatError& e) {
            // A mail that cannot be formatted ends here, before the relay is contacted.
            Platform::Log::Error("cloud: " + kind + " mail not sent: " + e.what());
            return false;
        }
        const auto result = Platform::SmtpSender::Send(_settings.Relay, _settings.From, {mail.To}, text);
        if (!result.Sent) {
            Platform::Log::Error("cloud: " + kind + " mail not sent: " + result.Error);
            return false;
        }
        Platform::Log::Info("cloud: mail sent (" + kind + ")");
        return true;
    }

private:
    SmtpMailerSettings _settings;
};

}  // namespace

std::optional<SmtpMailerSettings> SmtpMailerSettings::Configured() {
    auto host = DeploymentSettings::Get("KELVO_CLOUD_SMTP_HOST");
    if (!host) return std::nullopt;
    SmtpMailerSettings settings;
    settings.Relay.Host = *host;
    if (auto port = DeploymentSettings::Get("KELVO_CLOUD_SMTP_PORT")) {
        // -1 lies outside the accepted 1 to 65535, so a negative number can only mean an unusable
        // setting. When the port is unset this block is skipped and Relay keeps its own default.
        const int number = DeploymentSettings::GetInt("KELVO_CLOUD_SMTP_PORT", -1, 1, 65535);
        if (number < 0) throw std::invalid_argument("KELVO_CLOUD_SMTP_PORT is not a port: '" + *port + "'");
        settings.Relay.Port = number;
    }
    settings.Relay.User = DeploymentSettings::Get("KELVO_CLOUD_SMTP_USER", "");
    settings.Relay.Password = DeploymentSettings::Get("KELVO_CLOUD_SMTP_PASSWORD", "");
    settings.Relay.CaFile = DeploymentSettings::Get("KELVO_CLOUD_SMTP_CA_FILE", "");
    // The relay account stands in for a missing sender; with neither set, From is empty and the
    // service is refused.
    settings.From = DeploymentSettings::Get("KELVO_CLOUD_MAIL_FROM", settings.Relay.User);
    if (settings.From.empty()) throw std::invalid_argument("KELVO_CLOUD_MAIL_FROM is needed with KELVO_CLOUD_SMTP_HOST");
    return settings;
}

std::unique_ptr<AccountMailer> MakeSmtpMailer(SmtpMailerSettings settings) {
    return std::make_unique<SmtpMailer>(std::move(settings));
}

}  // namespace Kelvo3D::Cloud
