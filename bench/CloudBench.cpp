// The cloud backend, each figure against a baseline measured in the same run:
//   Save/Load: a 300-figure scene's container through the embedded core (index entry + file in one
//              step, over the embedded channel)  vs  the same bytes replaced atomically in a file
//              and read back (AtomicFile: temporary, fsync, rename), the least a durable save does
//   HTTP:      64 clients, each on its own keep-alive connection, alternating an index read and a
//              small write against kelvo-cloud's HTTP face, on SQLite and on a throwaway
//              PostgreSQL cluster: requests/s and p99
//   Change:    a write by one HTTP client until a second client's subscription hears it
// See bench/README.md.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include "bench/LargeScene.h"
#include "document/KelvoSceneParser.h"
#include "platform/host/Log.h"
#include "platform/io/AtomicFile.h"
#include "platform/io/OwnedTemporaryFolder.h"
#include "platform/net/CloudChannel.h"
#include "services/cloud/CloudHttpServer.h"
#include "services/cloud/EmbeddedCloudChannel.h"
#include "services/cloud/PostgresCloudStore.h"
#include "services/cloud/SqliteCloudStore.h"
#include "tests/services/cloud/CloudTestSupport.h"
#include "tests/services/cloud/PostgresCluster.h"

namespace {

using namespace Kelvo3D;
using Platform::CloudReply;
using Platform::CloudRequest;
using Cloud::Testing::CallSync;
using Cloud::Testing::Req;

// Times the cloud backend in two groups that share long-lived state. The scene benchmarks go
// through one fixture that holds a SQLite-backed core, an in-process channel and the serialised
// scene; the HTTP and change benchmarks talk to a server that runs on its own thread. Each client
// starts as a guest made here, whose token authorises its requests and whose uid forms its paths.
// Fixtures are function-local statics, built on first use, so a filtered run sets up only what it
// needs and setup stays outside the timed loops.
std::pair<std::string, std::string> Guest(Platform::CloudChannel& channel) {
    const std::string json = CallSync(channel, Req("POST", "/v1/auth/guest")).Json;
    // The offsets skip the matched key and the value's opening quote: 9 characters for the token,
    // 7 for the uid. The token is cut at a fixed 64 characters, the uid at its closing quote.
    const auto t = json.find("\"token\":\"") + 9;
    const auto u = json.find("\"uid\":\"") + 7;
    return {json.substr(t, 64), json.substr(u, json.find('"', u) - u)};
}

Cloud::CloudSettings BenchSettings() {
    Cloud::CloudSettings s;
    s.RequestsPerSecond = 0;  // every client comes from 127.0.0.1
    s.MaxFileBytes = 256 << 20;
    // 4 GiB; the LL suffix matters, since shifting a 32-bit int by 32 is undefined.
    s.QuotaBytes = 1LL << 32;
    return s;
}

// Folder is declared first so that it is destroyed last, after the channel and the core whose
// database and blobs lie inside it.
struct SceneFixture {
    Platform::OwnedTemporaryFolder Folder{"kelvo-cloud-bench"};
    std::string Bytes;
    std::shared_ptr<Cloud::CloudCore> Core;
    std::unique_ptr<Platform::CloudChannel> Channel;
    std::string Token, Uid;
    SceneFixture() {
        const auto container = Document::KelvoSceneParser::Serialize(Bench::MakeLargeScene());
        Bytes.assign(container.begin(), container.end());
        Core = std::make_shared<Cloud::CloudCore>(Cloud::OpenSqliteCloudStore(Folder.Path() / "cloud.db"),
                                                  Folder.Path() / "blobs", BenchSettings());
        Channel = Cloud::MakeEmbeddedCloudChannel(Core);
        std::tie(Token, Uid) = Guest(*Channel);
        std::printf("scene container: %.1f MiB\n", static_cast<double>(Bytes.size()) / (1 << 20));
    }
};

// The library may call a benchmark function several times while it settles on an iteration count;
// the static keeps the scene, the guest and the database across those calls.
SceneFixture& Scene() {
    static SceneFixture fixture;
    return fixture;
}

void BM_SceneSave_EmbeddedCore(benchmark::State& state) {
    auto& f = Scene();
    for (auto _ : state) {
        const CloudReply r = CallSync(*f.Channel, Req("PUT", "/v1/scenes/bench", f.Token, R"({"name":"Bench"})", f.Bytes));
        if (!r.Ok()) state.SkipWithError(r.ErrorMessage().c_str());
    }
}
// Writes into the fixture's own folder, so both saves land on the same file system. An empty
// string from Replace means success.
void BM_SceneSave_AtomicFile(benchmark::State& state) {
    auto& f = Scene();
    for (auto _ : state) {
        const std::string error = Platform::AtomicFile::Replace(f.Folder.Path() / "direct.zip", std::string_view(f.Bytes));
        if (!error.empty()) state.SkipWithError(error.c_str());
    }
}
void BM_SceneLoad_EmbeddedCore(benchmark::State& state) {
    auto& f = Scene();
    // Stores the scene before timing starts, because a filter may run this benchmark without the
    // save that would otherwise have put it there.
    CallSync(*f.Channel, Req("PUT", "/v1/scenes/bench", f.Token, R"({"name":"Bench"})", f.Bytes));
    const std::string path = "/v1/files/users/" + f.Uid + "/scenes/bench/scene.zip";
    for (auto _ : state) {
        const CloudReply r = CallSync(*f.Channel, Req("GET", path, f.Token));
        // Only the length is compared, which catches an error reply or a truncated body without
        // adding a full comparison to the timed work.
        if (r.Bytes.size() != f.Bytes.size()) state.SkipWithError("short read");
    }
}
void BM_SceneLoad_File(benchmark::State& state) {
    auto& f = Scene();
    Platform::AtomicFile::Replace(f.Folder.Path() / "direct.zip", std::string_view(f.Bytes));
    for (auto _ : state) {
        // Opened anew in each iteration, so the open, the size lookup and the buffer's allocation
        // count towards the load.
        std::ifstream in(f.Folder.Path() / "direct.zip", std::ios::binary);
        in.seekg(0, std::ios::end);
        std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
        in.seekg(0);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        benchmark::DoNotOptimize(bytes.data());
    }
}
// Wall-clock time, because a durable save spends much of its time waiting for the disk, which this
// thread's CPU time would not show.
BENCHMARK(BM_SceneSave_EmbeddedCore)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SceneSave_AtomicFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SceneLoad_EmbeddedCore)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SceneLoad_File)->Unit(benchmark::kMillisecond)->UseRealTime();

