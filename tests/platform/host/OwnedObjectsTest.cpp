#include "platform/host/OwnedObjects.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/Host.h"
#include "platform/host/Scene.h"
#include "platform/host/SceneObject.h"

namespace Kelvo3D::Platform {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> ChildNames(const SceneObject& parent) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < parent.ChildCount(); ++i) names.push_back(parent.Child(i).Name());
    return names;
}

std::vector<std::string> RootNames(const Scene& scene) {
    std::vector<std::string> names;
    for (SceneObject* root : scene.RootObjects()) names.push_back(root->Name());
    return names;
}

// Moves out of the middle, from the end, destruction and moves back in, read only at the end:
// the lists must read as vectors erased from and appended to would.
TEST(OwnedObjectsTest, ChildrenAndRootsKeepTheirOrderAcrossRemovals) {
    Host host;
    auto& parent = SceneObject::Create("p");
    std::vector<SceneObject*> c;
    for (int i = 0; i < 6; ++i) c.push_back(&SceneObject::Create("c" + std::to_string(i), &parent));
    auto& other = SceneObject::Create("q");
    Scene& scene = *parent.GetScene();

    c[2]->SetParent(nullptr);    // a root after q
    c[5]->SetParent(nullptr);    // from the end
    c[1]->SetParent(&other);
    SceneObject::Destroy(*c[0]);
    host.Tick(0.1);
    EXPECT_THAT(ChildNames(parent), ElementsAre("c3", "c4"));
    EXPECT_THAT(RootNames(scene), ElementsAre("p", "q", "c2", "c5"));

    c[2]->SetParent(&parent);
    c[1]->SetParent(&parent);
    SceneObject::Create("c6", &parent);
    c[5]->SetParent(&other);
    EXPECT_EQ(parent.ChildCount(), 5u);
    EXPECT_THAT(ChildNames(parent), ElementsAre("c3", "c4", "c2", "c1", "c6"));
    EXPECT_THAT(RootNames(scene), ElementsAre("p", "q"));
    EXPECT_EQ(parent.Find("c1"), c[1]);
    EXPECT_EQ(other.Find("c5"), c[5]);
    EXPECT_THROW(parent.Child(5), std::out_of_range);
}

// A selection taken and let go many times without the lists ever being read: counts stay
// right and every object is still found where it went last.
TEST(OwnedObjectsTest, RepeatedMovesWithoutReadsKeepCountsAndOwners) {
    Host host;
    auto& pivot = SceneObject::Create("pivot");
    std::vector<SceneObject*> figures;
    for (int i = 0; i < 50; ++i) figures.push_back(&SceneObject::Create("f" + std::to_string(i)));
    Scene& scene = *pivot.GetScene();
    for (int round = 0; round < 20; ++round) {
        for (SceneObject* f : figures) f->SetParent(&pivot);
        EXPECT_EQ(pivot.ChildCount(), figures.size());
        for (SceneObject* f : figures) f->SetParent(nullptr);
        EXPECT_EQ(pivot.ChildCount(), 0u);
    }
    for (int i = 0; i < 50; i += 7) figures[static_cast<std::size_t>(i)]->SetParent(&pivot);
    EXPECT_THAT(ChildNames(pivot), ElementsAre("f0", "f7", "f14", "f21", "f28", "f35", "f42", "f49"));
    const auto roots = RootNames(scene);
    ASSERT_EQ(roots.size(), 1u + 50u - 8u);
    EXPECT_EQ(roots.front(), "pivot");
    EXPECT_EQ(roots[1], "f1");
    EXPECT_EQ(roots.back(), "f48");
}

}  // namespace
}  // namespace Kelvo3D::Platform
