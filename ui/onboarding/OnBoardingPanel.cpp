/*
 * Runs the introduction from loading to sign-in. It keeps the loading window up until the pages'
 * clips have settled, then plays page 0 and brings in its texts. After that the scroll list drives
 * it: the start of a page change hides the texts and updates the buttons and dots, and its
 * settling stops the old page and shows the new one. Next and Skip both end in one guarded exit,
 * which opens the sign-in window and unloads the onboarding scene. Parts are looked up once at
 * creation, and a missing one is skipped wherever it is used.
 */
#include "ui/onboarding/OnBoardingPanel.h"

#include <exception>
#include <string>

#include "appservices/ScenesManager.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/tasks/Awaitables.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "ui/onboarding/OnBoardingFrameItem.h"
#include "ui/Theme.h"
#include "ui/tutorial/ScrollSnap.h"
#include "ui/windows/AppWindows.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::Scenes::Intro::Ui {
namespace {

using UI::DesignerWindowComponent::ScrollSnap;

constexpr Platform::Vector4 DOT_COLOR{1.0f, 1.0f, 1.0f, 0.35f};

// Held in the current Host's state: SetOpenSignIn fills it and OpenSignIn reads it. While Open is
// empty, leaving the onboarding only logs a line in place of a sign-in window.
struct SignInHook {
    std::function<void()> Open;
};

void OpenSignIn() {
    auto& hook = Platform::Host::Current().State<SignInHook>();
    if (hook.Open)
        hook.Open();
    else
        Platform::Log::Info("sign-in window: not available in this build");
}

// A missing object gives a warning and an empty Ref. An object that lacks a T gives an empty Ref
// without one, so callers test Get() before use.
template <typename T>
Platform::Ref<T> FindBelow(Platform::SceneObject& root, const std::string& path) {
    Platform::SceneObject* object = root.Find(path);
    if (!object) {
        Platform::Log::Warning("onboarding: the panel has no '" + path + "'");
        return {};
    }
    return object->GetComponent<T>();
}

}  // namespace

void OnBoardingPanel::SetOpenSignIn(std::function<void()> openSignIn) {
    Platform::Host::Current().State<SignInHook>().Open = std::move(openSignIn);
}

// Null for an index outside 0 to PAGE_COUNT - 1, and also for a page the layout lacks.
OnBoardingFrameItem* OnBoardingPanel::FrameItem(int index) const {
    if (index < 0 || index >= PAGE_COUNT) return nullptr;
    return _boardingFrameItems[static_cast<std::size_t>(index)].Get();
}

void OnBoardingPanel::OnCreate() {
    PanelBase::OnCreate();
    Platform::SceneObject& root = Object();
    _btnNext = FindBelow<Platform::Button>(root, "Info/BtnNext");
    _btnSkip = FindBelow<Platform::Button>(root, "Info/BtnSkip");
    _txtNextLabel = FindBelow<Platform::Text>(root, "Info/BtnNext/Label");
    _txtHeader = FindBelow<Platform::Text>(root, "Info/Texts/TxtHeader");
    _txtBody = FindBelow<Platform::Text>(root, "Info/Texts/TxtBody");
    _scrollView = FindBelow<ScrollSnap>(root, "Pages");
    _animator = GetComponent<Platform::Animator>();
    for (int i = 0; i < PAGE_COUNT; ++i)
        _boardingFrameItems[static_cast<std::size_t>(i)] =
            FindBelow<OnBoardingFrameItem>(root, "Pages/Content/Page" + std::to_string(i));

    // The task outlives this call, so it gets a Ref, which it tests after each wait, rather than a
    // bare pointer.
    Platform::Forget(ShowWhenPrepared(this), "onboarding start");
}

void OnBoardingPanel::OnEnable() {
    // Only while the panel is shown do page changes and the buttons act.
    _subscriptions.clear();
    if (ScrollSnap* scroll = _scrollView.Get()) {
        _subscriptions.push_back(scroll->OnPageChanged.SubscribeScoped([this](int i) { HandlePageChangeStarted(i); }));
        _subscriptions.push_back(scroll->OnPageSettled.SubscribeScoped([this](int i) { HandlePageChangeEnded(i); }));
    }
    if (Platform::Button* next = _btnNext.Get())
        _subscriptions.push_back(next->OnClick.SubscribeScoped([this] { HandleNext(); }));
    if (Platform::Button* skip = _btnSkip.Get())
        _subscriptions.push_back(skip->OnClick.SubscribeScoped([this] { HandleSkip(); }));
}

void OnBoardingPanel::OnDisable() { _subscriptions.clear(); }