// Members are destroyed in reverse order: the server goes before the core, and the core's
// reference before the PostgreSQL cluster its store is connected to.
struct HttpFixture {
    Platform::OwnedTemporaryFolder Folder{"kelvo-cloud-bench-http"};
    std::unique_ptr<Cloud::Testing::PostgresCluster> Cluster;
    std::shared_ptr<Cloud::CloudCore> Core;
    std::unique_ptr<Cloud::CloudHttpServer> Server;
    std::thread Serving;
    std::string Address;
    explicit HttpFixture(bool postgres) {
        std::unique_ptr<Cloud::CloudStore> store;
        if (postgres) {
            Cluster = std::make_unique<Cloud::Testing::PostgresCluster>();
            store = Cloud::OpenPostgresCloudStore(Cluster->Url());
        } else {
            store = Cloud::OpenSqliteCloudStore(Folder.Path() / "cloud.db");
        }
        Core = std::make_shared<Cloud::CloudCore>(std::move(store), Folder.Path() / "blobs", BenchSettings());
        Cloud::CloudHttpOptions options;
        options.Threads = 160;
        Server = std::make_unique<Cloud::CloudHttpServer>(Core, options);
        Serving = std::thread([this] { Server->Run(); });
        Address = "http://127.0.0.1:" + std::to_string(Server->Port());
    }
    ~HttpFixture() {
        // Stop must come before join, which waits for Run to return. Skipping the join would end
        // the process, as destroying a joinable std::thread calls std::terminate.
        Server->Stop();
        Serving.join();
    }
    std::unique_ptr<Platform::CloudChannel> Connect() const {
        Platform::HttpCloudChannelOptions options;
        options.Address = Address;
        options.Workers = 1;
        return Platform::MakeHttpCloudChannel(options);
    }
};

HttpFixture& Http() {
    static HttpFixture fixture(false);
    return fixture;
}

HttpFixture& HttpOnPostgres() {
    static HttpFixture fixture(true);
    return fixture;
}

