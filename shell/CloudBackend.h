#pragma once
// Which cloud backend the app talks to: by default the embedded core on a folder of the user's
// data directory (no server needed), or kelvo-cloud over HTTP when the deployment setting
// KELVO_CLOUD_ADDRESS (http(s)://host:port) is set; KELVO_CLOUD_CA_FILE names a CA bundle to
// trust for a private certificate.

#include <filesystem>
#include <memory>

#include "platform/net/CloudChannel.h"

namespace Kelvo3D::Shell {

constexpr const char* CLOUD_ADDRESS_SETTING = "KELVO_CLOUD_ADDRESS";
constexpr const char* CLOUD_CA_FILE_SETTING = "KELVO_CLOUD_CA_FILE";

// The embedded core's folder: <data home>/cloud.
std::filesystem::path EmbeddedCloudFolder();
// The embedded core on `folder` (its database, blobs and mailbox inside), with the pages its
// account mails link to served on loopback. Throws when it cannot open.
std::shared_ptr<Platform::CloudChannel> MakeEmbeddedCloud(const std::filesystem::path& folder);
// The configured channel; null (with an error logged) when it cannot be made.
std::shared_ptr<Platform::CloudChannel> MakeConfiguredCloudChannel();

// The cloud's start-up steps: the backend, its analytics sink, the sign-in listeners' removal.
void AddCloudSteps();

}  // namespace Kelvo3D::Shell
