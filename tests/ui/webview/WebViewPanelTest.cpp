#include "ui/webview/WebViewPanel.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/host/Screen.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDriver.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/webview/WebPages.h"
#include "ui/webview/WebViewApi.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::UI {
namespace {

using Platform::UiDriver;

// Prefix of the widget paths below. It starts with "MainWindow" because that is the resource path
// of the Designer window.
constexpr const char* CARD = "MainWindow/WebView/Card";

class WebViewPanelTest : public ::testing::Test {
protected:
    // The host is a member, so it is already alive when this body runs. Registration has to come
    // before Get, which builds the window from the registered resource.
    WebViewPanelTest() {
        Platform::Log::SetConsoleEnabled(false);
        Platform::Screen::SetSize(1080, 1920);
        AddWebViewPart();
        DesignerWindow::RegisterResource();
        UI::UiManager::Get<DesignerWindow>();
        host.Tick(1.0 / 60.0);
        // The lambda reads launcherWorks when it is called, so a test can change the outcome after
        // the fixture has been built.
        WebViewPanel::SetBrowserLauncher([this](const std::string& address) {
            launched.push_back(address);
            return launcherWorks;
        });
    }
    // The console switch is static and outlives the fixture, so it is put back for the tests that
    // follow.
    ~WebViewPanelTest() override { Platform::Log::SetConsoleEnabled(true); }

    std::string TextOf(const std::string& name) {
        return UiDriver::Require(std::string(CARD) + "/" + name).GetComponent<Platform::Text>()->Content;
    }
    bool Shown() { return UiDriver::Require("MainWindow/WebView").ActiveSelf(); }

