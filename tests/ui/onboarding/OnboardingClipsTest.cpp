/*
 * Opens each packaged onboarding clip in a real video player and checks that it exists, stays
 * small, is taller than wide and lasts four to six seconds.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/render/Texture.h"
#include "platform/video/VideoPlayer.h"
#include "ui/onboarding/OnboardingScene.h"

namespace Kelvo3D::Scenes::Intro::Ui {
namespace {

// The clips the application ships, as the pages open them.
TEST(OnboardingClips, TheShippedClipsOpenAsShortPortraitClips) {
    Platform::Log::SetConsoleEnabled(false);
    const std::filesystem::path data = std::filesystem::path(KELVO_SOURCE_DIR) / "data";
    Platform::Host host(Platform::HostOptions{data, {}});
    for (std::string_view clip : ONBOARDING_CLIPS) {
        SCOPED_TRACE(std::string(clip));
        const std::filesystem::path file = data / clip;
        ASSERT_TRUE(std::filesystem::exists(file));
        // The limit is 400 × 1024 = 409,600 bytes, and a file of exactly that size already fails.
        EXPECT_LT(std::filesystem::file_size(file), 400u * 1024u);
        auto& player = Platform::SceneObject::Create(std::string(clip)).AddComponent<Platform::VideoPlayer>();
        player.Url = "file://" + file.string();
        // No frame is ticked before the check below, so preparing a local file has to finish
        // within this call.
        player.Prepare();
        ASSERT_TRUE(player.IsPrepared()) << player.Error();
        ASSERT_NE(player.Frame(), nullptr);
        EXPECT_LT(player.Frame()->Width(), player.Frame()->Height());
        EXPECT_GE(player.Length(), 4.0);
        EXPECT_LE(player.Length(), 6.0);
    }
}

}  // namespace
}  // namespace Kelvo3D::Scenes::Intro::Ui
