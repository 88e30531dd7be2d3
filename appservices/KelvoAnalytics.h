#pragma once
// The product's analytics facade: every part of the application records a named event here and
// never learns where it goes. The sinks (the backend's analytics, the product-analytics service,
// a local JSON-lines file) are added by start-up; with none added an event goes nowhere.
//
// Recording never stops the caller: a sink that throws is written to the error log the first
// time it fails and is left in place (a later event may reach it again), and the other sinks
// still receive the event. Sinks and events belong to the current host run (a new host starts
// with no sinks); without a host an event is dropped. Frame thread only.
//
// Not a queue and not a retry: what a sink does with an event (buffer, send, write) is its own.

#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <string_view>

namespace Kelvo3D::AppServices {

// One destination of analytics events.
class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;
    // Records one event without parameters. May throw; the facade contains it.
    virtual void Event(std::string_view name) = 0;
    // Sets one user property. A sink that keeps no user properties (the host's) ignores it.
    virtual void Property(std::string_view, std::string_view) {}
};

class KelvoAnalytics {
public:
    // Marks the first run on this device once it has been recorded.
    static constexpr const char* FIRST_RUN_KEY = "kelvo_first_run_recorded";

    // On the device's first run, records the install properties (FirstRunProperties) of now in
    // every sink; later runs record nothing here.
    static void Initialize();
    // The install properties of a first run at local time `now`, in the order they are recorded.
    static std::vector<std::pair<std::string, std::string>> FirstRunProperties(const std::tm& now,
                                                                               const std::string& deviceName,
                                                                               const std::string& deviceModel);
    // The week of the year of `now` counting the first full week (Monday first) as week 1; days
    // before it belong to the previous year's last week (52 or 53).
    static int WeekOfYear(const std::tm& now);

    // Sets one user property in every sink that keeps them.
    static void Property(std::string_view key, std::string_view value) noexcept;

    // Records `name` in every sink, in the order they were added.
    static void Event(std::string_view name) noexcept;

    // Adds a sink for the rest of the current host run; null is ignored. Throws
    // std::logic_error when no host exists.
    static void AddSink(std::shared_ptr<AnalyticsSink> sink);
    static void RemoveSink(const std::shared_ptr<AnalyticsSink>& sink);
};

}  // namespace Kelvo3D::AppServices
