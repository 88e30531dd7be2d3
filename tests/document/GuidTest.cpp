/*
 * Checks that NewGuid yields distinct ids in the form IsGuidText accepts, and that IsGuidText
 * refuses near misses.
 */
#include "document/Guid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace Kelvo3D::Document {
namespace {

TEST(GuidTest, NewGuidsAreDistinctVersionFourTextIds) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string id = NewGuid();
        ASSERT_TRUE(IsGuidText(id)) << id;
        // With groups of 8-4-4-4-12, the third group starts at index 14 and the fourth at 19; they
        // open with the version digit and the variant digit. The ASSERT above guarantees the
        // length these indexes need.
        EXPECT_EQ(id[14], '4') << id;
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(GuidTest, IsGuidTextWantsLowerCaseEightFourFourFourTwelve) {
    struct Case {
        const char* text;
        bool expected;
    };
    const Case cases[] = {
        {"0f8fad5b-d9cb-469f-a165-70867728950e", true},
        {"0F8FAD5B-D9CB-469F-A165-70867728950E", false},
        {"0f8fad5bd-9cb-469f-a165-70867728950e", false},
        {"0f8fad5b-d9cb-469f-a165-70867728950", false},
        {"0f8fad5b-d9cb-469f-a165-70867728950e0", false},
        {"0f8fad5b-d9cb-469f-a165-70867728950g", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsGuidText(c.text), c.expected) << c.text;
    }
}

}  // namespace
}  // namespace Kelvo3D::Document
