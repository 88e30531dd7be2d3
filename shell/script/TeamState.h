#pragma once
// The Team as a headless run sees it, written under "team" in the state JSON: the room client's
// connection, the room and its master, this player's actor number, every active player with
// name and colour, and what the sync client still holds back (the position buffer, a scene
// asked of the master). Read, never made: outside a Team every key has its empty value.

#include <string>

namespace Kelvo3D::Shell {

// One JSON object as text.
std::string TeamStateJson();

}  // namespace Kelvo3D::Shell
