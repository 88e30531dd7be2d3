#include "appservices/KelvoAnalytics.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "platform/host/Host.h"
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

}  // namespace

void KelvoAnalytics::Event(std::string_view name) noexcept {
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
            sink->Event(name);
        } catch (const std::exception& error) {
            if (i < sinks->size() && (*sinks)[i].Sink == sink) LogFailureOnce((*sinks)[i], name, error.what());
        } catch (...) {
            if (i < sinks->size() && (*sinks)[i].Sink == sink) LogFailureOnce((*sinks)[i], name, "unknown failure");
        }
    }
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
