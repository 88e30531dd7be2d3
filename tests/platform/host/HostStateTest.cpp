#include "platform/host/Host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/SceneObject.h"

namespace Kelvo3D::Platform {
namespace {

using ::testing::ElementsAre;

std::vector<std::string>* g_journal = nullptr;

struct Counter {
    int Value = 0;
};

// Notes its own end, so the order of teardown can be read off the journal.
template <char Name>
struct Noted {
    ~Noted() {
        if (g_journal) g_journal->push_back(std::string(1, Name));
    }
};

// Reads the host's counter while its scene is torn down, as a panel's OnDestroy reads a facade.
class ReadsStateOnDestroy : public Component {
protected:
    void OnDestroy() override {
        if (g_journal) g_journal->push_back("component sees " + std::to_string(Host::Current().State<Counter>().Value));
    }
};

TEST(HostStateTest, EachHostStartsWithFreshState) {
    {
        Host host;
        host.State<Counter>().Value = 7;
        EXPECT_EQ(host.State<Counter>().Value, 7);
    }
    Host next;
    EXPECT_EQ(next.State<Counter>().Value, 0);
}

TEST(HostStateTest, NestedHostsKeepTheirOwn) {
    Host outer;
    outer.State<Counter>().Value = 1;
    {
        Host inner;
        EXPECT_EQ(inner.State<Counter>().Value, 0);
        inner.State<Counter>().Value = 2;
    }
    EXPECT_EQ(outer.State<Counter>().Value, 1);
}

TEST(HostStateTest, OutlivesTheScenesAndGoesLastMadeFirst) {
    std::vector<std::string> journal;
    g_journal = &journal;
    {
        Host host;
        host.State<Noted<'a'>>();
        host.State<Noted<'b'>>();
        host.State<Counter>().Value = 3;
        SceneObject::Create("reader").AddComponent<ReadsStateOnDestroy>();
        host.Tick(1.0 / 60.0);
    }
    g_journal = nullptr;
    EXPECT_THAT(journal, ElementsAre("component sees 3", "b", "a"));
}

}  // namespace
}  // namespace Kelvo3D::Platform
