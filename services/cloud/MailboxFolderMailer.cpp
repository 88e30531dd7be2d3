/*
 * Writes account mails as files into a folder and reads them back. Sending refuses line breaks in
 * the address or subject, builds the text and stores it under a name that starts with the UTC
 * time. The lookup relies on that name to go from newest to oldest and on the header lines written
 * here; the link search relies on the blank line between headers and body. A change to the name or
 * the text format therefore has to be made on both sides.
 */
#include "services/cloud/MailboxFolderMailer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "platform/host/Log.h"
#include "platform/io/AtomicFile.h"

namespace Kelvo3D::Cloud {
namespace {

// "20261225-231502": files sort in the order they were written.
std::string TimeStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
    return text;
}

class MailboxFolderMailer final : public AccountMailer {
public:
    explicit MailboxFolderMailer(std::filesystem::path folder) : _folder(std::move(folder)) {}

    bool Send(const AccountMail& mail) override {
        const std::string kind(ToString(mail.What));
        // Plain 8-bit text, so that the mail reads as it is in any viewer.
        if (mail.To.find_first_of("\r\n") != std::string::npos || mail.Subject.find_first_of("\r\n") != std::string::npos) {
            // A break in either would start a header line of its own in the text below, so nothing
            // is written.
            Platform::Log::Error("cloud: " + kind + " mail not written: a line break in its address or subject");
            return false;
        }
        const std::string text = "From: Kelvo3D <no-reply@localhost>\r\nTo: " + mail.To + "\r\nSubject: " + mail.Subject +
                                 "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
                                 "Content-Transfer-Encoding: 8bit\r\n\r\n" + mail.Body;
        std::error_code error;
        std::filesystem::create_directories(_folder, error);
        std::filesystem::permissions(_folder, std::filesystem::perms::owner_all, error);
        // Process id and counter keep two mails of the same second apart, as in
        // 20261225-231502-verification-4711-2.eml.
        const auto file = _folder / (TimeStamp() + "-" + kind + "-" + std::to_string(::getpid()) + "-" +
                                     std::to_string(++_written) + ".eml");
        if (const std::string fault = Platform::AtomicFile::Replace(file, text, Platform::AtomicFile::PRIVATE);
            !fault.empty()) {
            Platform::Log::Error("cloud: " + kind + " mail not written: " + fault);
            return false;
        }
        Platform::Log::Info("cloud: no mail relay is configured: the " + kind + " mail for " + mail.To + " is in " +
                            file.string());
        return true;
    }

private:
    std::filesystem::path _folder;
    std::atomic<int> _written{0};
};

}  // namespace

std::unique_ptr<AccountMailer> MakeMailboxFolderMailer(std::filesystem::path folder) {
    return std::make_unique<MailboxFolderMailer>(std::move(folder));
}

std::optional<MailboxMail> NewestMailTo(const std::filesystem::path& folder, std::string_view to) {
    std::vector<std::filesystem::path> mails;
    std::error_code error;
    // A folder that cannot be opened sets `error` and gives an empty range, so the result is none.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".eml") mails.push_back(entry.path());
    // The names begin with the time they were written.
    std::sort(mails.rbegin(), mails.rend());
    const std::string header = "\r\nTo: " + std::string(to) + "\r\n";
    for (const auto& path : mails) {
        std::ifstream file(path, std::ios::binary);
        std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        // Only the headers are searched, with breaks at both ends so that whole lines match: "ann"
        // does not find "To: anna", and a To line in the body does not count.
        const std::string headers = "\r\n" + text.substr(0, text.find("\r\n\r\n")) + "\r\n";
        if (headers.find(header) != std::string::npos) return MailboxMail{path, std::move(text)};
    }
    return std::nullopt;
}

std::optional<std::string> LinkInMail(std::string_view mail) {
    const std::size_t body = mail.find("\r\n\r\n");
    if (body == std::string_view::npos) return std::nullopt;
    std::size_t at = body + 4;
    while (at < mail.size()) {
        const std::size_t end = std::min(mail.find_first_of("\r\n", at), mail.size());
        const std::string_view line = mail.substr(at, end - at);
        // Only a line that begins with the address counts, not one with a link inside a sentence.
        if (line.rfind("http://", 0) == 0 || line.rfind("https://", 0) == 0) return std::string(line);
        // Skips the whole run of breaks, empty lines included: in "Hi\r\n\r\nBye" the search goes
        // from 0 to 6.
        at = mail.find_first_not_of("\r\n", end);
        if (at == std::string_view::npos) break;
    }
    return std::nullopt;
}

}  // namespace Kelvo3D::Cloud