// The wait also ends when the panel is gone; the checks after each await then stop the task before
// it touches a member.
Platform::Task<void> OnBoardingPanel::ShowWhenPrepared(Platform::Ref<OnBoardingPanel> self) {
    UI::UiManager::LoadingWindow().SetActive(true);
    // A page whose clip failed counts as settled: one broken file must not keep the first run
    // behind the loading window for ever.
    auto prepared = Platform::WaitUntil([self] { return !self || self->AllPagesSettled(); });
    co_await prepared;
    auto first = Platform::NextFrame();
    co_await first;
    if (!self) co_return;
    self->ShowFrame(0);
    self->_ready = true;
    // The loading window covers one more frame, in which the first page starts playing.
    auto second = Platform::NextFrame();
    co_await second;
    if (!self) co_return;
    UI::UiManager::LoadingWindow().SetActive(false);
}

// A page that was not found does not count, so it cannot block the start.
bool OnBoardingPanel::AllPagesSettled() const {
    for (const auto& page : _boardingFrameItems)
        if (const OnBoardingFrameItem* item = page.Get(); item && !item->IsSettled()) return false;
    return true;
}

// A page with a failed clip still gets its texts and the show animation, since only its Play does
// nothing.
void OnBoardingPanel::ShowFrame(int index) {
    OnBoardingFrameItem* item = FrameItem(index);
    if (!item) return;
    item->Play();
    if (Platform::Text* header = _txtHeader.Get()) header->Content = item->HeaderText();
    if (Platform::Text* body = _txtBody.Get()) body->Content = item->BodyText();
    if (Platform::Animator* animator = _animator.Get()) animator->SetTrigger(SHOW_TRIGGER);
}

void OnBoardingPanel::HandlePageChangeStarted(int index) {
    // Rewinds the page being scrolled to, so that it comes in on its first picture; it plays once
    // the list settles.
    if (OnBoardingFrameItem* item = FrameItem(index)) item->Stop();
    if (Platform::Animator* animator = _animator.Get()) {
        // A show trigger not yet consumed could otherwise bring the texts back after the hide.
        animator->ResetTrigger(SHOW_TRIGGER);
        animator->SetTrigger(HIDE_TRIGGER);
    }
    // Label and Skip are set on every change, so scrolling back from the last page restores both.
    const bool last = index == LAST_PAGE;
    if (Platform::Text* label = _txtNextLabel.Get())
        label->Content = std::string(last ? GET_STARTED_LABEL : NEXT_LABEL);
    if (Platform::Button* skip = _btnSkip.Get()) skip->Object().SetActive(!last);
    // The dots follow the list's target at once, not the settled page.
    if (Platform::SceneObject* dots = Object().Find("Info/Dots"))
        for (int i = 0; i < PAGE_COUNT; ++i)
            if (Platform::SceneObject* dot = dots->Find("Dot" + std::to_string(i)))
                if (auto* image = dot->GetComponent<Platform::Image>())
                    image->Color = i == index ? UI::Theme::ACCENT : DOT_COLOR;
}

void OnBoardingPanel::HandlePageChangeEnded(int index) {
    _previousFrameIndex = _currentFrameIndex;
    _currentFrameIndex = index;
    // Stop must come before ShowFrame: if the list settles on the page it left, both act on one
    // item, and the later Play makes the pending rewind give up.
    if (OnBoardingFrameItem* previous = FrameItem(_previousFrameIndex)) previous->Stop();
    ShowFrame(index);
}

void OnBoardingPanel::HandleNext() {
    ScrollSnap* scroll = _scrollView.Get();
    const int page = scroll ? scroll->Page() : _currentFrameIndex;
    // Without a list there is no page to go to, so Next leaves at once.
    if (page >= LAST_PAGE || !scroll)
        Leave();
    else
        scroll->GoToPage(page + 1);
}

void OnBoardingPanel::HandleSkip() { Leave(); }

void OnBoardingPanel::Leave() {
    // A second press while leaving would open the sign-in window twice.
    if (_leaving) return;
    _leaving = true;
    Platform::Forget(LeaveOnboarding(), "leave onboarding");
}

Platform::Task<void> OnBoardingPanel::LeaveOnboarding() {
    // The panel goes with its scene below; from here on nothing of it may be touched.
    UI::UiManager::LoadingWindow().SetActive(true);
    OpenSignIn();
    auto wait = Platform::Delay(LEAVE_SECONDS);
    co_await wait;
    // A failed unload is logged here, so that the loading window still comes down below.
    try {
        auto unload = AppServices::ScenesManager::UnloadOnboardingScene();
        co_await unload;
    } catch (const std::exception& error) {
        Platform::Log::Error(std::string("onboarding: the onboarding scene did not unload: ") + error.what());
    }
    UI::UiManager::LoadingWindow().SetActive(false);
}

}  // namespace Kelvo3D::Scenes::Intro::Ui
