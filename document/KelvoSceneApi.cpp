/*
 * Keeps one program-wide slot for scene storage that always holds an object: Install swaps it and
 * Current hands it out. Until a real storage arrives, a fallback in the slot throws for every
 * operation but the preview.
 */
#include "document/KelvoSceneApi.h"

#include <stdexcept>

namespace Kelvo3D::Document {
namespace {

class NoSceneStorage final : public KelvoSceneApi {
public:
    Platform::Task<std::vector<KelvoSceneData>> GetAllKelvoScenes() override {
        Unavailable();
        // Never reached, but co_return makes this body a coroutine, so the throw goes to the
        // task's promise instead of straight to the caller.
        co_return {};
    }
    Platform::Task<void> SaveKelvoScene(std::string, std::string, std::vector<std::uint8_t>,
                                        std::optional<std::vector<std::uint8_t>>) override {
        Unavailable();
        co_return;
    }
    Platform::Task<std::vector<std::uint8_t>> LoadKelvoScene(std::string) override {
        Unavailable();
        co_return {};
    }
    Platform::Task<void> RenameKelvoScene(std::string, std::string) override {
        Unavailable();
        co_return;
    }

    Platform::Task<void> DeleteKelvoScene(std::string) override {
        Unavailable();
        co_return;
    }
    Platform::Task<std::optional<Platform::Sprite>> LoadKelvoScenePreview(std::string,
                                                                          Platform::CancellationToken) override {
        // A preview may fail only by cancellation, so this yields no picture rather than throwing.
        co_return std::nullopt;
    }

private:
    [[noreturn]] static void Unavailable() { throw std::runtime_error("scene storage: no storage is installed"); }
};

std::shared_ptr<KelvoSceneApi>& Installed() {
    static std::shared_ptr<KelvoSceneApi> api = std::make_shared<NoSceneStorage>();
    return api;
}

}  // namespace

KelvoSceneApi& KelvoSceneApi::Current() { return *Installed(); }

void KelvoSceneApi::Install(std::shared_ptr<KelvoSceneApi> api) {
    // The slot must never be null, because Current dereferences it unchecked. A reference from
    // Current does not keep the replaced storage alive.
    Installed() = api ? std::move(api) : std::make_shared<NoSceneStorage>();
}

}  // namespace Kelvo3D::Document
