#pragma once
// What the storage notes about its figures so that a creation does not walk all of them: which
// figures are set aside, and which may be held or under a pivot.
//
// Set aside: the Designer's edit mode shows every figure see-through, without an outline, not hit
// by raycasts. That used to switch every figure and back on every creation; now every figure's
// renderer, outline and collider follow one shared state, and only the figures that changed
// their looks since the state was last left are switched by hand. Why that is the same as
// switching every figure: leaving puts every figure in its plain look (its material in every
// slot, its selection's outline or none, its collider on). A figure that changed nothing since
// then is in that look already, so following the shared state shows what switching it would. A
// figure that changes its looks (FigureActor::NoteLooksChange, called before any change of
// material slots, outline or collider) is switched by hand, at the next setting aside and the
// next leaving; one that changes while set aside stops following and is switched aside by hand
// first, so its change lands on what switching would have left.
//
// Engaged: every figure that is selected or has a parent is among them (a figure joins when it
// is added or selected; only the storage puts figures under a pivot, and only selected ones), so
// letting go of a player's selection or setting its pivot needs to look at these only. Figures
// free and at the root again leave when the storage next looks.

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/host/Ref.h"
#include "platform/host/Standby.h"

namespace Kelvo3D::Figures {

class FigureActor;

class FigureBook : public std::enable_shared_from_this<FigureBook> {
public:
    FigureBook() : _group(std::make_shared<Platform::StandbyGroup>()) {}

    bool Aside() const { return _group->On(); }
    const std::shared_ptr<const Platform::StandbyGroup>& Group() const { return _shared; }

    // A figure the storage takes: it follows while the others are in place; one added while they
    // are aside keeps its own look, as it did when only the figures there then were switched.
    void Join(FigureActor& figure);
    // A figure the storage lets go of (while it lives on): switched aside by hand if it is aside
    // now, as the last walk left it, and no longer following.
    void Leave(FigureActor& figure);
    void SetAside();
    void PutBack();
    // Called by a figure before it changes its looks.
    void LooksChange(FigureActor& figure);

    // Called by a figure when it is selected.
    void Engage(FigureActor& figure);
    // The engaged figures that live and are still this book's, after dropping those free and at
    // the root (and those gone).
    std::vector<FigureActor*> Engaged();

private:
    void Note(FigureActor& figure);

    std::shared_ptr<Platform::StandbyGroup> _group;
    std::shared_ptr<const Platform::StandbyGroup> _shared = _group;
    static constexpr std::size_t COMPACT_FROM = 1024;
    // Figures that changed their looks since the last PutBack, in the order they first did.
    std::vector<Platform::Ref<FigureActor>> _changed;
    std::size_t _compactAt = COMPACT_FROM;
    std::vector<Platform::Ref<FigureActor>> _engaged;
};

}  // namespace Kelvo3D::Figures
