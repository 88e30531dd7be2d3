/*
 * Stores accounts, sessions, the value tree, file records, devices, messages, analytics and queued
 * mails in one SQLite file. A call to Read or Write leases a pooled connection, opens a
 * transaction, runs the caller's work against a CloudTx and commits, or rolls back if anything
 * throws. Within the work, each operation is a Query over a statement cached on that connection.
 * Changed paths are collected during the work and reported to the OnChange callback only after the
 * commit, with the connection already back in the pool.
 */
#include "services/cloud/SqliteCloudStore.h"

#include <sqlite3.h>

#include <condition_variable>
#include <map>
#include <mutex>

namespace Kelvo3D::Cloud {
namespace {

// A ninth concurrent caller waits in Lease until a connection comes back.
constexpr int MAX_CONNECTIONS = 8;
// How long a connection waits for another one's lock; after that SQLite reports busy, which
// surfaces here as CloudStoreUnavailable.
constexpr int BUSY_TIMEOUT_MS = 10000;

// Runs at every open, so each statement must tolerate existing objects. Editing a column here does
// not alter a table that already exists in a file. Column order matters too: several inserts give
// values by position, and user rows are read by column number.
constexpr const char* SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS users (
  uid TEXT PRIMARY KEY, email TEXT, display_name TEXT NOT NULL, photo_url TEXT NOT NULL,
  password_hash TEXT NOT NULL, email_verified INTEGER NOT NULL, anonymous INTEGER NOT NULL,
  created INTEGER NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS users_email ON users(email) WHERE email IS NOT NULL;
CREATE TABLE IF NOT EXISTS sessions (token_hash TEXT PRIMARY KEY, uid TEXT NOT NULL, expires INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS sessions_uid ON sessions(uid);
CREATE TABLE IF NOT EXISTS mail_tokens (
  token_hash TEXT PRIMARY KEY, uid TEXT NOT NULL, kind TEXT NOT NULL, expires INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS tree (path TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS files (path TEXT PRIMARY KEY, uid TEXT NOT NULL, blob TEXT NOT NULL, size INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS files_uid ON files(uid);
CREATE TABLE IF NOT EXISTS devices (
  uid TEXT NOT NULL, device_id TEXT NOT NULL, described_as TEXT NOT NULL, added INTEGER NOT NULL,
  PRIMARY KEY (uid, device_id));
CREATE INDEX IF NOT EXISTS devices_device ON devices(device_id);
CREATE TABLE IF NOT EXISTS messages (id INTEGER PRIMARY KEY, device_id TEXT NOT NULL, body TEXT NOT NULL, added INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS analytics_events (
  id INTEGER PRIMARY KEY, uid TEXT NOT NULL, installation TEXT NOT NULL, name TEXT NOT NULL, at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS analytics_properties (
  uid TEXT NOT NULL, installation TEXT NOT NULL, key TEXT NOT NULL, value TEXT NOT NULL, at INTEGER NOT NULL,
  PRIMARY KEY (uid, installation, key));
CREATE TABLE IF NOT EXISTS outbox (
  id INTEGER PRIMARY KEY, kind TEXT NOT NULL, recipient TEXT NOT NULL, subject TEXT NOT NULL, body TEXT NOT NULL,
  queued INTEGER NOT NULL);
)sql";

// Call it straight after the failing SQLite call, since a later call on the same handle replaces
// the message. Being noreturn, it lets Step end without a return value.
[[noreturn]] void Fail(sqlite3* db, const char* what) {
    throw CloudStoreUnavailable(std::string("sqlite: ") + what + ": " + (db ? sqlite3_errmsg(db) : "no connection"));
}

// One SQLite handle with its prepared statements. It is opened without SQLite's own mutex, so two
// threads must not use it at once; the pool ensures this by leasing it to one Run at a time.
class Connection {
public:
    explicit Connection(const std::filesystem::path& file) {
        if (sqlite3_open_v2(file.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            // SQLite usually hands back a handle even when opening fails, and it must still be
            // closed. The message belongs to that handle, so it is copied first.
            std::string message = _db ? sqlite3_errmsg(_db) : "out of memory";
            sqlite3_close(_db);
            throw CloudStoreUnavailable("sqlite: cannot open " + file.string() + ": " + message);
        }
        // Set before the journal mode, because switching to WAL may itself have to wait for a
        // lock.
        sqlite3_busy_timeout(_db, BUSY_TIMEOUT_MS);
        Exec("PRAGMA journal_mode=WAL");
        // NORMAL: a commit may be lost to a power cut (never half applied); WriteDurably asks FULL.
        Exec("PRAGMA synchronous=NORMAL");
        Exec("PRAGMA foreign_keys=ON");
    }
    ~Connection() {
        // Statements go first: sqlite3_close refuses to close a handle that still has unfinalized
        // ones. Finalizing a null entry, left by a failed prepare, does nothing.
        for (auto& [sql, statement] : _statements) sqlite3_finalize(statement);
        sqlite3_close(_db);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Only for fixed text of ours (schema, transaction control); never for anything from a request.
    void Exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error ? error : "unknown";
            sqlite3_free(error);
            throw CloudStoreUnavailable(std::string("sqlite: ") + message);
        }
    }

    // Returns the cached statement for this text, compiling it on first use. The cache compares
    // the pointer, not the characters, so pass string literals only; a reused buffer could fetch
    // the statement of an earlier text. The connection keeps ownership.
    sqlite3_stmt* Prepare(const char* sql) {
        auto& statement = _statements[sql];
        if (!statement && sqlite3_prepare_v2(_db, sql, -1, &statement, nullptr) != SQLITE_OK) Fail(_db, "prepare");
        // Cleared bindings read as NULL, so no value from the previous use can slip into this one.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        return statement;
    }

    sqlite3* Db() const { return _db; }

private:
    sqlite3* _db = nullptr;
    std::map<const char*, sqlite3_stmt*> _statements;
};

// A statement bound with parameters, stepped row by row.
class Query {
public:
    Query(Connection& c, const char* sql) : _c(c), _s(c.Prepare(sql)) {}
    // Resetting ends the read and frees the statement for its next user. Two live Query objects
    // must not share one SQL literal on the same connection, because they would step the same
    // statement.
    ~Query() { sqlite3_reset(_s); }
    // Parameters fill from left to right, numbered from 1, so the order of Bind calls must match
    // the question marks. SQLITE_TRANSIENT makes SQLite copy the text, which lets callers pass
    // temporaries such as path + "/".
    Query& Bind(const std::string& value) {
        sqlite3_bind_text(_s, ++_n, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Query& Bind(std::int64_t value) {
        sqlite3_bind_int64(_s, ++_n, value);
        return *this;
    }
    // Users without an email are stored as NULL, which the unique index on email leaves out, so
    // there can be many of them. Text turns NULL back into an empty string on reading.
    Query& BindNullIfEmpty(const std::string& value) {
        if (value.empty()) {
            sqlite3_bind_null(_s, ++_n);
            return *this;
        }
        return Bind(value);
    }
    bool Step() {
        const int rc = sqlite3_step(_s);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        // A broken constraint is a conflict in the data, not a failing database, so it gets its
        // own exception type. AddUser turns it into false; from other operations it leaves the
        // work and rolls the transaction back.
        if (rc == SQLITE_CONSTRAINT) throw std::logic_error("constraint");
        Fail(_c.Db(), "step");
    }
    void Run() {
        while (Step()) {
        }
    }
    // The text is fetched before its length, since fetching may convert the value. Using the byte
    // count keeps any embedded zero bytes.
    std::string Text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_s, column));
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(_s, column))) : std::string();
    }
    std::int64_t Int(int column) const { return sqlite3_column_int64(_s, column); }
    // Counts rows of the connection's latest insert, update or delete, so ask before running
    // another one.
    int Changes() const { return sqlite3_changes(_c.Db()); }

private:
    Connection& _c;
    sqlite3_stmt* _s;
    int _n = 0;
};

// The key range of everything strictly below `path`: '0' is the character after '/'.
std::string BelowEnd(const std::string& path) { return path + "0"; }

class SqliteTx final : public CloudTx {
public:
    explicit SqliteTx(Connection& c) : _c(c) {}
    std::vector<std::string> Announced;

    // False means the uid or the email is already taken. Only the failed insert is undone; the
    // surrounding transaction can go on.
    bool AddUser(const UserRecord& u) override {
        try {
            Query(_c, "INSERT INTO users VALUES (?,?,?,?,?,?,?,?)")
                .Bind(u.Uid).BindNullIfEmpty(u.Email).Bind(u.DisplayName).Bind(u.PhotoUrl).Bind(u.PasswordHash)
                .Bind(std::int64_t{u.EmailVerified}).Bind(std::int64_t{u.Anonymous}).Bind(u.Created).Run();
        } catch (const std::logic_error&) {
            return false;
        }
        return true;
    }
    std::optional<UserRecord> FindUser(const std::string& uid) override {
        Query q(_c, "SELECT * FROM users WHERE uid = ?");
        q.Bind(uid);
        return One(q);
    }
    std::optional<UserRecord> FindUserByEmail(const std::string& email) override {
        Query q(_c, "SELECT * FROM users WHERE email = ?");
        q.Bind(email);
        return One(q);
    }
    // The uid selects the row and the creation time is left alone. An unknown uid changes nothing,
    // without an error, while an email held by another user throws.
    void UpdateUser(const UserRecord& u) override {
        Query(_c, "UPDATE users SET email = ?, display_name = ?, photo_url = ?, password_hash = ?, email_verified = ?, "
                  "anonymous = ? WHERE uid = ?")
            .BindNullIfEmpty(u.Email).Bind(u.DisplayName).Bind(u.PhotoUrl).Bind(u.PasswordHash)
            .Bind(std::int64_t{u.EmailVerified}).Bind(std::int64_t{u.Anonymous}).Bind(u.Uid).Run();
    }

    void AddSession(const std::string& hash, const std::string& uid, std::int64_t expires) override {
        Query(_c, "INSERT INTO sessions VALUES (?,?,?)").Bind(hash).Bind(uid).Bind(expires).Run();
    }
    // A session is over at its expiry second itself: with expires 100 it is found at now 99 but
    // not at 100.
    std::optional<std::string> FindSession(const std::string& hash, std::int64_t now) override {
        Query q(_c, "SELECT uid FROM sessions WHERE token_hash = ? AND expires > ?");
        q.Bind(hash).Bind(now);
        if (!q.Step()) return std::nullopt;
        return q.Text(0);
    }
    void RemoveSession(const std::string& hash) override {
        Query(_c, "DELETE FROM sessions WHERE token_hash = ?").Bind(hash).Run();
    }
    void RemoveSessionsOf(const std::string& uid) override {
        Query(_c, "DELETE FROM sessions WHERE uid = ?").Bind(uid).Run();
    }

    void AddMailToken(const std::string& hash, const std::string& uid, const std::string& kind,
                      std::int64_t expires) override {
        Query(_c, "INSERT INTO mail_tokens VALUES (?,?,?,?)").Bind(hash).Bind(uid).Bind(kind).Bind(expires).Run();
    }
    // Takes a token for a single use. The delete goes by hash alone, so a token that is expired or
    // presented for another kind is used up as well, although nothing is returned.
    std::optional<std::string> TakeMailToken(const std::string& hash, const std::string& kind,
                                             std::int64_t now) override {
        std::optional<std::string> uid;
        {
            Query q(_c, "SELECT uid FROM mail_tokens WHERE token_hash = ? AND kind = ? AND expires > ?");
            q.Bind(hash).Bind(kind).Bind(now);
            if (q.Step()) uid = q.Text(0);
        }
        Query(_c, "DELETE FROM mail_tokens WHERE token_hash = ?").Bind(hash).Run();
        return uid;
    }

    std::vector<TreeLeaf> ReadTree(const std::string& path) override {
        std::vector<TreeLeaf> leaves;
        // Matches the path itself and all keys between path/ and path0. For users/a that takes in
        // users/a/b but neither users/a-b, which sorts before the range, nor users/ab, which sorts
        // after it.
        Query q(_c, "SELECT path, value FROM tree WHERE path = ? OR (path > ? AND path < ?) ORDER BY path");
        q.Bind(path).Bind(path + "/").Bind(BelowEnd(path));
        while (q.Step()) leaves.emplace_back(q.Text(0), q.Text(1));
        return leaves;
    }
    void ClearTree(const std::string& path) override {
        Query(_c, "DELETE FROM tree WHERE path = ? OR (path > ? AND path < ?)")
            .Bind(path).Bind(path + "/").Bind(BelowEnd(path)).Run();
        // Leaves above the path go too, because a node cannot be both a value and a parent.
        // Clearing a/b/c also deletes leaves stored at a and a/b, but not their other children.
        for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
            Query(_c, "DELETE FROM tree WHERE path = ?").Bind(path.substr(0, slash)).Run();
    }
    // Replaces only this exact key. A caller that changes the shape of the tree has to run
    // ClearTree first.
    void PutLeaf(const std::string& path, const std::string& json) override {
        Query(_c, "INSERT OR REPLACE INTO tree VALUES (?,?)").Bind(path).Bind(json).Run();
    }

    std::optional<FileRecord> FindFile(const std::string& path) override {
        Query q(_c, "SELECT blob, size FROM files WHERE path = ?");
        q.Bind(path);
        if (!q.Step()) return std::nullopt;
        return FileRecord{q.Text(0), q.Int(1)};
    }
    std::optional<FileRecord> PutFile(const std::string& path, const std::string& uid, const FileRecord& f) override {
        // Read before the replace, which overwrites the row and with it the only mention of the
        // old blob in this table. The result is empty when the path was new.
        auto old = FindFile(path);
        Query(_c, "INSERT OR REPLACE INTO files VALUES (?,?,?,?)").Bind(path).Bind(uid).Bind(f.Blob).Bind(f.Size).Run();
        return old;
    }
    std::optional<FileRecord> RemoveFile(const std::string& path) override {
        auto old = FindFile(path);
        if (old) Query(_c, "DELETE FROM files WHERE path = ?").Bind(path).Run();
        return old;
    }
    std::int64_t BytesOf(const std::string& uid) override {
        // SUM over no rows is NULL, so COALESCE gives a user without files 0.
        Query q(_c, "SELECT COALESCE(SUM(size), 0) FROM files WHERE uid = ?");
        q.Bind(uid);
        return q.Step() ? q.Int(0) : 0;
    }
    std::vector<std::string> AllBlobs() override {
        std::vector<std::string> blobs;
        Query q(_c, "SELECT blob FROM files");
        while (q.Step()) blobs.push_back(q.Text(0));
        return blobs;
    }

    int CountDevices(const std::string& uid) override {
        Query q(_c, "SELECT COUNT(*) FROM devices WHERE uid = ?");
        q.Bind(uid);
        return q.Step() ? static_cast<int>(q.Int(0)) : 0;
    }
    bool HasDevice(const std::string& uid, const std::string& device) override {
        Query q(_c, "SELECT 1 FROM devices WHERE uid = ? AND device_id = ?");
        q.Bind(uid).Bind(device);
        return q.Step();
    }
    void AddDevice(const std::string& uid, const std::string& device, const std::string& describedAs,
                   std::int64_t now) override {
        // Adding the same pair again overwrites its description and time. One device may belong to
        // several users.
        Query(_c, "INSERT OR REPLACE INTO devices VALUES (?,?,?,?)").Bind(uid).Bind(device).Bind(describedAs).Bind(now).Run();
    }
    bool RemoveDevice(const std::string& uid, const std::string& device) override {
        Query q(_c, "DELETE FROM devices WHERE uid = ? AND device_id = ?");
        q.Bind(uid).Bind(device).Run();
        return q.Changes() > 0;
    }
    std::vector<std::string> OwnersOfDevice(const std::string& device) override {
        std::vector<std::string> owners;
        Query q(_c, "SELECT uid FROM devices WHERE device_id = ?");
        q.Bind(device);
        while (q.Step()) owners.push_back(q.Text(0));
        return owners;
    }

    void AddMessage(const std::string& device, const std::string& json, std::int64_t now) override {
        Query(_c, "INSERT INTO messages (device_id, body, added) VALUES (?,?,?)").Bind(device).Bind(json).Bind(now).Run();
    }
    // Hands out a device's messages in the order of their ids and deletes them. Inside Write no
    // other connection can insert between the two statements, so exactly the messages read are
    // removed; a rollback brings them back.
    std::vector<std::string> TakeMessages(const std::string& device) override {
        std::vector<std::string> messages;
        {
            Query q(_c, "SELECT body FROM messages WHERE device_id = ? ORDER BY id");
            q.Bind(device);
            while (q.Step()) messages.push_back(q.Text(0));
        }
        Query(_c, "DELETE FROM messages WHERE device_id = ?").Bind(device).Run();
        return messages;
    }

    void AddAnalyticsEvent(const std::string& uid, const std::string& installation, const std::string& name,
                           std::int64_t now) override {
        Query(_c, "INSERT INTO analytics_events (uid, installation, name, at) VALUES (?,?,?,?)")
            .Bind(uid).Bind(installation).Bind(name).Bind(now).Run();
    }
    void SetAnalyticsProperty(const std::string& uid, const std::string& installation, const std::string& key,
                              const std::string& value, std::int64_t now) override {
        Query(_c, "INSERT OR REPLACE INTO analytics_properties VALUES (?,?,?,?,?)")
            .Bind(uid).Bind(installation).Bind(key).Bind(value).Bind(now).Run();
    }

    void QueueMail(const std::string& kind, const std::string& to, const std::string& subject, const std::string& body,
                   std::int64_t now) override {
        Query(_c, "INSERT INTO outbox (kind, recipient, subject, body, queued) VALUES (?,?,?,?,?)")
            .Bind(kind).Bind(to).Bind(subject).Bind(body).Bind(now).Run();
    }

    // Only remembers the path; Run passes the list on after the commit, so a rolled back change is
    // never announced.
    void AnnounceChange(const std::string& path) override { Announced.push_back(path); }

private:
    // Reads at most one row, by position in the users table, so a change to its column order must
    // be repeated here.
    static std::optional<UserRecord> One(Query& q) {
        if (!q.Step()) return std::nullopt;
        UserRecord u;
        u.Uid = q.Text(0);
        u.Email = q.Text(1);
        u.DisplayName = q.Text(2);
        u.PhotoUrl = q.Text(3);
        u.PasswordHash = q.Text(4);
        u.EmailVerified = q.Int(5) != 0;
        u.Anonymous = q.Int(6) != 0;
        u.Created = q.Int(7);
        return u;
    }
    Connection& _c;
};

class SqliteCloudStore final : public CloudStore {
public:
    explicit SqliteCloudStore(std::filesystem::path file) : _file(std::move(file)) {
        auto first = std::make_unique<Connection>(_file);
        // Takes the write lock at once. When two processes open a new file together, the second
        // waits and then finds the version row instead of adding another.
        first->Exec("BEGIN IMMEDIATE");
        try {
            first->Exec(SCHEMA);
            Query q(*first, "SELECT version FROM schema_version");
            if (!q.Step()) Query(*first, "INSERT INTO schema_version VALUES (?)").Bind(std::int64_t{SCHEMA_VERSION}).Run();
            else if (q.Int(0) > SCHEMA_VERSION)
                throw CloudStoreUnavailable("sqlite: " + _file.string() + " has schema version " +
                                            std::to_string(q.Int(0)) + ", newer than this server's " +
                                            std::to_string(SCHEMA_VERSION));
        } catch (...) {
            first->Exec("ROLLBACK");
            throw;
        }
        first->Exec("COMMIT");
        _free.push_back(std::move(first));
        _open = 1;
    }

    // Passes no list, so paths announced during a Read are dropped.
    void Read(const std::function<void(CloudTx&)>& work) override { Run(work, "BEGIN", nullptr); }
    void Write(const std::function<void(CloudTx&)>& work) override { Write(work, false); }
    void WriteDurably(const std::function<void(CloudTx&)>& work) override { Write(work, true); }

    // Do not call Write from inside another Write's work: the inner one waits on a second
    // connection for the lock its own caller holds, until the busy timeout fails it.
    void Write(const std::function<void(CloudTx&)>& work, bool durable) {
        std::vector<std::string> announced;
        // Locking for writing from the start lets the work read first and write later. A plain
        // BEGIN could fail at its first write if another connection had committed since the read.
        Run(work, "BEGIN IMMEDIATE", &announced, nullptr, durable);
        std::function<void(const std::string&)> changed;
        {
            std::lock_guard lock(_mutex);
            // Copied so that the callback runs without the mutex and may use the store itself. A
            // callback being replaced at this moment may still receive these paths. If it throws,
            // the commit stands.
            changed = _changed;
        }
        if (changed)
            for (const auto& path : announced) changed(path);
    }
    int SchemaVersion() override {
        int version = 0;
        Run([&](CloudTx&) {}, "BEGIN", nullptr, &version);
        return version;
    }
    void OnChange(std::function<void(const std::string&)> changed) override {
        std::lock_guard lock(_mutex);
        _changed = std::move(changed);
    }

private:
    void Run(const std::function<void(CloudTx&)>& work, const char* begin, std::vector<std::string>* announced,
             int* version = nullptr, bool durable = false) {
        auto c = Lease();
        try {
            // Must come before BEGIN, since SQLite does not change this setting inside a
            // transaction.
            if (durable) c->Exec("PRAGMA synchronous=FULL");
            c->Exec(begin);
        } catch (...) {
            Return(std::move(c));
            throw;
        }
        try {
            SqliteTx tx(*c);
            if (version) {
                Query q(*c, "SELECT version FROM schema_version");
                *version = q.Step() ? static_cast<int>(q.Int(0)) : 0;
            }
            work(tx);
            c->Exec("COMMIT");
            // Reached only once COMMIT has succeeded.
            if (announced) *announced = std::move(tx.Announced);
        } catch (...) {
            // Called directly rather than through Exec, so a failing rollback cannot replace the
            // exception being passed on.
            sqlite3_exec(c->Db(), "ROLLBACK", nullptr, nullptr, nullptr);
            if (durable) sqlite3_exec(c->Db(), "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
            Return(std::move(c));
            throw;
        }
        // Otherwise this connection would carry the slower setting into later ordinary writes.
        if (durable) sqlite3_exec(c->Db(), "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        Return(std::move(c));
    }

    // Prefers an idle connection, opens a new one while fewer than eight exist, and otherwise
    // waits without a time limit.
    std::unique_ptr<Connection> Lease() {
        std::unique_lock lock(_mutex);
        _available.wait(lock, [&] { return !_free.empty() || _open < MAX_CONNECTIONS; });
        if (!_free.empty()) {
            auto c = std::move(_free.back());
            _free.pop_back();
            return c;
        }
        // The slot is counted before unlocking, so the slow opening happens outside the mutex
        // without others exceeding the limit. If opening fails, the slot is given back and one
        // waiter is woken to try.
        ++_open;
        lock.unlock();
        try {
            return std::make_unique<Connection>(_file);
        } catch (...) {
            lock.lock();
            --_open;
            _available.notify_one();
            throw;
        }
    }
    // Each leased connection has to come back here. One that is merely destroyed stays counted in
    // _open, and its slot is lost for good.
    void Return(std::unique_ptr<Connection> c) {
        std::lock_guard lock(_mutex);
        _free.push_back(std::move(c));
        _available.notify_one();
    }

    std::filesystem::path _file;
    // Guards _free, _open and _changed. It is not held while work runs, a file is opened or the
    // callback is called.
    std::mutex _mutex;
    std::condition_variable _available;
    std::vector<std::unique_ptr<Connection>> _free;
    // Counts idle and leased connections together, including those still being opened.
    int _open = 0;
    std::function<void(const std::string&)> _changed;
};

}  // namespace

std::unique_ptr<CloudStore> OpenSqliteCloudStore(const std::filesystem::path& file) {
    return std::make_unique<SqliteCloudStore>(file);
}

}  // namespace Kelvo3D::Cloud
