#pragma once
// The store several kelvo-cloud instances share: one PostgreSQL database, a small pool of
// connections, parameters only. Changes are announced with NOTIFY inside the writing
// transaction, so every instance (this one too) hears them once they commit, through one
// LISTEN connection that reconnects on its own after the database comes back.

#include <memory>
#include <string>

#include "services/cloud/CloudStore.h"

namespace Kelvo3D::Cloud {

// `conninfo` is a libpq connection string or postgresql:// address; its password, if any, is
// never logged. Creates the schema when missing; throws CloudStoreUnavailable when the database
// cannot be reached.
std::unique_ptr<CloudStore> OpenPostgresCloudStore(const std::string& conninfo);

}  // namespace Kelvo3D::Cloud
