/*
 * Takes the installed application through one full session on a host that the test steps by hand.
 * The main scene starts up, a document built in a separate figure storage is opened in the
 * Designer, and what the Designer then holds is compared with that document. Unloading the
 * Designer must destroy its figures and leave the main scene loaded. Settings and data go to a
 * temporary folder that outlives the host.
 */
#include "shell/Application.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "appservices/ScenesManager.h"
#include "designer/FiguresManager.h"
#include "figures/FigureMaterials.h"
#include "figures/PrimitiveShapes.h"
#include "platform/ar/ARPlaneManager.h"
#include "platform/host/Log.h"
#include "platform/io/OwnedTemporaryFolder.h"
#include "shell/DesignerScene.h"
#include "shell/MainControllers.h"
#include "shell/scenes/SceneInitializers.h"
#include "ui/windows/AppWindows.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::Shell {
namespace {

class ApplicationTest : public ::testing::Test {
protected:
    ApplicationTest() : _host(Platform::HostOptions{KELVO_SOURCE_DIR "/data", _dataHome.Path() / "preferences.json"}) {
        Platform::Log::SetConsoleEnabled(false);
        InstallApplication(_host);
        // Opening a document is what this is about: no sign-in decision comes up over it.
        MainControllers::SetSignInDecisionAtStart(false);
    }
    ~ApplicationTest() override {
        // The host quits while the variable still points to the scratch folder, so anything it
        // looks up on the way out still lands there.
        _host.Quit();
        ::unsetenv("KELVO_DATA_HOME");
    }

    // The embedded cloud and the session go to a scratch data home, never the user's; set
    // before the host exists.
    struct ScratchDataHome {
        // As a member, the folder exists before the constructor body puts its path into the
        // environment.
        Platform::OwnedTemporaryFolder Folder{"kelvo-app-test"};
        ScratchDataHome() { ::setenv("KELVO_DATA_HOME", Folder.Path().c_str(), 1); }
        const std::filesystem::path& Path() const { return Folder.Path(); }
    };

    template <typename Predicate>
    bool RunUntil(Predicate done, int maxFrames = 600) {
        // Time is simulated: the default 600 ticks of 1/60 s are 10 s for the application, however
        // long they really take.
        for (int i = 0; i < maxFrames && !done(); ++i) _host.Tick(1.0 / 60.0);
        return done();
    }

    // The order of these members matters. The host is built last, from the folder's path, and
    // destroyed first, before the log sink and the folder.
    ScratchDataHome _dataHome;
    Platform::CapturingLogSink _log;
    Platform::Host _host;
};

TEST_F(ApplicationTest, StartsUpThenOpensADocumentInTheDesignerAndClosesIt) {
    _host.LoadSceneNow("0_main", Platform::LoadSceneMode::Single);
    auto* init = _host.FindObjectOfType<Shell::MainInit>();
    ASSERT_NE(init, nullptr);
    ASSERT_TRUE(RunUntil([&] { return init->State() == Shell::MainInit::StartupState::Completed; }));
    EXPECT_TRUE(Figures::FigureMaterials::IsInitialized());
    EXPECT_FALSE(UI::UiManager::LoadingWindow().RootEnabled()) << "nothing else would take the overlay down";

    // A document with two primitives, made the way the Designer makes them.
    Document::KelvoScene document;
    {
        Figures::FiguresStorage storage;
        Figures::FigureCreator creator(storage, {});
        creator.CreateDefaultPrimitive(0, Document::KelvoPrimitiveType::Cube, {0.0f, -0.45f, 1.0f});
        creator.CreateDefaultPrimitive(0, Document::KelvoPrimitiveType::Torus, {0.2f, -0.45f, 1.0f});
        storage.DeselectAll(0);
        // The snapshot is taken before DeleteAll empties the storage, and it is all that leaves
        // this block. The Designer therefore has to rebuild both figures from the document alone.
        document = storage.GetKelvoScene("doc-1", "Two");
        storage.DeleteAll();
    }
    _host.Tick(1.0 / 60.0);

    auto load = AppServices::ScenesManager::LoadDesignerScene(document);
    ASSERT_TRUE(RunUntil([&] { return load.IsDone(); }));
    load.Result();

    // The figures manager builds the document once the surface search found where to put it.
    auto* manager = _host.FindObjectOfType<Designer::FiguresManager>();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(manager->FiguresStorage(), nullptr);
    // The count alone is not enough, since both figures may exist while the scene is still
    // loading.
    ASSERT_TRUE(RunUntil([&] { return manager->FiguresStorage()->Count() == 2 && !manager->IsLoadingScene(); }, 600));
    EXPECT_EQ(manager->History()->UndoCount(), 0) << "opening a scene is no edit to take back";
    const auto reopened = manager->FiguresStorage()->GetKelvoScene("doc-1", "Two");
    // This has to be an ASSERT: the loop below indexes two entries and would read past the end of
    // a shorter list.
    ASSERT_EQ(reopened.KelvoPrimitives.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        // Entries are compared by position, so the order of the primitives has to survive as well
        // as their ids and exact vertices.
        EXPECT_EQ(reopened.KelvoPrimitives[i].Id, document.KelvoPrimitives[i].Id);
        EXPECT_EQ(reopened.KelvoPrimitives[i].Renderer.Mesh.Vertices, document.KelvoPrimitives[i].Renderer.Mesh.Vertices);
    }

    // The device started looking at the table: the tracker found it.
    auto* planes = _host.FindObjectOfType<Platform::ARPlaneManager>();
    ASSERT_NE(planes, nullptr);
    EXPECT_FALSE(planes->Planes().empty());

    // The Ref is taken while the figure is alive and read again after the unload, when it must
    // test false. The wait for two figures above makes sure that front() has an element.
    Platform::Ref<Figures::FigureActor> figure = manager->FiguresStorage()->GetFigures().front();
    auto unload = AppServices::ScenesManager::UnloadDesignerScene();
    ASSERT_TRUE(RunUntil([&] { return unload.IsDone(); }));
    EXPECT_FALSE(figure);
    EXPECT_FALSE(AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Designer));
    // The main scene has to be loaded still, which shows that the Designer was opened beside it
    // and did not replace it.
    EXPECT_TRUE(AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Main));
}

}  // namespace
}  // namespace Kelvo3D::Shell
