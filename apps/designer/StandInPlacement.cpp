/*
 * Maps primitive names and digits to types and offers two ways to create a figure.
 * PressPrimitiveButton raises the click of the panel's own button, while PlacePrimitiveAt casts a
 * ray and calls the figure creator directly. Both start from OpenDesignerManager, which finds a
 * manager only once its creator and storage are set, and both explain a failure through the
 * optional `why`.
 */
#include "apps/designer/StandInPlacement.h"

#include <array>
#include <cctype>

#include "designer/ARRaycastManagerWrapper.h"
#include "designer/FiguresManager.h"
#include "figures/FigureCreator.h"
#include "platform/host/Host.h"
#include "platform/ui/Button.h"
#include "ui/designer_window/FigureActorPanel.h"

namespace Kelvo3D::Desktop {

namespace {

using Document::KelvoPrimitiveType;

// The order is part of the behaviour, since PrimitiveForDigit indexes this table. The names have
// to stay lower case, because ParsePrimitiveName lowers only the typed text.
constexpr std::array<std::pair<std::string_view, KelvoPrimitiveType>, 5> PRIMITIVES{{
    {"cube", KelvoPrimitiveType::Cube},
    {"sphere", KelvoPrimitiveType::Sphere},
    {"cylinder", KelvoPrimitiveType::Cylinder},
    {"cone", KelvoPrimitiveType::Cone},
    {"torus", KelvoPrimitiveType::Torus},
}};

// The local player, as the creator and the storage number it.
constexpr int LOCAL_PLAYER = 0;

void Explain(std::string* why, std::string text) {
    if (why) *why = std::move(text);
}

}  // namespace

std::optional<KelvoPrimitiveType> ParsePrimitiveName(std::string_view name) {
    for (const auto& [known, type] : PRIMITIVES) {
        // Equal lengths keep known[i] in range below and stop "cub" from matching "cube".
        if (known.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(name[i])) == known[i];
        if (same) return type;
    }
    return std::nullopt;
}

std::string_view PrimitiveName(KelvoPrimitiveType type) {
    for (const auto& [name, known] : PRIMITIVES)
        if (known == type) return name;
    return "?";
}

std::optional<KelvoPrimitiveType> PrimitiveForDigit(char digit) {
    // The upper limit follows the table's five entries. '3' gives index 2, the cylinder.
    if (digit < '1' || digit > '5') return std::nullopt;
    return PRIMITIVES[static_cast<std::size_t>(digit - '1')].second;
}

namespace {

// The creator is handed over when the scene's initialiser runs, a frame or more after the
// scene objects exist; until then the scene is not open for figures.
Designer::FiguresManager* OpenDesignerManager() {
    // There may be no host at all yet, which counts as no open scene.
    Platform::Host* host = Platform::Host::TryCurrent();
    if (!host) return nullptr;
    for (auto* candidate : host->FindObjectsOfType<Designer::FiguresManager>())
        if (candidate->FigureCreator() && candidate->FiguresStorage()) return candidate;
    return nullptr;
}

}  // namespace

bool PressPrimitiveButton(KelvoPrimitiveType type, std::string* why) {
    Designer::FiguresManager* manager = OpenDesignerManager();
    // Host::Current() is reached only with a manager in hand, which proves that a host exists.
    auto* panel = manager ? Platform::Host::Current().FindObjectOfType<UI::FigureActorPanel>() : nullptr;
    if (!panel) {
        Explain(why, "no Designer scene is open");
        return false;
    }
    Platform::Button* button = nullptr;
    for (const auto& ref : panel->PrimitiveButtons())
        if (const UI::PrimitiveActorButton* candidate = ref.Get(); candidate && candidate->Type() == type)
            button = candidate->GetComponent<Platform::Button>();
    // A hidden button takes no finger; the key follows the screen.
    if (!button || !button->Object().ActiveInHierarchy() || !button->IsInteractable()) {
        Explain(why, "the primitive buttons are not shown (apply or cancel the edit first)");
        return false;
    }
    // Raising the click returns no result, so success is read from the storage: one figure more
    // than before means that the button created something.
    const std::size_t before = manager->FiguresStorage()->Count();
    button->OnClick.Raise();
    if (manager->FiguresStorage()->Count() > before) return true;
    Explain(why, "no surface under the centre of the view yet");
    return false;
}

Figures::PrimitiveActor* PlacePrimitiveAt(KelvoPrimitiveType type, Platform::Vector2 screenPoint, std::string* why) {
    Designer::FiguresManager* manager = OpenDesignerManager();
    if (!manager) {
        Explain(why, "no Designer scene is open");
        return nullptr;
    }
    Platform::Vector3 normal{0.0f};
    Platform::Vector3 point{0.0f};
    // The ray comes before the deselection, so a miss leaves the player's selection as it was.
    if (!Designer::ARRaycastManagerWrapper::RaycastAll(screenPoint, normal, point, false)) {
        Explain(why, "no surface under that point");
        return nullptr;
    }
    manager->FiguresStorage()->DeselectAll(LOCAL_PLAYER);
    // Returns the address of the creator's figure; the caller does not own it.
    return &manager->FigureCreator()->CreateDefaultPrimitive(LOCAL_PLAYER, type, point);
}

}  // namespace Kelvo3D::Desktop
