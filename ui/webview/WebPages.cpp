#include "ui/webview/WebPages.h"

#include <cstdlib>

namespace Kelvo3D::UI {
namespace {

std::string Setting(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : std::string(fallback);
}

}  // namespace

std::string WebPages::Tutorials() { return Setting(TUTORIALS_SETTING, DEFAULT_TUTORIALS_URL); }
std::string WebPages::Help() { return Setting(HELP_SETTING, DEFAULT_HELP_URL); }
std::string WebPages::News() { return Setting(NEWS_SETTING, DEFAULT_NEWS_URL); }

}  // namespace Kelvo3D::UI
