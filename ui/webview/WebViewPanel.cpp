#include "ui/webview/WebViewPanel.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <thread>

#include "app/UiManager.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/PerHostState.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/icons/IconCanvas.h"

extern char** environ;

namespace Kelvo3D::UI {
namespace {

using Platform::SceneObject;
using Platform::Vector2;
using Platform::Vector4;

constexpr Vector4 BACKDROP_COLOR{0.0f, 0.0f, 0.0f, 0.6f};
constexpr Vector4 CARD_COLOR{0.08f, 0.09f, 0.11f, 0.92f};
constexpr Vector4 ACCENT{0.24f, 0.58f, 1.0f, 1.0f};
constexpr Vector4 BUTTON_COLOR{0.16f, 0.18f, 0.22f, 0.92f};
constexpr Vector4 WHITE{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Vector4 MUTED{0.72f, 0.76f, 0.82f, 1.0f};
constexpr Vector4 WARNING{1.0f, 0.55f, 0.45f, 1.0f};
constexpr std::size_t MAX_ADDRESS_LENGTH = 2048;
constexpr float CARD_WIDTH = 920.0f;
constexpr float CARD_HEIGHT = 720.0f;

// Starts xdg-open with the address as its one argument: no shell sees the address.
bool RunXdgOpen(const std::string& address) {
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
    return true;
}

struct LauncherState {
    WebViewPanel::BrowserLauncher Launcher = RunXdgOpen;
};

LauncherState& Launchers() { return Platform::Detail::PerHostState<LauncherState>(); }

// For the log: control characters shown as \xNN, never written raw.
std::string Printable(std::string_view text) {
    std::string result;
    for (char c : text.substr(0, 200)) {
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
    SceneObject& object = SceneObject::Create(std::move(name), &parent);
    auto& rect = object.AddComponent<Platform::RectTransform>();
    rect.SetAnchors(anchor, anchor);
    rect.AnchoredPosition = position;
    rect.SizeDelta = size;
    return object;
}

Platform::Text& Label(SceneObject& object, float size, Vector4 colour, Platform::HorizontalAlignment alignment) {
    auto& text = object.AddComponent<Platform::Text>();
    text.FontSize = size;
    text.Color = colour;
    text.Alignment = alignment;
    text.VerticalAlign = Platform::VerticalAlignment::Middle;
    text.RaycastTarget = false;
    return text;
}

std::shared_ptr<Platform::Texture> RoundedSprite(int width, int height, float radius) {
    IconCanvas canvas(width, height);
    canvas.FillRoundedRect({0.0f, 0.0f}, {static_cast<float>(width), static_cast<float>(height)}, radius, WHITE);
    return canvas.ToTexture("web-view-card");
}

Platform::Button& TextButton(std::string name, SceneObject& parent, Vector2 position, Vector2 size,
                             Vector4 colour, std::string caption) {
    SceneObject& object = Widget(std::move(name), parent, {0.5f, 0.0f}, position, size);
    auto& background = object.AddComponent<Platform::Image>();
    background.Sprite = RoundedSprite(static_cast<int>(size.x), static_cast<int>(size.y), 24.0f);
    background.Color = colour;
    auto& button = object.AddComponent<Platform::Button>();
    button.TargetGraphic = &background;
    SceneObject& label = SceneObject::Create("Label", &object);
    label.AddComponent<Platform::RectTransform>().StretchToParent();
    Label(label, 40.0f, WHITE, Platform::HorizontalAlignment::Center).Content = std::move(caption);
    return button;
}

void BuildWebViewPart(SceneObject& canvas) {
    SceneObject& root = SceneObject::Create("WebView", &canvas);
    root.AddComponent<Platform::RectTransform>().StretchToParent();
    // Full screen and taking touches: nothing behind the page reacts while it is open.
    root.AddComponent<Platform::Image>().Color = BACKDROP_COLOR;

    SceneObject& card = Widget("Card", root, {0.5f, 0.5f}, {0.0f, 0.0f}, {CARD_WIDTH, CARD_HEIGHT});
    auto& cardImage = card.AddComponent<Platform::Image>();
    cardImage.Sprite = RoundedSprite(static_cast<int>(CARD_WIDTH), static_cast<int>(CARD_HEIGHT), 40.0f);
    cardImage.Color = CARD_COLOR;

    SceneObject& title = Widget("TxtTitle", card, {0.5f, 1.0f}, {-40.0f, -90.0f}, {CARD_WIDTH - 200.0f, 90.0f});
    Label(title, 48.0f, WHITE, Platform::HorizontalAlignment::Left);
    SceneObject& address = Widget("TxtAddress", card, {0.5f, 1.0f}, {0.0f, -250.0f}, {CARD_WIDTH - 80.0f, 160.0f});
    Label(address, 36.0f, MUTED, Platform::HorizontalAlignment::Left);
    SceneObject& status = Widget("TxtStatus", card, {0.5f, 1.0f}, {0.0f, -400.0f}, {CARD_WIDTH - 80.0f, 80.0f});
    Label(status, 36.0f, WARNING, Platform::HorizontalAlignment::Center);

    TextButton("BtnOpenInBrowser", card, {0.0f, 120.0f}, {600.0f, 130.0f}, ACCENT, "Open in browser");

    SceneObject& close = Widget("BtnClose", card, {1.0f, 1.0f}, {-80.0f, -80.0f}, {100.0f, 100.0f});
    {
        IconCanvas disc(100, 100);
        disc.FillCircle({50.0f, 50.0f}, 50.0f, WHITE);
        auto& background = close.AddComponent<Platform::Image>();
        background.Sprite = disc.ToTexture("web-view-close");
        background.Color = BUTTON_COLOR;
        close.AddComponent<Platform::Button>().TargetGraphic = &background;
        IconCanvas cross(60, 60);
        cross.StrokeLine({16.0f, 16.0f}, {44.0f, 44.0f}, 6.0f, WHITE);
        cross.StrokeLine({44.0f, 16.0f}, {16.0f, 44.0f}, 6.0f, WHITE);
        SceneObject& icon = Widget("Icon", close, {0.5f, 0.5f}, {0.0f, 0.0f}, {60.0f, 60.0f});
        auto& glyph = icon.AddComponent<Platform::Image>();
        glyph.Sprite = cross.ToTexture("web-view-cross");
        glyph.RaycastTarget = false;
    }

    root.AddComponent<WebViewPanel>().SetRoot(&root);
    root.SetActive(false);
}

Platform::Text* TextAt(const SceneObject& root, std::string_view path) {
    SceneObject* object = root.Find(path);
    return object ? object->GetComponent<Platform::Text>() : nullptr;
}

}  // namespace

void AddWebViewPart() { DesignerWindow::AddPart("webview", WEB_VIEW_PART_ORDER, BuildWebViewPart); }

void WebViewPanel::Open(std::string title, std::string address) {
    WebViewPanel* panel = App::UiManager::Get<DesignerWindow>().FindPanel<WebViewPanel>();
    if (!panel) {
        Platform::Log::Warning("web view: the Designer window has no web view part");
        return;
    }
    panel->Show(std::move(title), std::move(address));
}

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
    for (char c : address.substr(0, colon)) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https") return false;
    const std::string_view rest = address.substr(colon + 3);
    // A host must follow: "https:///x" or "https://?q" name none.
    return !rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#' && rest.front() != '\\';
}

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
    auto subscribe = [this](std::string_view path, auto handler) {
        SceneObject* object = Object().Find(path);
        if (auto* button = object ? object->GetComponent<Platform::Button>() : nullptr)
            _subscriptions.push_back(button->OnClick.SubscribeScoped(handler));
    };
    subscribe("Card/BtnOpenInBrowser", [this] { OpenInBrowser(); });
    subscribe("Card/BtnClose", [this] { SetActive(false); });
}

}  // namespace Kelvo3D::UI
