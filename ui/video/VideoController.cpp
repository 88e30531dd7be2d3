/*
 * Drives the Designer's video player through state shared by the whole host run. The constructor
 * stores the window's player and play area in that state, so the static calls need no controller
 * instance, and connects the buttons to HandleMinimize and HandleClose. Playing goes through
 * Start, which rebuilds the address and clears the minimized flag. StopVideo saves the position
 * that ContinueVideo starts from, and the flag tells PlayVideo whether to continue or begin again.
 */
#include "ui/video/VideoController.h"

#include <charconv>
#include <cmath>

#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/host/Host.h"
#include "platform/video/VideoPlayer.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/video/VideoAddressResolver.h"
#include "ui/video/VideoPart.h"

namespace Kelvo3D::Controller {
namespace {

// The controller's destructor does not reset this, so the position and the flag outlast it. The
// widgets are held as Ref and tested for null at each use, since their window may be gone.
struct State {
    Platform::Ref<Platform::VideoPlayer> _youtubePlayer;
    Platform::Ref<Platform::SceneObject> _videoPlayArea;
    double _currentTime = 0.0;
    bool _isMinimized = false;
    std::string _videoAddress;
    Platform::Event<> OnMinimize;
    Platform::Event<> OnClose;
};

State& Static() { return Platform::Host::Current().State<State>(); }

// The shortest decimal form that reads back as the same number: 42.5 → "42.5", 3 → "3".
std::string Decimal(double value) {
    // Ample for the shortest form of a double. to_chars ignores the locale, so the decimal
    // separator is a point in the address.
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("0");
}

// NaN, infinity and negative values all become 0.
double Sanitized(double seconds) { return std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0; }

// Starts the player at `startSecond`, naming `shownSeconds` in the address. The address is
// built from the configured one every time, so starts never pile up in it.
void Start(double shownSeconds, double startSecond) {
    State& state = Static();
    Platform::VideoPlayer* player = state._youtubePlayer.Get();
    if (!player) {
        Platform::Log::Warning("video: no video player in this Designer");
        return;
    }
    const std::string base = VideoAddressResolver::WithoutStartTime(VideoAddressResolver::TutorialAddress());
    // A base that already has a query, such as "p?v=a", gives "p?v=a&t=42.5"; plain "p" gives
    // "p?t=42.5".
    state._videoAddress = base + (base.find('?') == std::string::npos ? "?" : "&") + "t=" + Decimal(shownSeconds);
    state._isMinimized = false;
    player->Url = state._videoAddress;
    // Set on each start, because the panel's play button switches it off to resume in place.
    player->StartFromSecond = true;
    player->StartSecond = startSecond;
    player->Play();
}

}  // namespace

VideoController::VideoController(UI::DesignerWindow& designerWindow) {
    State& state = Static();
    // Installed before the panel is looked up, so it is there even when the window has no video
    // part. The lambda captures nothing and may outlive this controller.
    Platform::VideoPlayer::SetUrlResolver(
        [](std::string_view url) { return VideoAddressResolver::Resolve(url); });
    UI::VideoPanel* panel = designerWindow.FindPanel<UI::VideoPanel>();
    if (!panel) {
        Platform::Log::Warning("video: the Designer window has no video player part");
        return;
    }
    state._youtubePlayer = panel->Player();
    state._videoPlayArea = panel->PlayArea();
    _youtubeControls = panel->Controls();
    Platform::SceneObject* controls = _youtubeControls.Get();
    if (!controls) return;
    auto button = [](Platform::SceneObject* parent, std::string_view name) -> Platform::Button* {
        Platform::SceneObject* object = parent ? parent->Find(name) : nullptr;
        return object ? object->GetComponent<Platform::Button>() : nullptr;
    };
    // The controls lie in the frame and the frame in the play area, where BackgroundMinimize is a
    // sibling of the frame.
    Platform::SceneObject* grandparent = controls->Parent() ? controls->Parent()->Parent() : nullptr;
    _minimize = button(controls, "Minimize");
    _close = button(controls, "CloseVideo");
    _bgMinimize = button(grandparent, "BackgroundMinimize");
    // The handlers capture this; the scoped subscriptions are members, so they end together with
    // the controller.
    if (auto* minimize = _minimize.Get())
        _subscriptions.push_back(minimize->OnClick.SubscribeScoped([this] { HandleMinimize(); }));
    if (auto* background = _bgMinimize.Get())
        _subscriptions.push_back(background->OnClick.SubscribeScoped([this] { HandleMinimize(); }));
    if (auto* close = _close.Get())
        _subscriptions.push_back(close->OnClick.SubscribeScoped([this] { HandleClose(); }));
}

VideoController::~VideoController() = default;

Platform::Event<>& VideoController::OnMinimize() { return Static().OnMinimize; }
Platform::Event<>& VideoController::OnClose() { return Static().OnClose; }

void VideoController::SetYoutubePlayerActive(bool activeTarget, bool activePlayer) {
    State& state = Static();
    // The play area is a child of the player's object, so deactivating the player takes the
    // picture away as well.
    if (auto* player = state._youtubePlayer.Get()) player->Object().SetActive(activePlayer);
    if (auto* area = state._videoPlayArea.Get()) area->SetActive(activeTarget);
}

void VideoController::PlayVideoFromTimestamp(double seconds) {
    seconds = Sanitized(seconds);
    Start(seconds, seconds);
}

void VideoController::ContinueVideo() {
    const double seconds = Sanitized(Static()._currentTime);
    // The address names the exact position while the player starts at the whole second before it:
    // 42.7 gives "t=42.7" and a start at 42, so a moment is repeated rather than skipped.
    Start(seconds, std::floor(seconds));
}

void VideoController::PlayVideo() {
    if (Static()._isMinimized)
        ContinueVideo();
    else
        PlayVideoFromTimestamp(0.0);
}

void VideoController::StopVideo() {
    State& state = Static();
    if (auto* player = state._youtubePlayer.Get()) {
        // Pausing comes first, so the time read is where the picture halted. Without a player the
        // saved position stays as it was.
        player->Pause();
        state._currentTime = player->Time();
    }
}

bool VideoController::IsMinimized() { return Static()._isMinimized; }
double VideoController::CurrentTime() { return Static()._currentTime; }
std::string VideoController::VideoAddress() { return Static()._videoAddress; }

void VideoController::HandleMinimize() {
    StopVideo();
    State& state = Static();
    if (auto* area = state._videoPlayArea.Get()) area->SetActive(false);
    // Set before the event, so handlers already see IsMinimized as true. The player object stays
    // active; just the play area is hidden.
    state._isMinimized = true;
    state.OnMinimize.Raise();
}

void VideoController::HandleClose() {
    StopVideo();
    SetYoutubePlayerActive(false, false);
    State& state = Static();
    // With the flag cleared, the next PlayVideo begins at 0, although CurrentTime still gives the
    // position of the close.
    state._isMinimized = false;
    state.OnClose.Raise();
}

}  // namespace Kelvo3D::Controller
