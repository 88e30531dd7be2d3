/*
 * Checks how analytics events reach the registered sinks and how the JSON-lines sink stores them.
 * The fixture gives a test its own scratch folder and a live Host, and the sinks added through
 * KelvoAnalytics last only as long as that host. The first two tests send events through the
 * static calls into sinks that record in memory. The others call the file sink directly and read
 * its file back line by line.
 */
#include "appservices/KelvoAnalytics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "appservices/CapturingAnalyticsSink.h"
#include "appservices/JsonLinesAnalyticsSink.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"

namespace Kelvo3D::AppServices {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Records the name before throwing, so Calls counts attempts rather than successes. That shows
// whether a sink that has already failed is still offered the next event.
class FailingSink : public AnalyticsSink {
public:
    void Event(std::string_view name) override {
        Calls.emplace_back(name);
        throw std::runtime_error("service unreachable");
    }
    std::vector<std::string> Calls;
};

class KelvoAnalyticsTest : public ::testing::Test {
protected:
    KelvoAnalyticsTest() {
        Platform::Log::SetConsoleEnabled(false);
        // mkdtemp replaces the XXXXXX in place, so the pattern has to be a mutable string, and it
        // holds the real folder name afterwards.
        std::string pattern = (fs::path(::testing::TempDir()) / "kelvo-analytics-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        folder = pattern;
        host = std::make_unique<Platform::Host>(Platform::HostOptions{folder, folder / "prefs.json"});
    }
    ~KelvoAnalyticsTest() override {
        // The host goes before the folder because its preferences file lies inside it. The
        // error_code overload keeps remove_all from reporting a failure by throwing, which would
        // end the process in a destructor.
        host.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    static std::vector<std::string> ReadLines(const fs::path& file) {
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    Platform::CapturingLogSink log;
    fs::path folder;
    std::unique_ptr<Platform::Host> host;
};

TEST_F(KelvoAnalyticsTest, AFailingSinkIsLoggedOnceAndStopsNeitherTheCallerNorTheOtherSinks) {
    auto failing = std::make_shared<FailingSink>();
    auto capturing = std::make_shared<CapturingAnalyticsSink>();
    KelvoAnalytics::AddSink(failing);
    KelvoAnalytics::AddSink(capturing);

    KelvoAnalytics::Event("kelvo_emoji_glad");
    KelvoAnalytics::Event("kelvo_emoji_feeling_changed");

    EXPECT_THAT(failing->Calls, ElementsAre("kelvo_emoji_glad", "kelvo_emoji_feeling_changed"));
    EXPECT_THAT(capturing->Events(), ElementsAre("kelvo_emoji_glad", "kelvo_emoji_feeling_changed"));
    // Two events failed but one error line is expected: a sink's later failures are not logged
    // again, while its calls go on.
    const auto errors = log.Lines(Platform::LogLevel::Error);
    ASSERT_THAT(errors, SizeIs(1));
    EXPECT_THAT(errors[0], HasSubstr("service unreachable"));
}

TEST_F(KelvoAnalyticsTest, SinksBelongToOneHostRun) {
    auto capturing = std::make_shared<CapturingAnalyticsSink>();
    KelvoAnalytics::AddSink(capturing);
    // The sink list goes with the host. The test still holds the sink itself, so it can look at
    // what arrived after the host is gone.
    host.reset();
    KelvoAnalytics::Event("without a host");  // dropped, not a failure
    host = std::make_unique<Platform::Host>(Platform::HostOptions{folder, folder / "prefs.json"});
    KelvoAnalytics::Event("kelvo_emoji_happy");
    // Empty covers both events: the one sent with no host, and the one sent to a new host that has
    // not been given this sink.
    EXPECT_THAT(capturing->Events(), IsEmpty());

    KelvoAnalytics::AddSink(capturing);
    KelvoAnalytics::Event("kelvo_emoji_happy");
    KelvoAnalytics::RemoveSink(capturing);
    KelvoAnalytics::Event("kelvo_emoji_bored");
    EXPECT_THAT(capturing->Events(), ElementsAre("kelvo_emoji_happy"));
}

TEST_F(KelvoAnalyticsTest, TheJsonLinesSinkAppendsOneObjectPerEventWithTheUtcTime) {
    // The file starts with one line, and the inner block closes the stream so that line is on disk
    // before the sink writes. Finding it again later proves that the sink appends and does not
    // truncate.
    const fs::path file = folder / "analytics.jsonl";
    { std::ofstream(file) << "{\"event\":\"earlier\",\"time\":\"2020-01-01T00:00:00Z\"}\n"; }
    JsonLinesAnalyticsSink sink(file);
    // The sink's own clock: std::time may read a coarser one, a second behind near its turn.
    const auto now = [] { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); };
    // Times are stored in whole seconds, so the test brackets them between two readings instead of
    // expecting an exact value.
    const std::time_t before = now();
    sink.Event("kelvo_emoji_glad");
    sink.Event("quote \" and \\ and\nline");
    const std::time_t after = now();

    const auto lines = ReadLines(file);
    // One earlier line plus two events. The newline inside the second name has to be escaped, or
    // it would split its object and give four lines.
    ASSERT_THAT(lines, SizeIs(3));
    EXPECT_EQ(lines[0], "{\"event\":\"earlier\",\"time\":\"2020-01-01T00:00:00Z\"}");
    const char* expectedNames[] = {"kelvo_emoji_glad", "quote \" and \\ and\nline"};
    for (int i = 0; i < 2; ++i) {
        rapidjson::Document line;
        line.Parse(lines[i + 1].c_str());
        ASSERT_FALSE(line.HasParseError()) << lines[i + 1];
        ASSERT_TRUE(line.IsObject() && line.HasMember("event") && line.HasMember("time"));
        EXPECT_EQ(std::string(line["event"].GetString()), expectedNames[i]);
        std::tm utc{};
        const std::string time = line["time"].GetString();
        // The form YYYY-MM-DDTHH:MM:SSZ is 20 characters long. strptime alone would accept extra
        // text after the Z.
        ASSERT_EQ(time.size(), 20u) << time;
        ASSERT_NE(strptime(time.c_str(), "%Y-%m-%dT%H:%M:%SZ", &utc), nullptr) << time;
        // timegm reads the fields as UTC; mktime would shift them by the local time zone.
        const std::time_t written = timegm(&utc);
        EXPECT_GE(written, before);
        EXPECT_LE(written, after);
    }
}

TEST_F(KelvoAnalyticsTest, OnlyASinkThatKeepsPropertiesWritesThem) {
    // Without the Kept argument a sink takes Property calls and writes nothing for them, so the
    // same two calls give two lines here and one line in host.jsonl.
    JsonLinesAnalyticsSink product(folder / "product.jsonl", JsonLinesAnalyticsSink::Properties::Kept);
    JsonLinesAnalyticsSink host(folder / "host.jsonl");
    for (auto* sink : {&product, &host}) {
        sink->Property("kelvo_user_name", "Ann \"A\"");
        sink->Event("kelvo_emoji_glad");
    }
    const auto kept = ReadLines(folder / "product.jsonl");
    ASSERT_THAT(kept, SizeIs(2));
    rapidjson::Document line;
    line.Parse(kept[0].c_str());
    ASSERT_TRUE(line.IsObject() && line.HasMember("property") && line.HasMember("value") && line.HasMember("time")) << kept[0];
    EXPECT_EQ(std::string(line["property"].GetString()), "kelvo_user_name");
    EXPECT_EQ(std::string(line["value"].GetString()), "Ann \"A\"");
    const auto events = ReadLines(folder / "host.jsonl");
    ASSERT_THAT(events, SizeIs(1));
    EXPECT_THAT(events[0], testing::HasSubstr("kelvo_emoji_glad"));
}

TEST_F(KelvoAnalyticsTest, TheJsonLinesSinkRefusesWhatItCannotWrite) {
    const fs::path file = folder / "analytics.jsonl";
    JsonLinesAnalyticsSink sink(file);
    // The byte 0xFF cannot occur in UTF-8. The refusal must come before any output, so the file
    // may be absent or empty but may not hold half a line.
    EXPECT_THROW(sink.Event("bad \xff name"), std::runtime_error);
    EXPECT_FALSE(fs::exists(file) && fs::file_size(file) > 0);

    // The sink does not create the missing folder. Constructing it succeeds, and the failure
    // appears at the first event.
    JsonLinesAnalyticsSink nowhere(folder / "missing" / "analytics.jsonl");
    EXPECT_THROW(nowhere.Event("kelvo_emoji_glad"), std::runtime_error);
}

}  // namespace
}  // namespace Kelvo3D::AppServices
