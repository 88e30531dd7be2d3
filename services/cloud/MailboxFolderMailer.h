#pragma once
// Account mails for a cloud with no relay to send them through: the embedded cloud of one
// user's own device. Each mail becomes an RFC 5322 file in a folder of that user's data,
// readable by the owner only (its link holds a one-time token), and one log line names the
// file, so the user can open the mail and follow its link.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "services/cloud/AccountMailer.h"

namespace Kelvo3D::Cloud {

std::unique_ptr<AccountMailer> MakeMailboxFolderMailer(std::filesystem::path folder);

// What the user does with such a mail: the newest one in the folder addressed to `to`, whole,
// with its file's name; none when there is none.
struct MailboxMail {
    std::filesystem::path File;
    std::string Text;
};
std::optional<MailboxMail> NewestMailTo(const std::filesystem::path& folder, std::string_view to);

// The first line of a mail's body that is a web address: the link an account mail asks to open.
std::optional<std::string> LinkInMail(std::string_view mail);

}  // namespace Kelvo3D::Cloud
