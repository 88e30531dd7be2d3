/*
 * Keeps the process's current start-up services behind one shared pointer, and supplies the
 * default implementation, whose steps only log and finish. Scene initialisers reach the services
 * through Current, and Install swaps the implementation.
 */
#include "app/StartupServices.h"

#include "platform/host/Log.h"

namespace Kelvo3D::App {
namespace {

std::shared_ptr<StartupServices>& Installed() {
    // Built on first use, so a caller that runs before any Install still gets a working object.
    static std::shared_ptr<StartupServices> services = std::make_shared<PendingStartupServices>();
    return services;
}

}  // namespace

// The reference does not keep its target alive: a later Install may destroy the object, so fetch
// it again instead of storing it.
StartupServices& StartupServices::Current() { return *Installed(); }

void StartupServices::Install(std::shared_ptr<StartupServices> services) {
    // Null brings the default back, which keeps the pointer Current dereferences non-null.
    Installed() = services ? std::move(services) : std::make_shared<PendingStartupServices>();
}

Platform::Task<void> PendingStartupServices::InitializeBackend() {
    // The co_return below makes this a coroutine, so callers can await it like a real operation.
    Platform::Log::Info("start-up: cloud services (not built yet)");
    co_return;
}

Platform::Task<void> PendingStartupServices::InitializeMaterials() {
    Platform::Log::Info("start-up: material catalogue (not built yet)");
    co_return;
}

void PendingStartupServices::InitializeAnalytics() { Platform::Log::Info("start-up: analytics (not built yet)"); }

void PendingStartupServices::CreateMainControllers() {
    Platform::Log::Info("start-up: dashboard, user menu, authentication and collaboration controllers (not built yet)");
}

void PendingStartupServices::ConstructFigures(Platform::Component*, bool useUndo) {
    Platform::Log::Info(std::string("designer: figure storage, creator and undo history (recording ") +
                        (useUndo ? "on" : "off") + ", not built yet)");
}

void PendingStartupServices::CreateDesignerControllers(const std::optional<Document::KelvoScene>& scene) {
    Platform::Log::Info("designer: controllers (not built yet), " +
                        (scene ? "document '" + scene->Id + "'" : std::string("no document")));
}

void PendingStartupServices::StartViewerMenu(Platform::Component*) {
    Platform::Log::Info("viewer menu: controller (not built yet)");
}

void PendingStartupServices::StartViewerDesigner() { Platform::Log::Info("viewer designer: set-up (not built yet)"); }

}  // namespace Kelvo3D::App
