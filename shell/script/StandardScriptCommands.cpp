#include "shell/script/StandardScriptCommands.h"

#include "shell/script/ApplicationCommands.h"
#include "shell/script/CloudCommands.h"
#include "shell/script/DesignerEditCommands.h"
#include "shell/script/GestureCommands.h"
#include "shell/script/MailCommands.h"
#include "shell/script/OutputCommands.h"
#include "shell/script/SceneCommands.h"
#include "shell/script/ScriptCommandTable.h"
#include "shell/script/TeamCommands.h"
#include "shell/script/WidgetCommands.h"

namespace Kelvo3D::Shell {

const ScriptCommandTable& StandardScriptCommands() {
    // In the order help lists them: where a script starts, how it touches and clicks, what it
    // edits, what it takes out.
    static const ScriptCommandTable table = [] {
        ScriptCommandTable commands;
        AddSceneCommands(commands);
        AddGestureCommands(commands);
        AddWidgetCommands(commands);
        AddApplicationCommands(commands);
        AddDesignerEditCommands(commands);
        AddCloudCommands(commands);
        AddTeamCommands(commands);
        AddMailCommands(commands);
        AddOutputCommands(commands);
        return commands;
    }();
    return table;
}

}  // namespace Kelvo3D::Shell
