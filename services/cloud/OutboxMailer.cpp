/*
 * Queues account mails as rows in the cloud store's outbox, stamped with the time from the given
 * clock, and gives the kinds of mail their text names. A store failure is logged and reported as
 * false rather than thrown.
 */
#include "services/cloud/AccountMailer.h"

#include "platform/host/Log.h"
#include "services/cloud/CloudStore.h"

namespace Kelvo3D::Cloud {
namespace {

class OutboxMailer final : public AccountMailer {
public:
    OutboxMailer(CloudStore& store, std::function<std::int64_t()> now) : _store(store), _now(std::move(now)) {}

    bool Send(const AccountMail& mail) override {
        try {
            // Written in its own transaction: the caller's may still be open on another connection.
            _store.Write([&](CloudTx& tx) {
                tx.QueueMail(std::string(ToString(mail.What)), mail.To, mail.Subject, mail.Body, _now());
            });
        } catch (const std::exception& e) {
            Platform::Log::Error(std::string("cloud: mail not queued: ") + e.what());
            return false;
        }
        Platform::Log::Info("cloud: mail queued (" + std::string(ToString(mail.What)) + ")");
        return true;
    }

private:
    // Borrowed: the store has to outlive the mailer.
    CloudStore& _store;
    std::function<std::int64_t()> _now;
};

}  // namespace

// Every kind but Verification gives "password-reset", so a new kind needs its own case here.
std::string_view ToString(AccountMail::Kind kind) {
    return kind == AccountMail::Kind::Verification ? "verification" : "password-reset";
}

std::unique_ptr<AccountMailer> MakeOutboxMailer(CloudStore& store, std::function<std::int64_t()> now) {
    return std::make_unique<OutboxMailer>(store, std::move(now));
}

}  // namespace Kelvo3D::Cloud
