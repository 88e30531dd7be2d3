#pragma once
// Opens the product's help pages (WebPages): in the in-app web view when asked, else in the
// system's browser. The menus always ask for the web view.

#include <string>

namespace Kelvo3D::UI {

class WebViewApi {
public:
    static void OpenTutorial(bool useWebView);
    static void OpenHelp(bool useWebView);
    static void OpenNews(bool useWebView);
    static void Open(const std::string& title, const std::string& link, bool useWebView);
};

}  // namespace Kelvo3D::UI
