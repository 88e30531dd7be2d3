#include "appservices/KelvoAnalytics.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "platform/host/Host.h"
#include "platform/device/DeviceIdentity.h"
#include "platform/host/Log.h"

namespace Kelvo3D::AppServices {
namespace {

struct SinkEntry {
    std::shared_ptr<AnalyticsSink> Sink;
    // A sink that keeps failing (a full disk, a service down) would otherwise fill the log.
    bool FailureLogged = false;
};

struct AnalyticsState {
    std::vector<SinkEntry> Sinks;
};

// Null without a host: analytics must not be the reason a tool without one fails.
std::vector<SinkEntry>* Sinks() {
    Platform::Host* host = Platform::Host::TryCurrent();
    return host ? &host->State<AnalyticsState>().Sinks : nullptr;
}

void LogFailureOnce(SinkEntry& entry, std::string_view name, std::string_view what) noexcept {
    if (entry.FailureLogged) return;
    entry.FailureLogged = true;
    try {
        Platform::Log::Error("[Analytics] a sink failed to record \"" + std::string(name) + "\": " + std::string(what));
    } catch (...) {
    }
}


template <typename Record>
void ForEachSink(std::string_view name, Record record) noexcept {
    std::vector<SinkEntry>* sinks = nullptr;
    try {
        sinks = Sinks();
    } catch (...) {
        return;
    }
    if (!sinks) return;
    // By index: a sink may add or remove sinks while it records.
    for (std::size_t i = 0; i < sinks->size(); ++i) {
        const std::shared_ptr<AnalyticsSink> sink = (*sinks)[i].Sink;
        try {
            record(*sink);
        } catch (const std::exception& error) {
            if (i < sinks->size() && (*sinks)[i].Sink == sink) LogFailureOnce((*sinks)[i], name, error.what());
        } catch (...) {
            if (i < sinks->size() && (*sinks)[i].Sink == sink) LogFailureOnce((*sinks)[i], name, "unknown failure");
        }
    }
}

}  // namespace

void KelvoAnalytics::Event(std::string_view name) noexcept {
    ForEachSink(name, [name](AnalyticsSink& sink) { sink.Event(name); });
}

void KelvoAnalytics::Property(std::string_view key, std::string_view value) noexcept {
    ForEachSink(key, [key, value](AnalyticsSink& sink) { sink.Property(key, value); });
}

int KelvoAnalytics::WeekOfYear(const std::tm& now) {
    // tm_wday counts from Sunday; the week here starts on Monday.
    const int weekday = (now.tm_wday + 6) % 7;
    const int januaryFirstWeekday = ((weekday - now.tm_yday) % 7 + 7) % 7;
    const int firstMonday = (7 - januaryFirstWeekday) % 7;
    if (now.tm_yday >= firstMonday) return (now.tm_yday - firstMonday) / 7 + 1;
    // Before the first full week: the last week of the previous year, as of its 31 December.
    std::tm lastDay{};
    const int year = now.tm_year + 1900 - 1;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    lastDay.tm_year = now.tm_year - 1;
    lastDay.tm_yday = leap ? 365 : 364;
    const int lastDayWeekday = (januaryFirstWeekday + 6) % 7;  // Monday first
    lastDay.tm_wday = (lastDayWeekday + 1) % 7;                 // Sunday first, as tm counts
    return WeekOfYear(lastDay);
}

std::vector<std::pair<std::string, std::string>> KelvoAnalytics::FirstRunProperties(const std::tm& now,
                                                                                   const std::string& deviceName,
                                                                                   const std::string& deviceModel) {
    char date[16], month[16];
    std::strftime(date, sizeof date, "%d/%m/%Y", &now);
    std::strftime(month, sizeof month, "%m/%Y", &now);
    return {
        {"kelvo_device_name", deviceName},
        {"kelvo_device_model", deviceModel},
        {"kelvo_install_date", date},
        {"kelvo_install_month", month},
        {"kelvo_install_week", std::to_string(WeekOfYear(now)) + "/" + std::to_string(now.tm_year + 1900)},
        {"kelvo_cohort_day", std::to_string(now.tm_yday + 1)},
    };
}

void KelvoAnalytics::Initialize() {
    Platform::Preferences& preferences = Platform::Host::Current().GetPreferences();
    if (preferences.GetInt(FIRST_RUN_KEY, 0) != 0) return;
    // Read once: every property describes the same moment.
    const std::time_t clock = std::time(nullptr);
    std::tm now{};
    localtime_r(&clock, &now);
    for (const auto& [key, value] : FirstRunProperties(now, Platform::DeviceName(), Platform::DeviceModel()))
        Property(key, value);
    preferences.SetInt(FIRST_RUN_KEY, 1);
    preferences.Save();
}

void KelvoAnalytics::AddSink(std::shared_ptr<AnalyticsSink> sink) {
    if (!sink) return;
    Platform::Host::Current();  // a sink added with no host would be lost without a word
    if (std::vector<SinkEntry>* sinks = Sinks()) sinks->push_back({std::move(sink)});
}

void KelvoAnalytics::RemoveSink(const std::shared_ptr<AnalyticsSink>& sink) {
    std::vector<SinkEntry>* sinks = Sinks();
    if (!sinks) return;
    std::erase_if(*sinks, [&](const SinkEntry& entry) { return entry.Sink == sink; });
}

}  // namespace Kelvo3D::AppServices