    Platform::Host host;
    std::vector<std::string> launched;
    // What the launcher reports back; false plays a browser that does not start.
    bool launcherWorks = true;
};

TEST_F(WebViewPanelTest, OpenShowsThePageAndTheBrowserButtonHandsOverItsAddress) {
    EXPECT_FALSE(Shown());
    WebViewPanel::Open("News", "https://kelvo3d.example/news?from=designer");
    EXPECT_TRUE(Shown());
    EXPECT_EQ(TextOf("TxtTitle"), "News");
    EXPECT_EQ(TextOf("TxtAddress"), "https://kelvo3d.example/news?from=designer");

    UiDriver::Click(std::string(CARD) + "/BtnOpenInBrowser");
    // Comparing with a one-element list checks the address, query included, and also that one
    // click launches once.
    EXPECT_EQ(launched, std::vector<std::string>{"https://kelvo3d.example/news?from=designer"});
    EXPECT_EQ(TextOf("TxtStatus"), "");

    UiDriver::Click(std::string(CARD) + "/BtnClose");
    EXPECT_FALSE(Shown());
}

TEST_F(WebViewPanelTest, UnsafeAddressesNeverReachTheBrowser) {
    // Covers other schemes, control characters and spaces, a missing host, a leading dash and the
    // empty string. The last entry has an accepted scheme and host, so its trailing tab is what
    // must get it refused.
    const char* refused[] = {
        "javascript:alert(1)", "file:///etc/passwd", "https://x\n", "https://x/\r\nHost: y", "https://a b",
        "ftp://kelvo3d.example/", "https:///path", "-https://x", "", "HTTPS://ok.example\t",
    };
    for (const char* address : refused) {
        WebViewPanel::Open("Page", address);
        UiDriver::Click(std::string(CARD) + "/BtnOpenInBrowser");
        // Open clears the status line, so the text found here belongs to this address and is not
        // left over from the previous round.
        EXPECT_EQ(TextOf("TxtStatus"), WebViewPanel::OPEN_FAILED_TEXT) << address;
        // Two of the addresses contain a line feed; the card must not show it as a line break.
        EXPECT_EQ(TextOf("TxtAddress").find('\n'), std::string::npos) << address;
    }
    EXPECT_TRUE(launched.empty());
    // Case does not matter in the scheme or host, which also shows that the capitals in the last
    // refused entry are not the reason for its refusal.
    EXPECT_TRUE(WebViewPanel::IsBrowsable("HTTP://Kelvo3D.example/help"));
}

TEST_F(WebViewPanelTest, ABrowserThatDoesNotStartIsShown) {
    launcherWorks = false;
    WebViewPanel::Open("Help", "https://kelvo3d.example/help");
    UiDriver::Click(std::string(CARD) + "/BtnOpenInBrowser");
    // The launcher was reached once, so the message comes from its false result and not from a
    // refused address.
    EXPECT_EQ(launched.size(), 1u);
    EXPECT_EQ(TextOf("TxtStatus"), WebViewPanel::OPEN_FAILED_TEXT);
    // Opening a page again starts without the old message.
    WebViewPanel::Open("Help", "https://kelvo3d.example/help");
    EXPECT_EQ(TextOf("TxtStatus"), "");
}

// A scene without the Designer (the main scene's menus): its pages open in a web view window of
// its own. No Designer window resource is registered here, so making one would throw.
TEST(WebViewOutsideTheDesignerTest, APageOpensInTheScenesOwnWebViewAndMakesNoDesignerWindow) {
    Platform::Log::SetConsoleEnabled(false);
    Platform::Host host;
    Platform::Screen::SetSize(1080, 1920);
    std::vector<std::string> launched;
    WebViewPanel::SetBrowserLauncher([&](const std::string& address) {
        launched.push_back(address);
        return true;
    });
    // Nothing has opened a page yet, so the panel found later was made by the call under test.
    EXPECT_EQ(WebViewPanel::Find(), nullptr);

    WebViewApi::OpenHelp(true);
    host.Tick(1.0 / 60.0);
    EXPECT_EQ(host.FindObjectOfType<DesignerWindow>(true), nullptr);
    // Below the window's name the path is the same as in the Designer; just the first part
    // differs.
    const std::string card = std::string(WebViewPanel::OWN_WINDOW_NAME) + "/WebView/Card";
    EXPECT_TRUE(UiDriver::Require(std::string(WebViewPanel::OWN_WINDOW_NAME) + "/WebView").ActiveSelf());
    EXPECT_EQ(UiDriver::Require(card + "/TxtTitle").GetComponent<Platform::Text>()->Content, "Help");
    EXPECT_EQ(UiDriver::Require(card + "/TxtAddress").GetComponent<Platform::Text>()->Content, WebPages::Help());
    UiDriver::Click(card + "/BtnClose");
    EXPECT_FALSE(UiDriver::Require(std::string(WebViewPanel::OWN_WINDOW_NAME) + "/WebView").ActiveSelf());

    // The next page reuses the window; without the web view it goes straight to the browser.
    WebViewPanel* own = WebViewPanel::Find();
    WebViewApi::OpenNews(false);
    // The same pointer as before the call shows that no second panel took its place.
    EXPECT_EQ(WebViewPanel::Find(), own);
    // One entry in total: opening and closing the help page above launched nothing.
    EXPECT_EQ(launched, std::vector<std::string>{WebPages::News()});
    EXPECT_EQ(host.FindObjectsOfType<WebViewPanel>(true).size(), 1u);
    EXPECT_EQ(host.FindObjectOfType<DesignerWindow>(true), nullptr);
    Platform::Log::SetConsoleEnabled(true);
}

TEST(WebPagesTest, AddressesComeFromTheEnvironmentWithDefaults) {
    // One row per page: the variable's name, the function that reads the address, and the address
    // expected when the variable is unset.
    struct Page {
        const char* Setting;
        std::string (*Read)();
        const char* Default;
    };
    const Page pages[] = {{WebPages::TUTORIALS_SETTING, WebPages::Tutorials, WebPages::DEFAULT_TUTORIALS_URL},
                          {WebPages::HELP_SETTING, WebPages::Help, WebPages::DEFAULT_HELP_URL},
                          {WebPages::NEWS_SETTING, WebPages::News, WebPages::DEFAULT_NEWS_URL}};
    for (const Page& page : pages) {
        // Clears a value the machine running the tests may have set, which would otherwise hide
        // the default.
        unsetenv(page.Setting);
        EXPECT_EQ(page.Read(), page.Default) << page.Setting;
        EXPECT_TRUE(WebViewPanel::IsBrowsable(page.Read())) << page.Setting;
        // The final 1 lets setenv replace an existing value. The next read must already see it, so
        // an address may not be cached from the first call.
        setenv(page.Setting, "https://support.example/page", 1);
        EXPECT_EQ(page.Read(), "https://support.example/page") << page.Setting;
        unsetenv(page.Setting);
    }
}

}  // namespace
}  // namespace Kelvo3D::UI
