/*
 * Maps players to colour ids, and ids to entries of a fixed table. The assignments and the random
 * engine are state of the current host, so each call works on whichever host is current. A player
 * without a usable id gets the default colour.
 */
#include "figures/FigureColors.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/host/Host.h"

namespace Kelvo3D::Figures {
namespace {

constexpr std::array<Platform::Vector4, 10> COLORS{{
    {0.22f, 0.22f, 0.22f, 1.0f},
    {0.0f, 0.84f, 0.84f, 1.0f},
    {0.31f, 0.26f, 0.82f, 1.0f},
    {0.96f, 0.35f, 0.91f, 1.0f},
    {0.0f, 0.94f, 0.18f, 1.0f},
    {0.61f, 0.48f, 0.13f, 1.0f},
    {0.87f, 0.88f, 0.0f, 1.0f},
    {0.94f, 0.58f, 0.15f, 1.0f},
    {0.98f, 0.29f, 0.32f, 1.0f},
    {1.0f, 1.0f, 1.0f, 1.0f},
}};

// Per host: every session (and every test) starts with no players and an engine of its own.
struct State {
    std::map<int, int> PlayersToColors;
    std::mt19937 Random{std::random_device{}()};
};

State& Current() { return Platform::Host::Current().State<State>(); }

}  // namespace

int FigureColors::GetFreeColorIdExcept(const std::vector<int>& used) {
    std::vector<int> free;
    for (int id = 1; id <= static_cast<int>(COLORS.size()); ++id)
        if (std::find(used.begin(), used.end(), id) == used.end()) free.push_back(id);
    // Must come before the distribution: with an empty list, free.size() - 1 would wrap round to
    // the largest size_t.
    if (free.empty()) return 0;
    std::uniform_int_distribution<std::size_t> pick(0, free.size() - 1);
    return free[pick(Current().Random)];
}

void FigureColors::AddPlayerColor(int playerId, int colorId) { Current().PlayersToColors[playerId] = colorId; }

void FigureColors::ClearPlayersColor() { Current().PlayersToColors.clear(); }

std::optional<Platform::Vector4> FigureColors::ColorOf(int colorId) {
    if (colorId < 1 || colorId > static_cast<int>(COLORS.size())) return std::nullopt;
    // Ids start at 1, so id 1 reads COLORS[0] and id 10 reads COLORS[9].
    return COLORS[static_cast<std::size_t>(colorId - 1)];
}

Platform::Vector4 FigureColors::GetSelectionColor(int playerId) {
    const auto& players = Current().PlayersToColors;
    auto it = players.find(playerId);
    if (it == players.end()) return DEFAULT_SELECTION_COLOR;
    // Id 0, handed out when no colour was free, has no table entry and ends up here as the
    // default.
    return ColorOf(it->second).value_or(DEFAULT_SELECTION_COLOR);
}

}  // namespace Kelvo3D::Figures
