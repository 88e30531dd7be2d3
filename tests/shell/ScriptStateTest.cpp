/*
 * Exercises ScriptState from both ends: Check walks a dotted path through JSON text and returns an
 * empty string or a message describing the mismatch, and Capture turns the application's live
 * state into such text. The table of cases runs Check on a fixed document and creates no host. The
 * later tests build a fresh Platform::Host, capture from it in compact and pretty form, and feed
 * the result to a JSON parser and back through Check.
 */
#include "shell/script/ScriptState.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <limits>
#include <stdexcept>

#include "platform/host/Host.h"
#include "platform/host/Log.h"

namespace Kelvo3D::Shell {
namespace {

// Holds one value of each kind the cases compare, plus an array of exactly two figures, so index 1
// is the last valid one and index 2 gives the range error.
constexpr const char* STATE = R"({
  "mode": "Transform", "gizmo": {"shown": false}, "undoCount": 3, "name": "two words",
  "nothing": null,
  "figures": [{"primitiveType": 4, "position": [0.1, -0.45, 1.0]}, {"primitiveType": 0, "position": [0, 0, 0]}]
})";

struct CheckCase {
    const char* Path;
    const char* Value;
    const char* Error;  // "" when the expectation holds
};

class ScriptStateCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ScriptStateCheckTest, ComparesByTheTypeOfTheValueFound) {
    // The whole message is compared, so rewording an error in Check means changing the table below
    // as well.
    EXPECT_EQ(ScriptState::Check(STATE, GetParam().Path, GetParam().Value), GetParam().Error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptStateCheckTest,
    ::testing::Values(
        CheckCase{"figures.length", "2", ""}, CheckCase{"figures.length", "3", "got 2, expected 3"},
        CheckCase{"figures.0.primitiveType", "4", ""}, CheckCase{"figures.1.primitiveType", "4", "got 0, expected 4"},
        CheckCase{"figures.0.position.1", "-0.45005", ""} /* within the tolerance */,
        CheckCase{"figures.0.position.1", "-0.4502", "got -0.45, expected -0.4502"},
        CheckCase{"figures.0.position.length", "3", ""}, CheckCase{"mode", "Transform", ""},
        CheckCase{"mode", "transform", "got \"Transform\", expected \"transform\""},
        CheckCase{"name", "two words", ""}, CheckCase{"gizmo.shown", "false", ""},
        CheckCase{"gizmo.shown", "true", "got false, expected true"},
        CheckCase{"gizmo.shown", "0", "got false, a boolean, but expected '0' is neither true nor false"},
        CheckCase{"nothing", "null", ""}, CheckCase{"undoCount", "three", "got 3, a number, but expected 'three' is not one"},
        CheckCase{"figures.2.primitiveType", "0", "no element 2 in figures (it has 2)"},
        CheckCase{"figures.first", "0", "figures is an array: use an index or length, not 'first'"},
        CheckCase{"gizmo.visible", "true", "no key 'visible' in gizmo"},
        CheckCase{"undoCount.value", "3", "undoCount is 3, it has no 'value'"},
        CheckCase{"figures.length.x", "2", "figures.length is a number"},
        CheckCase{"gizmo", "true", "gizmo is an object: compare one of its values (or .length of an array)"},
        CheckCase{"figures..x", "1", "empty segment in figures..x"}));

TEST(ScriptStateTest, AFreshHostGivesTheRequiredKeysInBothForms) {
    Platform::Log::SetConsoleEnabled(false);
    Platform::Host host;
    for (bool pretty : {false, true}) {
        const std::string json = ScriptState::Capture({"info: one", "error: two"}, pretty);
        rapidjson::Document document;
        document.Parse(json.c_str());
        ASSERT_FALSE(document.HasParseError()) << json;
        for (const char* key : {"scenes", "activeScene", "mode", "managerState", "localPlayerId", "currentFigure",
                                "selection", "gizmo", "undoCount", "redoCount", "figures", "containers", "planes",
                                "panels", "log"})
            EXPECT_TRUE(document.HasMember(key)) << key;
        // Indexes start at 0, so log.1 is the second line given to Capture. Check reports a
        // missing key as an error, so these calls also prove that designerLoaded, absent from the
        // list above, is present.
        EXPECT_EQ(ScriptState::Check(json, "log.1", "error: two"), "");
        EXPECT_EQ(ScriptState::Check(json, "designerLoaded", "false"), "");
        EXPECT_EQ(ScriptState::Check(json, "figures.length", "0"), "");
        // Neither log line contains a line break, so one in the output can only come from pretty
        // formatting.
        EXPECT_EQ(json.find('\n') != std::string::npos, pretty);
    }
    Platform::Log::SetConsoleEnabled(true);
}

TEST(ScriptStateTest, AValueJsonCannotHoldFailsTheCaptureNamingItsKey) {
    // The writer cannot put a number that is not finite into JSON; a clock that reads NaN is
    // the smallest state holding one.
    Platform::Log::SetConsoleEnabled(false);
    Platform::Host host;
    host.SetTimeScale(std::numeric_limits<double>::quiet_NaN());
    host.Tick(1.0);
    for (bool pretty : {false, true}) {
        try {
            const std::string json = ScriptState::Capture({}, pretty);
            // Reached only if Capture returned normally. An exception of another type is not
            // caught below and fails the test too.
            ADD_FAILURE() << "captured " << json;
        } catch (const std::runtime_error& error) {
            // Two fragments are matched, leaving the spelling of the number between them open.
            EXPECT_THAT(error.what(), ::testing::HasSubstr("the state cannot be captured: the number"));
            EXPECT_THAT(error.what(), ::testing::HasSubstr("under \"time\" cannot be written as JSON"));
        }
    }
    Platform::Log::SetConsoleEnabled(true);
}

}  // namespace
}  // namespace Kelvo3D::Shell
