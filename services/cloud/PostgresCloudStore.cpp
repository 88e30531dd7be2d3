/*
 * Keeps the cloud's state in PostgreSQL, shared by several server instances. Each Read or Write
 * leases a connection from a small pool, runs the caller's work on a PgTx inside one transaction,
 * commits, or rolls back and rethrows, and gives the connection back. Changes announced in a
 * transaction go out as database notifications; a separate connection and thread hear them, those
 * of this instance's writes too, and pass the paths to the OnChange handler. The constructor makes
 * the schema before the store can be used. Failed statements come out as CloudStoreUnavailable.
 */
#include "services/cloud/PostgresCloudStore.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/host/Log.h"

namespace Kelvo3D::Cloud {
namespace {

// Bounds the pool only; the listener has a connection of its own, so one instance can hold nine.
constexpr int MAX_CONNECTIONS = 8;
// Listen spells this name out in its LISTEN statement; the two must stay equal, or announced paths
// do not reach the listener.
constexpr const char* CHANNEL = "kelvo_changes";

// Paths compare byte by byte ("C"), as the range reads below the path need.
constexpr const char* SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS users (
  uid TEXT PRIMARY KEY, email TEXT UNIQUE, display_name TEXT NOT NULL, photo_url TEXT NOT NULL,
  password_hash TEXT NOT NULL, email_verified BOOLEAN NOT NULL, anonymous BOOLEAN NOT NULL, created BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS sessions (token_hash TEXT PRIMARY KEY, uid TEXT NOT NULL, expires BIGINT NOT NULL);
CREATE INDEX IF NOT EXISTS sessions_uid ON sessions(uid);
CREATE TABLE IF NOT EXISTS mail_tokens (token_hash TEXT PRIMARY KEY, uid TEXT NOT NULL, kind TEXT NOT NULL, expires BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS tree (path TEXT COLLATE "C" PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS files (path TEXT COLLATE "C" PRIMARY KEY, uid TEXT NOT NULL, blob TEXT NOT NULL, size BIGINT NOT NULL);
CREATE INDEX IF NOT EXISTS files_uid ON files(uid);
CREATE TABLE IF NOT EXISTS devices (uid TEXT NOT NULL, device_id TEXT NOT NULL, described_as TEXT NOT NULL,
  added BIGINT NOT NULL, PRIMARY KEY (uid, device_id));
CREATE INDEX IF NOT EXISTS devices_device ON devices(device_id);
CREATE TABLE IF NOT EXISTS messages (id BIGSERIAL PRIMARY KEY, device_id TEXT NOT NULL, body TEXT NOT NULL, added BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS analytics_events (id BIGSERIAL PRIMARY KEY, uid TEXT NOT NULL, installation TEXT NOT NULL,
  name TEXT NOT NULL, at BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS analytics_properties (uid TEXT NOT NULL, installation TEXT NOT NULL, key TEXT NOT NULL,
  value TEXT NOT NULL, at BIGINT NOT NULL, PRIMARY KEY (uid, installation, key));
CREATE TABLE IF NOT EXISTS outbox (id BIGSERIAL PRIMARY KEY, kind TEXT NOT NULL, recipient TEXT NOT NULL,
  subject TEXT NOT NULL, body TEXT NOT NULL, queued BIGINT NOT NULL);
)sql";

// Owns one libpq result and clears it once. A move leaves null behind, which PQclear accepts, so
// results can be returned by value.
class Result {
public:
    explicit Result(PGresult* r) : _r(r) {}
    ~Result() { PQclear(_r); }
    Result(Result&& o) noexcept : _r(o._r) { o._r = nullptr; }
    Result(const Result&) = delete;
    int Rows() const { return PQntuples(_r); }
    std::string Text(int row, int column) const {
        return {PQgetvalue(_r, row, column), static_cast<std::size_t>(PQgetlength(_r, row, column))};
    }
    std::int64_t Int(int row, int column) const { return std::stoll(Text(row, column)); }
    bool Bool(int row, int column) const { return Text(row, column) == "t"; }
    int Affected() const { return std::atoi(PQcmdTuples(_r)); }
    PGresult* Raw() const { return _r; }

private:
    PGresult* _r;
};

// The server's notices ("already exists, skipping") are not ours to print.
void IgnoreNotice(void*, const char*) {}

std::unique_ptr<PGconn, decltype(&PQfinish)> Connect(const std::string& conninfo) {
    // libpq gives an object even when connecting fails, and that object holds the error message;
    // null means there was no memory for it. The unique_ptr also closes a failed connection when
    // this throws.
    std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdb(conninfo.c_str()), &PQfinish);
    if (c) PQsetNoticeProcessor(c.get(), IgnoreNotice, nullptr);
    if (!c || PQstatus(c.get()) != CONNECTION_OK)
        throw CloudStoreUnavailable(std::string("postgresql: cannot connect: ") + (c ? PQerrorMessage(c.get()) : "out of memory"));
    return c;
}

using Param = std::optional<std::string>;

// The operations of one transaction, on a connection it only borrows: Transact begins and ends the
// transaction and keeps the connection alive around it. The inserts without a column list and the
// indexes in One depend on the column order in SCHEMA.
class PgTx final : public CloudTx {
public:
    explicit PgTx(PGconn* c) : _c(c) {}

    bool AddUser(const UserRecord& u) override {
        // A guest's empty e-mail is stored as NULL, because UNIQUE lets many NULLs stand but only
        // one empty text. A conflict, on the uid as well as on the e-mail, inserts no row, so the
        // count is 0 and the answer false.
        return Do("INSERT INTO users VALUES ($1,$2,$3,$4,$5,$6,$7,$8) ON CONFLICT DO NOTHING",
                  {u.Uid, u.Email.empty() ? Param() : Param(u.Email), u.DisplayName, u.PhotoUrl, u.PasswordHash,
                   B(u.EmailVerified), B(u.Anonymous), std::to_string(u.Created)})
                   .Affected() == 1;
    }
    std::optional<UserRecord> FindUser(const std::string& uid) override {
        return One(Do("SELECT * FROM users WHERE uid = $1", {uid}));
    }
    std::optional<UserRecord> FindUserByEmail(const std::string& email) override {
        return One(Do("SELECT * FROM users WHERE email = $1", {email}));
    }
    void UpdateUser(const UserRecord& u) override {
        Do("UPDATE users SET email = $1, display_name = $2, photo_url = $3, password_hash = $4, email_verified = $5, "
           "anonymous = $6 WHERE uid = $7",
           {u.Email.empty() ? Param() : Param(u.Email), u.DisplayName, u.PhotoUrl, u.PasswordHash, B(u.EmailVerified),
            B(u.Anonymous), u.Uid});
    }
    void AddSession(const std::string& hash, const std::string& uid, std::int64_t expires) override {
        Do("INSERT INTO sessions VALUES ($1,$2,$3)", {hash, uid, std::to_string(expires)});
    }
    std::optional<std::string> FindSession(const std::string& hash, std::int64_t now) override {
        auto r = Do("SELECT uid FROM sessions WHERE token_hash = $1 AND expires > $2", {hash, std::to_string(now)});
        if (r.Rows() == 0) return std::nullopt;
        return r.Text(0, 0);
    }
    void RemoveSession(const std::string& hash) override { Do("DELETE FROM sessions WHERE token_hash = $1", {hash}); }
    void RemoveSessionsOf(const std::string& uid) override { Do("DELETE FROM sessions WHERE uid = $1", {uid}); }
    void AddMailToken(const std::string& hash, const std::string& uid, const std::string& kind, std::int64_t expires) override {
        Do("INSERT INTO mail_tokens VALUES ($1,$2,$3,$4)", {hash, uid, kind, std::to_string(expires)});
    }
    std::optional<std::string> TakeMailToken(const std::string& hash, const std::string& kind, std::int64_t now) override {
        // Deleting and reading in one statement lets only one of two simultaneous callers get the
        // row. The checks come after it, so a token of another kind or past its expiry is removed
        // too when the transaction commits.
        auto r = Do("DELETE FROM mail_tokens WHERE token_hash = $1 RETURNING uid, kind, expires", {hash});
        if (r.Rows() == 0 || r.Text(0, 1) != kind || r.Int(0, 2) <= now) return std::nullopt;
        return r.Text(0, 0);
    }
    std::vector<TreeLeaf> ReadTree(const std::string& path) override {
        // "0" is the byte after "/", so the range holds just the paths that begin with path + "/".
        // For "a/b" it takes "a/b/c", but neither "a/bc" nor "a/b-c". The column's "C" collation
        // makes this hold.
        auto r = Do("SELECT path, value FROM tree WHERE path = $1 OR (path > $2 AND path < $3) ORDER BY path",
                    {path, path + "/", path + "0"});
        std::vector<TreeLeaf> leaves;
        for (int i = 0; i < r.Rows(); ++i) leaves.emplace_back(r.Text(i, 0), r.Text(i, 1));
        return leaves;
    }
    void ClearTree(const std::string& path) override {
        Do("DELETE FROM tree WHERE path = $1 OR (path > $2 AND path < $3)", {path, path + "/", path + "0"});
        // A leaf on an ancestor would contradict values stored below it, so those go as well: for
        // "a/b/c" they are "a" and "a/b".
        for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
            Do("DELETE FROM tree WHERE path = $1", {path.substr(0, slash)});
    }
    void PutLeaf(const std::string& path, const std::string& json) override {
        Do("INSERT INTO tree VALUES ($1,$2) ON CONFLICT (path) DO UPDATE SET value = EXCLUDED.value", {path, json});
    }
    std::optional<FileRecord> FindFile(const std::string& path) override {
        auto r = Do("SELECT blob, size FROM files WHERE path = $1", {path});
        if (r.Rows() == 0) return std::nullopt;
        return FileRecord{r.Text(0, 0), r.Int(0, 1)};
    }
    std::optional<FileRecord> PutFile(const std::string& path, const std::string& uid, const FileRecord& f) override {
        // The old record has to be read before the upsert overwrites its blob name and size.
        auto old = FindFile(path);
        Do("INSERT INTO files VALUES ($1,$2,$3,$4) ON CONFLICT (path) DO UPDATE SET uid = EXCLUDED.uid, "
           "blob = EXCLUDED.blob, size = EXCLUDED.size",
           {path, uid, f.Blob, std::to_string(f.Size)});
        return old;
    }
    std::optional<FileRecord> RemoveFile(const std::string& path) override {
        auto r = Do("DELETE FROM files WHERE path = $1 RETURNING blob, size", {path});
        if (r.Rows() == 0) return std::nullopt;
        return FileRecord{r.Text(0, 0), r.Int(0, 1)};
    }
    std::int64_t BytesOf(const std::string& uid) override {
        // SUM over no rows is NULL, which Int would throw on; COALESCE makes it 0 for a user with
        // no files.
        return Do("SELECT COALESCE(SUM(size), 0) FROM files WHERE uid = $1", {uid}).Int(0, 0);
    }
    std::vector<std::string> AllBlobs() override {
        auto r = Do("SELECT blob FROM files", {});
        std::vector<std::string> blobs;
        for (int i = 0; i < r.Rows(); ++i) blobs.push_back(r.Text(i, 0));
        return blobs;
    }
    int CountDevices(const std::string& uid) override {
        return static_cast<int>(Do("SELECT COUNT(*) FROM devices WHERE uid = $1", {uid}).Int(0, 0));
    }
    bool HasDevice(const std::string& uid, const std::string& device) override {
        return Do("SELECT 1 FROM devices WHERE uid = $1 AND device_id = $2", {uid, device}).Rows() > 0;
    }
    void AddDevice(const std::string& uid, const std::string& device, const std::string& describedAs, std::int64_t now) override {
        // Registering a known device again renews its description but keeps the time it was first
        // added.
        Do("INSERT INTO devices VALUES ($1,$2,$3,$4) ON CONFLICT (uid, device_id) DO UPDATE SET described_as = EXCLUDED.described_as",
           {uid, device, describedAs, std::to_string(now)});
    }
    bool RemoveDevice(const std::string& uid, const std::string& device) override {
        return Do("DELETE FROM devices WHERE uid = $1 AND device_id = $2", {uid, device}).Affected() > 0;
    }
    std::vector<std::string> OwnersOfDevice(const std::string& device) override {
        auto r = Do("SELECT uid FROM devices WHERE device_id = $1", {device});
        std::vector<std::string> owners;
        for (int i = 0; i < r.Rows(); ++i) owners.push_back(r.Text(i, 0));
        return owners;
    }
    void AddMessage(const std::string& device, const std::string& json, std::int64_t now) override {
        Do("INSERT INTO messages (device_id, body, added) VALUES ($1,$2,$3)", {device, json, std::to_string(now)});
    }
    std::vector<std::string> TakeMessages(const std::string& device) override {
        // DELETE RETURNING promises no order, so the rows are sorted by their rising id: ids 12
        // and 9 come out as 9, 12. Ids are unique, so the bodies never decide.
        auto r = Do("DELETE FROM messages WHERE device_id = $1 RETURNING id, body", {device});
        std::vector<std::pair<std::int64_t, std::string>> rows;
        for (int i = 0; i < r.Rows(); ++i) rows.emplace_back(r.Int(i, 0), r.Text(i, 1));
        std::sort(rows.begin(), rows.end());
        std::vector<std::string> messages;
        for (auto& [id, body] : rows) messages.push_back(std::move(body));
        return messages;
    }
    void AddAnalyticsEvent(const std::string& uid, const std::string& installation, const std::string& name, std::int64_t now) override {
        Do("INSERT INTO analytics_events (uid, installation, name, at) VALUES ($1,$2,$3,$4)", {uid, installation, name, std::to_string(now)});
    }
    void SetAnalyticsProperty(const std::string& uid, const std::string& installation, const std::string& key,
                              const std::string& value, std::int64_t now) override {
        Do("INSERT INTO analytics_properties VALUES ($1,$2,$3,$4,$5) ON CONFLICT (uid, installation, key) "
           "DO UPDATE SET value = EXCLUDED.value, at = EXCLUDED.at",
           {uid, installation, key, value, std::to_string(now)});
    }
    void QueueMail(const std::string& kind, const std::string& to, const std::string& subject, const std::string& body,
                   std::int64_t now) override {
        Do("INSERT INTO outbox (kind, recipient, subject, body, queued) VALUES ($1,$2,$3,$4,$5)",
           {kind, to, subject, body, std::to_string(now)});
    }
    void AnnounceChange(const std::string& path) override {
        // Delivered to every listener when the transaction commits, never before or on rollback.
        Do("SELECT pg_notify($1, $2)", {std::string(CHANNEL), path});
    }

private:
    static std::string B(bool b) { return b ? "true" : "false"; }

    // Runs one statement with its values sent apart from the SQL text, so a value is not parsed as
    // SQL. `params` lives until the call ends, which keeps the pointers in `values` valid. An
    // empty optional is sent as SQL NULL, an empty string as empty text.
    Result Do(const char* sql, std::initializer_list<Param> params) {
        std::vector<const char*> values;
        std::vector<int> lengths;
        for (const auto& p : params) {
            values.push_back(p ? p->data() : nullptr);
            lengths.push_back(p ? static_cast<int>(p->size()) : 0);
        }
        Result r(PQexecParams(_c, sql, static_cast<int>(values.size()), nullptr, values.data(), lengths.data(), nullptr, 0));
        const auto status = PQresultStatus(r.Raw());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw CloudStoreUnavailable(std::string("postgresql: ") + PQerrorMessage(_c));
        return r;
    }

    // Reads the first row of a SELECT * FROM users by position. A NULL e-mail comes back as empty
    // text, the form a guest has in UserRecord.
    static std::optional<UserRecord> One(const Result& r) {
        if (r.Rows() == 0) return std::nullopt;
        UserRecord u;
        u.Uid = r.Text(0, 0);
        u.Email = r.Text(0, 1);
        u.DisplayName = r.Text(0, 2);
        u.PhotoUrl = r.Text(0, 3);
        u.PasswordHash = r.Text(0, 4);
        u.EmailVerified = r.Bool(0, 5);
        u.Anonymous = r.Bool(0, 6);
        u.Created = r.Int(0, 7);
        return u;
    }

    PGconn* _c;
};

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;

// Fixed text of ours only (transaction control, the schema); never anything from a request.
void Command(PGconn* c, const char* sql) {
    // PQexec takes several statements in one text, which SCHEMA needs and PQexecParams refuses.
    Result r(PQexec(c, sql));
    if (PQresultStatus(r.Raw()) != PGRES_COMMAND_OK && PQresultStatus(r.Raw()) != PGRES_TUPLES_OK)
        throw CloudStoreUnavailable(std::string("postgresql: ") + PQerrorMessage(c));
}

class PostgresCloudStore final : public CloudStore {
public:
    // Prepares the schema in one transaction and starts the listener last: when a step before it
    // throws, the destructor does not run, and no thread is left that would need joining.
    explicit PostgresCloudStore(std::string conninfo) : _conninfo(std::move(conninfo)) {
        auto c = Connect(_conninfo);
        // Several instances may start at once: the lock makes the schema's creation one at a time.
        Command(c.get(), "BEGIN");
        try {
            // Held until the transaction ends, so COMMIT or ROLLBACK releases it without a call of
            // its own.
            Command(c.get(), "SELECT pg_advisory_xact_lock(7412093)");
            Command(c.get(), SCHEMA);
            Result r(PQexec(c.get(), "SELECT version FROM schema_version"));
            // A new database has no version row yet and gets one. A stored 2 against a
            // SCHEMA_VERSION of 1 refuses the start; an equal or lower version goes on.
            if (PQntuples(r.Raw()) == 0) {
                Command(c.get(), "INSERT INTO schema_version VALUES (1)");
            } else if (std::atoi(PQgetvalue(r.Raw(), 0, 0)) > SCHEMA_VERSION) {
                throw CloudStoreUnavailable("postgresql: the database's schema is newer than this server's");
            }
            Command(c.get(), "COMMIT");
        } catch (...) {
            PQexec(c.get(), "ROLLBACK");
            throw;
        }
        _free.push_back(std::move(c));
        _open = 1;
        _listener = std::thread([this] { Listen(); });
    }

    ~PostgresCloudStore() override {
        // The thread uses this object's members, so it must end before they are destroyed. While
        // it waits for notifications it looks at the flag about every 100 ms.
        _stopping = true;
        if (_listener.joinable()) _listener.join();
    }

    // The server itself refuses changes to the tables in a READ ONLY transaction, so a write
    // inside Read throws.
    void Read(const std::function<void(CloudTx&)>& work) override { Transact(work, "BEGIN READ ONLY"); }
    void Write(const std::function<void(CloudTx&)>& work) override { Transact(work, "BEGIN"); }

    int SchemaVersion() override {
        int version = 0;
        Transact([&](CloudTx&) {}, "BEGIN READ ONLY", &version);
        return version;
    }

    void OnChange(std::function<void(const std::string&)> changed) override {
        // There is one handler, the last one given; the listener thread reads it under the same
        // lock.
        std::lock_guard lock(_changedMutex);
        _changed = std::move(changed);
    }

private:
    void Transact(const std::function<void(CloudTx&)>& work, const char* begin, int* version = nullptr) {
        // Stands outside the try because a failed lease leaves nothing to give back. After it,
        // success and failure both return the connection; otherwise the pool would run dry and
        // Lease would wait forever. `work` must not keep the CloudTx, which ends with this call.
        Connection c = Lease();
        try {
            Command(c.get(), begin);
            if (version) {
                Result r(PQexec(c.get(), "SELECT version FROM schema_version"));
                if (PQresultStatus(r.Raw()) != PGRES_TUPLES_OK || PQntuples(r.Raw()) == 0)
                    throw CloudStoreUnavailable(std::string("postgresql: ") + PQerrorMessage(c.get()));
                *version = std::atoi(PQgetvalue(r.Raw(), 0, 0));
            }
            PgTx tx(c.get());
            work(tx);
            Command(c.get(), "COMMIT");
        } catch (...) {
            // A rollback needs a live connection. A broken one goes back to the pool as it is, and
            // Lease resets it before its next use.
            if (PQstatus(c.get()) == CONNECTION_OK) PQclear(PQexec(c.get(), "ROLLBACK"));
            Return(std::move(c));
            throw;
        }
        Return(std::move(c));
    }

    Connection Lease() {
        std::unique_lock lock(_mutex);
        _available.wait(lock, [&] { return !_free.empty() || _open < MAX_CONNECTIONS; });
        if (!_free.empty()) {
            Connection c = std::move(_free.back());
            _free.pop_back();
            // Unlocked before the reset, which talks to the network and would hold up other
            // callers; Return also takes this lock.
            lock.unlock();
            // A connection that lost its server (a restart) is made again before it is used.
            if (PQstatus(c.get()) != CONNECTION_OK || PQtransactionStatus(c.get()) == PQTRANS_UNKNOWN) PQreset(c.get());
            if (PQstatus(c.get()) != CONNECTION_OK) {
                // Kept in the pool although broken, so that _open stays right and a later lease
                // tries the reset again.
                Return(std::move(c));
                throw CloudStoreUnavailable("postgresql: the database cannot be reached");
            }
            return c;
        }
        // The slot is taken before the lock is released, so callers connecting at the same time
        // cannot pass the bound: with none free and 7 open, one goes on and the next waits. A
        // failed connect gives the slot back and wakes a waiter.
        ++_open;
        lock.unlock();
        try {
            return Connect(_conninfo);
        } catch (...) {
            lock.lock();
            --_open;
            _available.notify_one();
            throw;
        }
    }

    void Return(Connection c) {
        std::lock_guard lock(_mutex);
        _free.push_back(std::move(c));
        _available.notify_one();
    }

    // Hears every instance's changes; after losing the database it connects again each second.
    void Listen() {
        while (!_stopping) {
            PGconn* raw = PQconnectdb(_conninfo.c_str());
            Connection c(raw, &PQfinish);
            if (raw) PQsetNoticeProcessor(raw, IgnoreNotice, nullptr);
            // LISTEN belongs to the session, so each new connection issues it again. PQstatus
            // calls a null pointer a bad connection, so running out of memory takes this branch as
            // well.
            if (PQstatus(raw) != CONNECTION_OK || PQresultStatus(Result(PQexec(raw, "LISTEN kelvo_changes")).Raw()) != PGRES_COMMAND_OK) {
                // One second in ten steps, so that stopping does not have to wait it out.
                for (int i = 0; i < 10 && !_stopping; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            while (!_stopping && PQstatus(raw) == CONNECTION_OK) {
                pollfd p{PQsocket(raw), POLLIN, 0};
                // The timeout bounds how long a stop goes unnoticed; when it passes with no data,
                // the calls below find nothing to deliver. An error leads to a new connection.
                if (poll(&p, 1, 100) < 0) break;
                if (!PQconsumeInput(raw)) break;
                while (PGnotify* n = PQnotifies(raw)) {
                    const std::string path = n->extra;
                    PQfreemem(n);
                    std::function<void(const std::string&)> changed;
                    {
                        // The handler is copied out so that it runs without the lock and may
                        // itself call OnChange.
                        std::lock_guard lock(_changedMutex);
                        changed = _changed;
                    }
                    if (changed) changed(path);
                }
            }
            if (!_stopping) Platform::Log::Warning("cloud: lost the database's change notifications; connecting again");
        }
    }

    std::string _conninfo;
    std::mutex _mutex;
    std::condition_variable _available;
    std::vector<Connection> _free;
    // Counts connections that are leased, being made or waiting in _free; _mutex guards both.
    int _open = 0;
    std::mutex _changedMutex;
    std::function<void(const std::string&)> _changed;
    std::atomic<bool> _stopping{false};
    std::thread _listener;
};

}  // namespace

std::unique_ptr<CloudStore> OpenPostgresCloudStore(const std::string& conninfo) {
    return std::make_unique<PostgresCloudStore>(conninfo);
}

}  // namespace Kelvo3D::Cloud
