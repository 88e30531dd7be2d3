/*
 * Builds the web view panel and runs it, with one builder making the widgets both for the Designer
 * window and for a scene's own window. Open finds or builds a panel, then Show stores the page and
 * brings the panel up; the address is checked only when OpenInBrowser is about to hand it to the
 * launcher. The launcher and the handle to the scene's own panel live in the current host's state,
 * which the static methods share between calls. Texts and buttons are found by widget path, so a
 * name changed in the builder must change in the lookups too.
 */
#include "ui/webview/WebViewPanel.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <thread>

#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/WidgetBuilder.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/icons/IconCanvas.h"
#include "ui/Theme.h"

// POSIX leaves this declaration to the program; RunXdgOpen passes it on so that the child gets
// this process's environment.
extern char** environ;

namespace Kelvo3D::UI {
namespace {

using Platform::SceneObject;
using Platform::Vector2;
using Platform::Vector4;
using Platform::WidgetBuilder;
using Theme::WHITE;

constexpr Vector4 MUTED{0.72f, 0.76f, 0.82f, 1.0f};
constexpr Vector4 WARNING{1.0f, 0.55f, 0.45f, 1.0f};
constexpr std::size_t MAX_ADDRESS_LENGTH = 2048;
constexpr float CARD_WIDTH = 920.0f;
constexpr float CARD_HEIGHT = 720.0f;

// Starts xdg-open with the address as its one argument: no shell sees the address.
bool RunXdgOpen(const std::string& address) {
    // argv takes pointers to non-const char, so both strings are local copies, which must outlive
    // the spawn call.
    std::string program = "xdg-open";
    std::string argument = address;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int result = ::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    if (result != 0) return false;
    // xdg-open hands over to the browser and exits; reap it without holding the frame.
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    // True means only that the process started: its exit status is collected by the thread above
    // and not reported.
    return true;
}

// Starts out with RunXdgOpen, so OpenInBrowser works without any call to SetBrowserLauncher.
struct LauncherState {
    WebViewPanel::BrowserLauncher Launcher = RunXdgOpen;
};

// The web view window of a scene without the Designer; the handle tests false once its scene is gone.
struct OwnWindowState {
    Platform::Ref<WebViewPanel> Panel;
};

LauncherState& Launchers() { return Platform::Host::Current().State<LauncherState>(); }

// For the log: control characters shown as \xNN, never written raw.
std::string Printable(std::string_view text) {
    std::string result;
    // Only the first 200 bytes are kept, which bounds both the log line and the address shown on
    // the card.
    for (char c : text.substr(0, 200)) {
        // As unsigned, bytes from 0x80 up compare above 0x20 and pass through unchanged; a newline
        // (0x0a) becomes the four characters \x0a.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            result += escaped;
        } else {
            result += c;
        }
    }
    return result;
}

SceneObject& Widget(std::string name, SceneObject& parent, Vector2 anchor, Vector2 position, Vector2 size) {
    SceneObject& object = WidgetBuilder::Create(std::move(name), parent);
    WidgetBuilder::Place(object, anchor, {0.5f, 0.5f}, position, size);
    return object;
}

std::shared_ptr<Platform::Texture> RoundedSprite(Vector2 size, float radius) {
    return IconCanvas::CardSprite(static_cast<int>(size.x), static_cast<int>(size.y), radius,
                                  "web-view-card");
}

void BuildWebViewPart(SceneObject& canvas) {
    SceneObject& root = WidgetBuilder::Create("WebView", canvas);
    WidgetBuilder::Stretch(root);
    // Full screen and taking touches: nothing behind the page reacts while it is open.
    WidgetBuilder::AddImage(root, nullptr, Theme::BACKDROP_COLOR, true);

    constexpr Vector2 CARD{CARD_WIDTH, CARD_HEIGHT};
    SceneObject& card = Widget("Card", root, {0.5f, 0.5f}, {0.0f, 0.0f}, CARD);
    WidgetBuilder::AddImage(card, RoundedSprite(CARD, 40.0f), Theme::DIALOG_COLOR, true);

    using Platform::HorizontalAlignment;
    // Shifted left to make room for the close button: on the 920-wide card the title spans 40 to
    // 760, and the button, centred at 840, starts at 790.
    SceneObject& title = Widget("TxtTitle", card, {0.5f, 1.0f}, {-60.0f, -90.0f}, {CARD_WIDTH - 200.0f, 90.0f});
    WidgetBuilder::AddText(title, 48.0f, WHITE, HorizontalAlignment::Left);
    SceneObject& address = Widget("TxtAddress", card, {0.5f, 1.0f}, {0.0f, -250.0f}, {CARD_WIDTH - 80.0f, 160.0f});
    WidgetBuilder::AddText(address, 36.0f, MUTED, HorizontalAlignment::Left);
    SceneObject& status = Widget("TxtStatus", card, {0.5f, 1.0f}, {0.0f, -400.0f}, {CARD_WIDTH - 80.0f, 80.0f});
    WidgetBuilder::AddText(status, 36.0f, WARNING, HorizontalAlignment::Center);

    constexpr Vector2 OPEN_BUTTON{600.0f, 130.0f};
    auto& open = WidgetBuilder::AddTextButton(
        "BtnOpenInBrowser", card, "Open in browser",
        {.Background = RoundedSprite(OPEN_BUTTON, 24.0f), .Color = Theme::ACCENT, .Size = OPEN_BUTTON});
    WidgetBuilder::Place(open.Object(), {0.5f, 0.0f}, {0.5f, 0.5f}, {0.0f, 120.0f}, OPEN_BUTTON);

    IconCanvas disc(100, 100);
    disc.FillCircle({50.0f, 50.0f}, 50.0f, WHITE);
    IconCanvas cross(60, 60);
    cross.StrokeLine({16.0f, 16.0f}, {44.0f, 44.0f}, 6.0f, WHITE);
    cross.StrokeLine({44.0f, 16.0f}, {16.0f, 44.0f}, 6.0f, WHITE);
    auto& close = WidgetBuilder::AddIconButton("BtnClose", card,
                                               {.Background = disc.ToTexture("web-view-close"),
                                                .BackgroundColor = Theme::OVERLAY_BUTTON_COLOR,
                                                .Glyph = cross.ToTexture("web-view-cross"),
                                                .GlyphColor = WHITE,
                                                .Size = 100.0f});
    WidgetBuilder::Place(close.Object(), {1.0f, 1.0f}, {0.5f, 0.5f}, {-80.0f, -80.0f}, {100.0f, 100.0f});

    // The panel is added after its widgets because OnCreate looks the buttons up by path and skips
    // one that is not there.
    root.AddComponent<WebViewPanel>().SetRoot(&root);
    root.SetActive(false);
}

Platform::Text* TextAt(const SceneObject& root, std::string_view path) {
    SceneObject* object = root.Find(path);
    return object ? object->GetComponent<Platform::Text>() : nullptr;
}

}  // namespace

