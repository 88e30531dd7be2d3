#pragma once
// The product's web pages the Designer opens: deployment settings (platform/util/DeploymentSettings:
// the environment, then the settings file) read on every call, with defaults for a development machine.
//   KELVO_TUTORIALS_URL   the tutorials page
//   KELVO_HELP_URL        the chat-support page
//   KELVO_NEWS_URL        the news page

#include <string>

namespace Kelvo3D::UI {

class WebPages {
public:
    static constexpr const char* TUTORIALS_SETTING = "KELVO_TUTORIALS_URL";
    static constexpr const char* HELP_SETTING = "KELVO_HELP_URL";
    static constexpr const char* NEWS_SETTING = "KELVO_NEWS_URL";
    static constexpr const char* DEFAULT_TUTORIALS_URL = "https://kelvo3d.example/tutorials";
    static constexpr const char* DEFAULT_HELP_URL = "https://kelvo3d.example/help/chat";
    static constexpr const char* DEFAULT_NEWS_URL = "https://kelvo3d.example/news";

    static std::string Tutorials();
    static std::string Help();
    static std::string News();
};

}  // namespace Kelvo3D::UI
