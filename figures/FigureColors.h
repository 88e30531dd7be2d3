#pragma once
// Selection colours: each player of a Team gets one of ten colours; their selections are
// outlined in it. Who has which colour is kept by the current host, so it goes with the host.

#include <map>
#include <optional>
#include <random>
#include <vector>

#include "platform/math/Math.h"

namespace Kelvo3D::Figures {

class FigureColors {
public:
    static constexpr Platform::Vector4 DEFAULT_SELECTION_COLOR{1.0f, 0.7f, 0.0f, 1.0f};

    // A colour id 1–10 not in `used`, uniformly at random; 0 when all are taken.
    static int GetFreeColorIdExcept(const std::vector<int>& used);
    static void AddPlayerColor(int playerId, int colorId);
    static void ClearPlayersColor();
    static Platform::Vector4 GetSelectionColor(int playerId);
    // The table's colour of an id, if the id is in it.
    static std::optional<Platform::Vector4> ColorOf(int colorId);
};

}  // namespace Kelvo3D::Figures