void AddWebViewPart() { DesignerWindow::AddPart("webview", WEB_VIEW_PART_ORDER, BuildWebViewPart); }

// A panel in the Designer window wins over the scene's own one. A panel whose object is being
// destroyed counts as absent, so Open builds a new one instead of showing a page on a dying
// object.
WebViewPanel* WebViewPanel::Find() {
    // Looked up, never made: UiManager would make a Designer window in a scene that has none.
    if (auto* window = Platform::Host::Current().FindObjectOfType<DesignerWindow>())
        if (auto* panel = window->FindPanel<WebViewPanel>(); panel && !panel->Object().IsDestroying()) return panel;
    WebViewPanel* own = Platform::Host::Current().State<OwnWindowState>().Panel.Get();
    return own && !own->Object().IsDestroying() ? own : nullptr;
}

WebViewPanel& WebViewPanel::Open(std::string title, std::string address) {
    WebViewPanel* panel = Find();
    if (!panel) {
        SceneObject& window = SceneObject::Create(std::string(OWN_WINDOW_NAME));
        WidgetBuilder::Stretch(window);
        window.AddComponent<Platform::Canvas>().SortOrder = OWN_WINDOW_SORT_ORDER;
        window.AddComponent<Platform::CanvasScaler>();
        BuildWebViewPart(window);
        // The builder leaves its root inactive, hence the true passed to this search.
        panel = window.GetComponentInChildren<WebViewPanel>(true);
        // Remembered so that the next Open in this scene finds this panel through Find and does
        // not build a second window.
        Platform::Host::Current().State<OwnWindowState>().Panel = panel;
    }
    panel->Show(std::move(title), std::move(address));
    return *panel;
}

