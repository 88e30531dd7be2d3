// The client's pure rules: the account forms, the scene dates, the install week, push message lines.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "appservices/KelvoAnalytics.h"
#include "cloud/AuthDataValidator.h"
#include "cloud/KelvoMessaging.h"
#include "cloud/SceneDate.h"

namespace Kelvo3D::Cloud {
namespace {

using Area = AuthTextAreaType;

// The rules run in the order name, e-mail, password and stop at the first failure. In the first
// row both the name and the address are bad, yet only the name is reported.
TEST(AuthDataValidatorTest, TheFirstFailingRuleNamesItsFieldInTheFormsWords) {
    // Password length counts UTF-16 units, with a minimum of six: "12345" is five and fails, while
    // "1234" plus one character outside the BMP is 4 + 2 = 6 and passes.
    struct Case {
        const char* Name;
        const char* NickName;  // null: the sign-in form
        const char* Email;
        const char* Password;
        Area Expected;
        const char* Message;
    } cases[] = {
        {"name first, even with a bad e-mail", "", "not-an-email", "secret1", Area::NickName, "Field \"Name\" is empty"},
        {"empty e-mail", "Ann", "", "secret1", Area::Email, "Field \"Email\" is empty"},
        {"top-level domain of five letters", "Ann", "ann@mail.abcde", "secret1", Area::Email, "Email is incorrect"},
        {"empty password", nullptr, "ann@mail.com", "", Area::Password, "Field \"Password\" is empty"},
        {"five characters", nullptr, "ann@mail.com", "12345", Area::Password, "Password is too short"},
        {"five characters, one outside the BMP counts two", nullptr, "ann@mail.com", "1234\xF0\x9F\x98\x80", Area::None, ""},
        {"six characters", "Ann", "ann@mail.com", "123456", Area::None, ""},
        {"one-letter local part, two-letter domain", nullptr, "a@bc.de", "123456", Area::None, ""},
        {"dotted IPv4 domain", nullptr, "ann@192.168.0.1", "123456", Area::None, ""},
        {"letters outside ASCII", nullptr, "j\xC3\xBCrgen@mail.de", "123456", Area::None, ""},
        {"malformed UTF-8", nullptr, "ann\xC3@mail.de", "123456", Area::Email, "Email is incorrect"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A null name selects the overload without a name rule. An empty name is different: it
        // takes the sign-up overload and fails there.
        const AuthValidation result = c.NickName ? AuthDataValidator::Validate(c.NickName, c.Email, c.Password)
                                                 : AuthDataValidator::Validate(c.Email, c.Password);
        EXPECT_EQ(result.Valid, c.Expected == Area::None);
        EXPECT_EQ(result.Area, c.Expected);
        EXPECT_EQ(result.Message, c.Message);
    }
    // The overload with one argument has just the address to check and uses the same wording as
    // the full forms.
    EXPECT_EQ(AuthDataValidator::Validate("").Message, "Field \"Email\" is empty");
    EXPECT_TRUE(AuthDataValidator::Validate("ann@mail.com").Valid);
}

TEST(SceneDateTest, TheFixedFormRoundTripsAndEarlierCulturesStillRead) {
    // 2024-03-05 14:07:09 UTC = 1709647629.
    EXPECT_EQ(FormatSceneDate(1709647629), "03/05/2024 14:07:09");
    // Slashed dates are read month first, so 3/5/2024 is 5 March, and day first when that is
    // impossible. 12:07:09 AM is 00:07:09, 14 hours before 14:07:09, hence the 14 * 3600.
    // 02/30/2024 fails both ways, as February has no 30th day and there is no month 30.
    struct Case {
        const char* Text;
        std::optional<std::int64_t> Expected;
    } cases[] = {
        {"03/05/2024 14:07:09", 1709647629},
        {"3/5/2024 2:07:09 PM", 1709647629},
        {"3/5/2024 12:07:09 AM", 1709647629 - 14 * 3600},
        {"25/12/2024 08:00:00", 1735113600},  // day first: 25 cannot be a month
        {"25.12.2024 08:00:00", 1735113600},
        {"2024-12-25 08:00:00", 1735113600},
        {"yesterday", std::nullopt},
        {"02/30/2024 10:00:00", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseSceneDate(c.Text), c.Expected) << c.Text;
}

std::tm Day(int year, int month, int day) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    // With tm_isdst left at 0, mktime may move the hour by one in summer time. Starting from noon
    // keeps the date unchanged.
    t.tm_hour = 12;
    std::mktime(&t);  // fills the weekday and the day of the year
    return t;
}

TEST(FirstRunPropertiesTest, TheWeekCountsTheFirstFullWeekFromMonday) {
    struct Case {
        // Week 1 starts on the first Monday, and the days before it take the last week number of
        // the previous year. For 31 December 2024, the 366th day of a year that began on a Monday,
        // 365 full days have passed: 365 / 7 = 52, plus 1 gives 53.
        int Year, Month, DayOfMonth, Week;
    } cases[] = {
        {2021, 1, 1, 52},  // a Friday: the last week of 2020 (its first full week began on 6 January)
        {2023, 1, 1, 52},  // a Sunday: 2022's first Monday was 3 January
        {2024, 1, 1, 1},   // a Monday starts week 1
        {2024, 1, 8, 2},
        {2024, 12, 31, 53},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppServices::KelvoAnalytics::WeekOfYear(Day(c.Year, c.Month, c.DayOfMonth)), c.Week)
            << c.Year << "-" << c.Month << "-" << c.DayOfMonth;

    // The install week joins the week number to the calendar year of the date. 1 January 2021
    // falls in week 52 of 2020 but is written as 52/2021.
    const auto properties = AppServices::KelvoAnalytics::FirstRunProperties(Day(2021, 1, 1), "tablet", "KV-1");
    const std::vector<std::pair<std::string, std::string>> expected{
        {"kelvo_device_name", "tablet"},   {"kelvo_device_model", "KV-1"},  {"kelvo_install_date", "01/01/2021"},
        {"kelvo_install_month", "01/2021"}, {"kelvo_install_week", "52/2021"}, {"kelvo_cohort_day", "1"}};
    // Comparing whole vectors fixes the order of the properties as well as their values.
    EXPECT_EQ(properties, expected);
}

TEST(KelvoMessagingTest, AMessageIsLoggedLineByLineAndAnEmptyOneOnlyAnnounced) {
    // An empty object still gives the announcing line, but no headings for parts that are absent.
    EXPECT_THAT(KelvoMessaging::MessageLines("{}"), ::testing::ElementsAre("Received a new message"));
    // The parts come out in a fixed order, and the entries of data are indented by two spaces
    // under their own heading.
    EXPECT_THAT(KelvoMessaging::MessageLines(R"({"notification":{"title":"Hi","body":"News"},"from":"kelvo",)"
                                             R"("link":"https://kelvo.example/n","data":{"a":"1","b":"2"}})"),
                ::testing::ElementsAre("Received a new message", "title: Hi", "body: News", "from: kelvo",
                                       "link: https://kelvo.example/n", "data:", "  a: 1", "  b: 2"));
}

}  // namespace
}  // namespace Kelvo3D::Cloud
