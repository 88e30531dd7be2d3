#pragma once
// Account mails for a cloud with no relay to send them through: the embedded cloud of one
// user's own device. Each mail becomes an RFC 5322 file in a folder of that user's data,
// readable by the owner only (its link holds a one-time token), and one log line names the
// file, so the user can open the mail and follow its link.

#include <filesystem>
#include <memory>

#include "services/cloud/AccountMailer.h"

namespace Kelvo3D::Cloud {

std::unique_ptr<AccountMailer> MakeMailboxFolderMailer(std::filesystem::path folder);

}  // namespace Kelvo3D::Cloud
