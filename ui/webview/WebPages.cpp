/*
 * Each getter pairs a setting's name with its default and passes both to Setting; the result is
 * checked later, in WebViewPanel::OpenInBrowser, before a launch.
 */
#include "ui/webview/WebPages.h"

#include "platform/util/DeploymentSettings.h"

namespace Kelvo3D::UI {
namespace {

std::string Setting(const char* name, const char* fallback) { return Platform::DeploymentSettings::Get(name, fallback); }

}  // namespace

std::string WebPages::Tutorials() { return Setting(TUTORIALS_SETTING, DEFAULT_TUTORIALS_URL); }
std::string WebPages::Help() { return Setting(HELP_SETTING, DEFAULT_HELP_URL); }
std::string WebPages::News() { return Setting(NEWS_SETTING, DEFAULT_NEWS_URL); }

}  // namespace Kelvo3D::UI
