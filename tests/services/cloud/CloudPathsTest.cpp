/*
 * Feeds a table of paths to CheckAccess for the user "u1" and compares each verdict with the one
 * the row expects. Denied stands for well-formed paths that do not lie in the user's own space,
 * BadPath for paths whose form is refused. The loop uses EXPECT, so a failing row prints its name
 * and the rows after it still run.
 */
#include <gtest/gtest.h>

#include <string>

#include "services/cloud/CloudPaths.h"

namespace Kelvo3D::Cloud {
namespace {

struct Case {
    const char* Name;
    // A std::string and not a C string, because the NUL row must keep its 13 bytes; read as a C
    // string it would end after "scenes/u1/a".
    std::string Path;
    bool NodeItself;
    PathAccess Expected;
};

TEST(CloudPaths, OnlyTheUsersOwnSpaceWithCleanSegmentsIsAllowed) {
    const std::string u = "u1";
    const Case cases[] = {
        {"own scene index", "scenes/u1", true, PathAccess::Allowed},
        {"own scene entry", "scenes/u1/abc", false, PathAccess::Allowed},
        {"own file", "users/u1/scenes/abc/scene.zip", false, PathAccess::Allowed},
        {"own user node for files", "users/u1", false, PathAccess::Denied},
        {"another user", "scenes/u2/abc", false, PathAccess::Denied},
        {"a prefix of the uid", "scenes/u/abc", false, PathAccess::Denied},
        {"the uid with a suffix", "scenes/u10/abc", false, PathAccess::Denied},
        {"another top folder", "admin/u1/x", false, PathAccess::Denied},
        {"the root", "scenes", true, PathAccess::Denied},
        {"dot dot", "scenes/u1/../u2", false, PathAccess::BadPath},
        {"dot", "scenes/u1/./x", false, PathAccess::BadPath},
        {"encoded slash", "scenes/u1%2F..%2Fu2/x", false, PathAccess::BadPath},
        {"double slash", "scenes/u1//x", false, PathAccess::BadPath},
        {"leading slash", "/scenes/u1/x", false, PathAccess::BadPath},
        {"trailing slash", "scenes/u1/x/", false, PathAccess::BadPath},
        {"NUL", std::string("scenes/u1/a\0b", 13), false, PathAccess::BadPath},
        {"newline", "scenes/u1/a\nb", false, PathAccess::BadPath},
        {"backslash", "scenes/u1/a\\..\\b", false, PathAccess::BadPath},
        {"bad UTF-8", "scenes/u1/\xC0\xAF", false, PathAccess::BadPath},
        {"long segment", "scenes/u1/" + std::string(129, 'a'), false, PathAccess::BadPath},
        {"segment at the limit", "scenes/u1/" + std::string(128, 'a'), false, PathAccess::Allowed},
        {"too deep", "scenes/u1/a/b/c/d/e/f/g/h/i/j/k/l/m/n/o", false, PathAccess::BadPath},
        {"too long", "scenes/u1/" + std::string(100, 'a') + "/" + std::string(100, 'b') + "/" + std::string(100, 'c') +
                         "/" + std::string(100, 'd') + "/" + std::string(100, 'e'),
         false, PathAccess::BadPath},
        {"UTF-8 key", "scenes/u1/sc\xC3\xA8ne", false, PathAccess::Allowed},
    };
    // The "too long" row has segments of 100 bytes, under the 128 that pass, so what fails is the
    // total: 10 + 5 * 100 + 4 slashes = 514 bytes.
    for (const auto& c : cases) EXPECT_EQ(CheckAccess(u, c.Path, c.NodeItself), c.Expected) << c.Name;
    // An empty user id must not match the empty segment in "scenes//x". The form of the path still
    // decides first: BadPath here, Denied for the well-formed path below.
    EXPECT_EQ(CheckAccess("", "scenes//x", true), PathAccess::BadPath) << "no user";
    EXPECT_EQ(CheckAccess("", "scenes/x", true), PathAccess::Denied) << "no user";
}

}  // namespace
}  // namespace Kelvo3D::Cloud
