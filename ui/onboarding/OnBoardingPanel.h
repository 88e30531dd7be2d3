#pragma once
// The first-run introduction: three swipeable pages, each with a looping clip, a header and a
// body text, then the sign-in window. The panel stands in the onboarding scene and ends it: on
// "Skip", or on "Get Started" from the last page, it opens the sign-in window and unloads the
// scene it stands in.
//
// The loading window covers the panel until every page's clip is prepared or known to have
// failed; a clip that fails only costs its page the moving picture.
//
// Not a general pager: the three pages, their texts and the button labels are fixed here.

#include <array>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/events/Event.h"
#include "platform/host/Ref.h"
#include "platform/tasks/Task.h"
#include "ui/windows/PanelBase.h"

namespace Kelvo3D::Platform {
class Animator;
class Button;
class Text;
}  // namespace Kelvo3D::Platform

namespace Kelvo3D::UI::DesignerWindowComponent {
class ScrollSnap;
}

namespace Kelvo3D::Scenes::Intro::Ui {

class OnBoardingFrameItem;

class OnBoardingPanel : public UI::PanelBase {
public:
    static constexpr int PAGE_COUNT = 3;
    static constexpr int LAST_PAGE = PAGE_COUNT - 1;
    static constexpr double LEAVE_SECONDS = 1.0;
    static constexpr std::string_view NEXT_LABEL = "Next";
    static constexpr std::string_view GET_STARTED_LABEL = "Get Started";
    static constexpr std::string_view SHOW_TRIGGER = "show";
    static constexpr std::string_view HIDE_TRIGGER = "hide";

    // Opens the sign-in window at its introduction view; per host run. Without one, leaving
    // onboarding logs that the sign-in window is not part of this build.
    static void SetOpenSignIn(std::function<void()> openSignIn);

    // The page widgets are found below the panel's object; see OnboardingScene.h for the paths.
    OnBoardingFrameItem* FrameItem(int index) const;
    int CurrentFrameIndex() const { return _currentFrameIndex; }
    int PreviousFrameIndex() const { return _previousFrameIndex; }
    // The first page has been shown (every clip settled).
    bool IsReady() const { return _ready; }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    static Platform::Task<void> ShowWhenPrepared(Platform::Ref<OnBoardingPanel> self);
    static Platform::Task<void> LeaveOnboarding();

    bool AllPagesSettled() const;
    void ShowFrame(int index);
    void HandlePageChangeStarted(int index);
    void HandlePageChangeEnded(int index);
    void HandleNext();
    void HandleSkip();
    void Leave();

    Platform::Ref<Platform::Button> _btnNext;
    Platform::Ref<Platform::Button> _btnSkip;
    Platform::Ref<Platform::Text> _txtNextLabel;
    Platform::Ref<Platform::Text> _txtHeader;
    Platform::Ref<Platform::Text> _txtBody;
    Platform::Ref<UI::DesignerWindowComponent::ScrollSnap> _scrollView;
    std::array<Platform::Ref<OnBoardingFrameItem>, PAGE_COUNT> _boardingFrameItems;
    Platform::Ref<Platform::Animator> _animator;
    std::vector<Platform::ScopedSubscription> _subscriptions;
    std::int32_t _previousFrameIndex = 0;
    std::int32_t _currentFrameIndex = 0;
    bool _ready = false;
    bool _leaving = false;
};

}  // namespace Kelvo3D::Scenes::Intro::Ui
