#include "ui/webview/WebViewApi.h"

#include "ui/webview/WebPages.h"
#include "ui/webview/WebViewPanel.h"

namespace Kelvo3D::UI {

void WebViewApi::OpenTutorial(bool useWebView) { Open("Tutorials", WebPages::Tutorials(), useWebView); }
void WebViewApi::OpenHelp(bool useWebView) { Open("Help", WebPages::Help(), useWebView); }
void WebViewApi::OpenNews(bool useWebView) { Open("News", WebPages::News(), useWebView); }

void WebViewApi::Open(const std::string& title, const std::string& link, bool useWebView) {
    WebViewPanel& panel = WebViewPanel::Open(title, link);
    if (useWebView) return;
    // The stand-in has the one door to the browser, with its address check; the view stays as
    // the place that says when the browser would not start.
    panel.OpenInBrowser();
}

}  // namespace Kelvo3D::UI