// An empty function puts the xdg-open launcher back.
void WebViewPanel::SetBrowserLauncher(BrowserLauncher launcher) {
    Launchers().Launcher = launcher ? std::move(launcher) : BrowserLauncher(RunXdgOpen);
}

bool WebViewPanel::IsBrowsable(std::string_view address) {
    if (address.empty() || address.size() > MAX_ADDRESS_LENGTH) return false;
    if (std::any_of(address.begin(), address.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte <= 0x20 || byte == 0x7f;
        }))
        return false;
    std::string scheme;
    const std::size_t colon = address.find("://");
    if (colon == std::string_view::npos) return false;
    // The cast matters: std::tolower is undefined for negative values other than EOF, which a
    // plain char above 0x7f can give.
    for (char c : address.substr(0, colon)) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https") return false;
    const std::string_view rest = address.substr(colon + 3);
    // A host must follow: "https:///x" or "https://?q" name none.
    return !rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#' && rest.front() != '\\';
}

// Takes any address, even one that OpenInBrowser will refuse. The full address is kept in
// _address, while the card gets the printable, shortened form; a failure message left from an
// earlier page is cleared.
void WebViewPanel::Show(std::string title, std::string address) {
    _title = std::move(title);
    _address = std::move(address);
    if (SceneObject* root = Root()) {
        if (auto* text = TextAt(*root, "Card/TxtTitle")) text->Content = _title;
        if (auto* text = TextAt(*root, "Card/TxtAddress")) text->Content = Printable(_address);
        if (auto* text = TextAt(*root, "Card/TxtStatus")) text->Content.clear();
    }
    SetActive(true);
}

// Checks the address on every call, so a launcher is never given one that IsBrowsable rejects. A
// refusal, an empty launcher and a failed start all leave opened false and are logged; a success
// wipes an earlier failure message.
bool WebViewPanel::OpenInBrowser() {
    bool opened = false;
    if (!IsBrowsable(_address)) {
        Platform::Log::Warning("web view: refused to hand '" + Printable(_address) + "' to the browser");
    } else if (const BrowserLauncher& launch = Launchers().Launcher; launch && launch(_address)) {
        opened = true;
    } else {
        Platform::Log::Warning("web view: the browser did not start for '" + Printable(_address) + "'");
    }
    if (SceneObject* root = Root())
        if (auto* text = TextAt(*root, "Card/TxtStatus")) text->Content = opened ? "" : std::string(OPEN_FAILED_TEXT);
    return opened;
}

void WebViewPanel::OnCreate() {
    PanelBase::OnCreate();
    // The subscriptions are kept in the panel because the handlers capture this and must not
    // outlive it.
    auto subscribe = [this](std::string_view path, auto handler) {
        SceneObject* object = Object().Find(path);
        if (auto* button = object ? object->GetComponent<Platform::Button>() : nullptr)
            _subscriptions.push_back(button->OnClick.SubscribeScoped(handler));
    };
    subscribe("Card/BtnOpenInBrowser", [this] { OpenInBrowser(); });
    // Closing only hides the panel; title and address stay until the next Show.
    subscribe("Card/BtnClose", [this] { SetActive(false); });
}

}  // namespace Kelvo3D::UI
