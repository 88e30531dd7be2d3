#pragma once
// Where the cloud core keeps its state: accounts, sessions, the database tree, file records,
// devices, push messages, analytics and the mail outbox. The core never writes SQL; an engine
// (SQLite embedded, PostgreSQL shared by several instances) implements this with prepared
// statements only.
//
// Every operation runs inside Read or Write: Write is one transaction (all of it or nothing),
// and a throw inside rolls it back. A store that cannot reach its database throws
// CloudStoreUnavailable, which the core answers with 503.

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Kelvo3D::Cloud {

constexpr int SCHEMA_VERSION = 1;

struct CloudStoreUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct UserRecord {
    std::string Uid;
    std::string Email;  // lower-cased; empty for a guest
    std::string DisplayName;
    std::string PhotoUrl;
    std::string PasswordHash;  // argon2id PHC string; empty for a guest
    bool EmailVerified = false;
    bool Anonymous = false;
    std::int64_t Created = 0;
};

struct FileRecord {
    std::string Blob;  // name of the file in the blob folder
    std::int64_t Size = 0;
};

// One stored leaf of the database tree: its full path and its value as JSON text.
using TreeLeaf = std::pair<std::string, std::string>;

class CloudTx {
public:
    virtual ~CloudTx() = default;

    virtual bool AddUser(const UserRecord& user) = 0;  // false when the e-mail is taken
    virtual std::optional<UserRecord> FindUser(const std::string& uid) = 0;
    virtual std::optional<UserRecord> FindUserByEmail(const std::string& email) = 0;
    virtual void UpdateUser(const UserRecord& user) = 0;

    virtual void AddSession(const std::string& tokenHash, const std::string& uid, std::int64_t expires) = 0;
    // The uid of a session that has not expired at `now`.
    virtual std::optional<std::string> FindSession(const std::string& tokenHash, std::int64_t now) = 0;
    virtual void RemoveSession(const std::string& tokenHash) = 0;
    virtual void RemoveSessionsOf(const std::string& uid) = 0;

    virtual void AddMailToken(const std::string& tokenHash, const std::string& uid, const std::string& kind,
                              std::int64_t expires) = 0;
    // Removes the token and gives its uid when it is of `kind` and unexpired.
    virtual std::optional<std::string> TakeMailToken(const std::string& tokenHash, const std::string& kind,
                                                     std::int64_t now) = 0;

    // Leaves at `path` and below, in ascending path order.
    virtual std::vector<TreeLeaf> ReadTree(const std::string& path) = 0;
    // Removes what is at `path`, below it and every leaf on its ancestors.
    virtual void ClearTree(const std::string& path) = 0;
    virtual void PutLeaf(const std::string& path, const std::string& json) = 0;

    virtual std::optional<FileRecord> FindFile(const std::string& path) = 0;
    // Gives the record it replaced.
    virtual std::optional<FileRecord> PutFile(const std::string& path, const std::string& uid,
                                              const FileRecord& file) = 0;
    virtual std::optional<FileRecord> RemoveFile(const std::string& path) = 0;
    virtual std::int64_t BytesOf(const std::string& uid) = 0;
    virtual std::vector<std::string> AllBlobs() = 0;

    virtual int CountDevices(const std::string& uid) = 0;
    virtual bool HasDevice(const std::string& uid, const std::string& deviceId) = 0;
    virtual void AddDevice(const std::string& uid, const std::string& deviceId, const std::string& describedAs,
                           std::int64_t now) = 0;
    virtual bool RemoveDevice(const std::string& uid, const std::string& deviceId) = 0;
    // Users that registered the device.
    virtual std::vector<std::string> OwnersOfDevice(const std::string& deviceId) = 0;

    virtual void AddMessage(const std::string& deviceId, const std::string& json, std::int64_t now) = 0;
    // Removes and gives the messages waiting for the device, oldest first.
    virtual std::vector<std::string> TakeMessages(const std::string& deviceId) = 0;

    virtual void AddAnalyticsEvent(const std::string& uid, const std::string& installation, const std::string& name,
                                   std::int64_t now) = 0;
    virtual void SetAnalyticsProperty(const std::string& uid, const std::string& installation, const std::string& key,
                                      const std::string& value, std::int64_t now) = 0;

    virtual void QueueMail(const std::string& kind, const std::string& to, const std::string& subject,
                           const std::string& body, std::int64_t now) = 0;

    // Tells every instance on the same database that `path` changed, once the transaction commits.
    virtual void AnnounceChange(const std::string& path) = 0;
};

class CloudStore {
public:
    virtual ~CloudStore() = default;
    virtual void Read(const std::function<void(CloudTx&)>& work) = 0;
    virtual void Write(const std::function<void(CloudTx&)>& work) = 0;
    // A Write that is on the disk when it returns, also past a power cut: for the writes after
    // which a replaced file's bytes are removed. Plain Writes may trade that for speed.
    virtual void WriteDurably(const std::function<void(CloudTx&)>& work) { Write(work); }
    // The schema version, or throws CloudStoreUnavailable.
    virtual int SchemaVersion() = 0;
    // Calls `changed` with every path announced by a committed Write, of this instance or of
    // another one on the same database: on the committing thread, or a listener thread of the store.
    virtual void OnChange(std::function<void(const std::string& path)> changed) = 0;
};

}  // namespace Kelvo3D::Cloud
