#pragma once
// The desktop stand-in for an in-app web view: a panel naming the page (title and address) with a
// button that hands the address to the system's browser. It renders no web content.
//
// In the Designer it is a part of the Designer window. Any other scene (the main scene's menus,
// the dashboard) gets a web view window of its own, "WebViewWindow", made at the first Open in
// that scene and gone with it: opening a page never makes a Designer window.
//
// Only plain http:// and https:// addresses reach the browser; anything else (javascript:,
// file:, control characters) is refused with "Could not open the browser" in the panel, as is
// a browser that fails to start. The browser is started through a launcher that tests replace.
//
// Widget paths below the window's canvas ("MainWindow/…" in the Designer, "WebViewWindow/…" elsewhere):
//   WebView                      the panel (hidden until opened); blocks touches behind it
//   WebView/Card/TxtTitle        the page title
//   WebView/Card/TxtAddress      the address
//   WebView/Card/TxtStatus       "Could not open the browser" after a refusal or failure
//   WebView/Card/BtnOpenInBrowser
//   WebView/Card/BtnClose

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/windows/PanelBase.h"

namespace Kelvo3D::Platform {
class Text;
}

namespace Kelvo3D::UI {

inline constexpr int WEB_VIEW_PART_ORDER = 40;

// Adds the part to Designer windows made from now on in this host run.
void AddWebViewPart();

class WebViewPanel : public UI::PanelBase {
public:
    // Starts the browser on an address already checked; false when it could not be started.
    using BrowserLauncher = std::function<bool(const std::string& address)>;

    static constexpr std::string_view OPEN_FAILED_TEXT = "Could not open the browser";

    // The window of the web view outside the Designer.
    static constexpr std::string_view OWN_WINDOW_NAME = "WebViewWindow";
    static constexpr int OWN_WINDOW_SORT_ORDER = 960;

    // Shows the page in the live Designer window's web view, else in the scene's own; returns
    // the panel that shows it.
    static WebViewPanel& Open(std::string title, std::string address);
    // The web view Open would use, without making one: null when there is none yet.
    static WebViewPanel* Find();
    // Per host run; the default runs xdg-open.
    static void SetBrowserLauncher(BrowserLauncher launcher);
    // http:// or https:// with a host, and no control characters or spaces.
    static bool IsBrowsable(std::string_view address);

    void Show(std::string title, std::string address);
    // Hands the shown address to the browser; false (and the message shown) when refused or failed.
    bool OpenInBrowser();

    const std::string& Title() const { return _title; }
    const std::string& Address() const { return _address; }

protected:
    void OnCreate() override;

private:
    std::string _title;
    std::string _address;
    std::vector<Platform::ScopedSubscription> _subscriptions;
};

}  // namespace Kelvo3D::UI
