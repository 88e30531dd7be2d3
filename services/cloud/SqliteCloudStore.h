#pragma once
// The embedded and single-instance store: one SQLite file in WAL mode, a small pool of
// connections (one per concurrent caller), prepared statements cached per connection.

#include <filesystem>
#include <memory>

#include "services/cloud/CloudStore.h"

namespace Kelvo3D::Cloud {

// Opens (and creates or upgrades) the database; throws CloudStoreUnavailable when it cannot.
std::unique_ptr<CloudStore> OpenSqliteCloudStore(const std::filesystem::path& file);

}  // namespace Kelvo3D::Cloud
