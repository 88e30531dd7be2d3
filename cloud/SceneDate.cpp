/*
 * Converts between Unix seconds and the text of a scene's date. Formatting gives one fixed layout;
 * parsing tries the ISO, month-first and day-first patterns in that order and hands the captured
 * numbers to ToUnix, which decides whether they form a real date and time.
 */
#include "cloud/SceneDate.h"

#include <chrono>
#include <cstdio>
#include <regex>

namespace Kelvo3D::Cloud {
namespace {

std::optional<std::int64_t> ToUnix(int year, int month, int day, int hour, int minute, int second) {
    using namespace std::chrono;
    const year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                              std::chrono::day(static_cast<unsigned>(day))};
    if (!date.ok() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    // 86400LL makes the product 64-bit. For example, 1970-01-02 01:00:00 gives 1 * 86400 + 3600 =
    // 90000.
    return sys_days(date).time_since_epoch().count() * 86400LL + hour * 3600 + minute * 60 + second;
}

}  // namespace

std::string FormatSceneDate(std::int64_t unixSeconds) {
    using namespace std::chrono;
    const sys_seconds time{seconds(unixSeconds)};
    // Rounding down rather than towards zero keeps times before 1970 right: -1 falls on 1969-12-31
    // and leaves 23:59:59, not a negative clock.
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    char text[32];
    std::snprintf(text, sizeof text, "%02u/%02u/%04d %02d:%02d:%02d", static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(date.year()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

std::optional<std::int64_t> ParseSceneDate(std::string_view input) {
    // The match results hold iterators into this string, so it has to outlive every use of m.
    const std::string text(input);
    std::smatch m;
    auto n = [&](int i) { return std::stoi(m[i].str()); };
    // Month first, with an optional AM/PM: the fixed form and the US general form.
    static const std::regex MONTH_FIRST(R"(^(\d{1,2})/(\d{1,2})/(\d{4}) (\d{1,2}):(\d{2}):(\d{2})(?: ?([AaPp][Mm]))?$)");
    static const std::regex DAY_FIRST(R"(^(\d{1,2})[./](\d{1,2})[./](\d{4}) (\d{1,2}):(\d{2}):(\d{2})$)");
    static const std::regex ISO(R"(^(\d{4})-(\d{2})-(\d{2})[ T](\d{2}):(\d{2}):(\d{2})(?:Z)?$)");
    if (std::regex_match(text, m, ISO)) return ToUnix(n(1), n(2), n(3), n(4), n(5), n(6));
    if (std::regex_match(text, m, MONTH_FIRST)) {
        int hour = n(4);
        if (m[7].matched) {
            if (hour < 1 || hour > 12) return std::nullopt;
            const bool pm = m[7].str()[0] == 'P' || m[7].str()[0] == 'p';
            // 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes 13.
            hour = hour % 12 + (pm ? 12 : 0);
            return ToUnix(n(3), n(1), n(2), hour, n(5), n(6));
        }
        // A first number past 12 can only be a day: a day-first culture wrote it.
        if (n(1) > 12) return ToUnix(n(3), n(2), n(1), hour, n(5), n(6));
        // When both readings are possible the month wins: 02/03/2024 is February 3.
        return ToUnix(n(3), n(1), n(2), hour, n(5), n(6));
    }
    // Dates written with slashes alone were taken above; what matches here has at least one dot.
    if (std::regex_match(text, m, DAY_FIRST)) return ToUnix(n(3), n(2), n(1), n(4), n(5), n(6));
    return std::nullopt;
}

}  // namespace Kelvo3D::Cloud
