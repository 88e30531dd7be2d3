#pragma once
// The onboarding scene's content: a canvas holding the OnBoardingPanel and its three pages,
// laid out against the 1080 × 1920 reference (swapped in landscape).
//
// Widget paths, from the scene's root:
//   OnboardingCanvas/OnBoardingPanel/Pages/Content/Page0 … Page2 (each with its Video picture)
//   OnboardingCanvas/OnBoardingPanel/Info/Texts/TxtHeader, …/Info/Texts/TxtBody
//   OnboardingCanvas/OnBoardingPanel/Info/Dots/Dot0 … Dot2
//   OnboardingCanvas/OnBoardingPanel/Info/BtnNext (caption child Label), …/Info/BtnSkip
// In portrait the pages take the upper part of the screen and Info the part below; in
// landscape the pages take the left part and Info the right.
//
// Not the scene's registration: the application shell adds BuildOnboardingCanvas to the
// onboarding scene's content once per host run.

#include <array>
#include <string_view>

namespace Kelvo3D::Platform {
class SceneObject;
}

namespace Kelvo3D::Scenes::Intro::Ui {

// Below the packaged data folder, page 0 first.
inline constexpr std::array<std::string_view, 3> ONBOARDING_CLIPS{
    "Videos/onboarding-1.webm", "Videos/onboarding-2.webm", "Videos/onboarding-3.webm"};

// Adds the panel to every later load of the onboarding scene.
// The canvas with the panel, in the active scene; what the scene content builds.
Platform::SceneObject& BuildOnboardingCanvas();

}  // namespace Kelvo3D::Scenes::Intro::Ui