// One pass lasts a fixed 3 seconds, so the result lies in the counters and not in the reported
// time. Channels and guests are made before the loop, which keeps sign-in out of the latencies.
void Http64Clients(benchmark::State& state, HttpFixture& h) {
    constexpr int CLIENTS = 64;
    constexpr auto DURATION = std::chrono::seconds(3);
    std::vector<std::unique_ptr<Platform::CloudChannel>> channels;
    std::vector<std::pair<std::string, std::string>> users;
    for (int i = 0; i < CLIENTS; ++i) {
        channels.push_back(h.Connect());
        users.push_back(Guest(*channels.back()));
    }
    for (auto _ : state) {
        // One vector per client, all created up front: each thread appends only to its own, so no
        // lock is needed, and the joins below make them safe to merge.
        std::vector<std::vector<double>> latencies(CLIENTS);
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        const auto end = std::chrono::steady_clock::now() + DURATION;
        for (int c = 0; c < CLIENTS; ++c)
            threads.emplace_back([&, c] {
                const auto& [token, uid] = users[c];
                // The deadline is checked before a request, so one begun just in time still
                // finishes and is counted.
                for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
                    const auto start = std::chrono::steady_clock::now();
                    // Even turns read the index and odd turns write. As i is odd for a write, i %
                    // 20 yields only s1, s3 up to s19, so a user's index stops growing at ten
                    // entries however long the run.
                    const CloudReply r =
                        i % 2 == 0 ? CallSync(*channels[c], Req("GET", "/v1/db/scenes/" + uid, token))
                                   : CallSync(*channels[c], Req("PUT", "/v1/db/scenes/" + uid + "/s" + std::to_string(i % 20), token,
                                                                R"({"value":{"id":"s","name":"Scene","dateChanged":"01/15/2027 08:00:00"}})"));
                    if (!r.Ok()) ++failures;
                    // Failed requests are timed and counted as well, so read the rate together
                    // with the failures counter.
                    latencies[c].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
                }
            });
        for (auto& t : threads) t.join();
        std::vector<double> all;
        for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
        std::sort(all.begin(), all.end());
        state.counters["requests_per_s"] = static_cast<double>(all.size()) / std::chrono::duration<double>(DURATION).count();
        state.counters["p50_ms"] = all[all.size() / 2];
        // Multiplies before dividing, as 99 / 100 alone is 0 in integers. With 1000 samples this
        // picks index 990 of the sorted list.
        state.counters["p99_ms"] = all[all.size() * 99 / 100];
        state.counters["failures"] = failures.load();
    }
}
void BM_Http64Clients_IndexReadsAndSmallWrites_Sqlite(benchmark::State& state) { Http64Clients(state, Http()); }
void BM_Http64Clients_IndexReadsAndSmallWrites_Postgresql(benchmark::State& state) {
    // Checked before HttpOnPostgres is called, since that call starts the cluster.
    if (!Cloud::Testing::PostgresCluster::Installed()) return state.SkipWithError("PostgreSQL's server is not installed");
    Http64Clients(state, HttpOnPostgres());
}
BENCHMARK(BM_Http64Clients_IndexReadsAndSmallWrites_Sqlite)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_Http64Clients_IndexReadsAndSmallWrites_Postgresql)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_ChangeNotification_WriteToSecondClient(benchmark::State& state) {
    auto& h = Http();
    auto writer = h.Connect();
    auto watcher = h.Connect();
    const auto [token, uid] = Guest(*writer);
    std::mutex m;
    std::condition_variable wake;
    std::string last;
    watcher->Subscribe("scenes/" + uid + "/n", token, [&](const Platform::CloudChange& c) {
        std::lock_guard lock(m);
        last = c.Json;
        wake.notify_all();
    });
    // Leaves the subscription time to take hold before the first timed write.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<double> times;
    int i = 0;
    for (auto _ : state) {
        // A new number for each write lets the wait tell this change from an earlier one: the
        // seventh pass sends 7 and waits until last is the text "7".
        const std::string value = std::to_string(++i);
        const auto start = std::chrono::steady_clock::now();
        CallSync(*writer, Req("PUT", "/v1/db/scenes/" + uid + "/n", token, "{\"value\":" + value + "}"));
        // The change may arrive before the write's reply does. The predicate reads last under the
        // lock before sleeping, so such an early notification is not missed. The time covers the
        // write's own round trip too.
        std::unique_lock lock(m);
        if (!wake.wait_for(lock, std::chrono::seconds(10), [&] { return last == value; })) state.SkipWithError("no change arrived");
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    state.counters["p50_ms"] = times[times.size() / 2];
    state.counters["p99_ms"] = times[times.size() * 99 / 100];
}
// With 200 samples the p99 is index 198, the second slowest.
BENCHMARK(BM_ChangeNotification_WriteToSecondClient)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    Kelvo3D::Platform::Log::SetConsoleEnabled(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
