#include "figures/FigureBook.h"

#include <algorithm>

#include "figures/FigureActor.h"
#include "platform/host/SceneObject.h"

namespace Kelvo3D::Figures {

void FigureBook::Join(FigureActor& figure) {
    figure._book = shared_from_this();
    figure.FollowStandby(Aside() ? nullptr : _shared);
    Note(figure);
    Engage(figure);
}

void FigureBook::Engage(FigureActor& figure) {
    if (figure._engaged) return;
    figure._engaged = true;
    _engaged.push_back(&figure);
}

std::vector<FigureActor*> FigureBook::Engaged() {
    std::vector<FigureActor*> engaged;
    engaged.reserve(_engaged.size());
    std::size_t kept = 0;
    for (const auto& ref : _engaged) {
        FigureActor* figure = ref.Get();
        if (!figure || figure->_book.get() != this) continue;
        if (!figure->Selected() && !figure->Object().Parent()) {
            figure->_engaged = false;
            continue;
        }
        _engaged[kept++] = ref;
        engaged.push_back(figure);
    }
    _engaged.resize(kept);
    return engaged;
}

void FigureBook::Leave(FigureActor& figure) {
    if (figure._book.get() != this) return;
    if (Aside() && figure.FollowsStandby()) {
        figure.FollowStandby(nullptr);
        figure.SetInactive();
    }
    figure.FollowStandby(nullptr);
    figure._book.reset();
    figure._engaged = false;
}

void FigureBook::Note(FigureActor& figure) {
    if (figure._standbyNoted) return;
    figure._standbyNoted = true;
    // Figures come and go for as long as nobody sets them aside (a peer's creations and
    // deletions): the gone ones are dropped whenever the list has doubled.
    if (_changed.size() >= _compactAt) {
        std::erase_if(_changed, [](const Platform::Ref<FigureActor>& ref) { return !ref; });
        _compactAt = std::max(COMPACT_FROM, 2 * _changed.size());
    }
    _changed.push_back(&figure);
}

void FigureBook::LooksChange(FigureActor& figure) {
    Note(figure);
    if (Aside() && figure.FollowsStandby()) {
        figure.FollowStandby(nullptr);
        figure.SetInactive();
    }
}

void FigureBook::SetAside() {
    // The figures that changed since the last put back are switched by hand; when already aside,
    // those are also the ones that stopped following, switched aside again as all once were.
    _group->Set(true);
    for (const auto& ref : _changed)
        if (FigureActor* figure = ref.Get(); figure && figure->_book.get() == this) {
            figure->FollowStandby(nullptr);
            figure->SetInactive();
        }
}

void FigureBook::PutBack() {
    _group->Set(false);
    std::vector<Platform::Ref<FigureActor>> changed;
    changed.swap(_changed);
    for (const auto& ref : changed)
        if (FigureActor* figure = ref.Get(); figure && figure->_book.get() == this) {
            figure->SetActive();
            figure->FollowStandby(_shared);
        }
    // Switching them noted them again; they are in their plain look now.
    for (const auto& ref : changed)
        if (FigureActor* figure = ref.Get()) figure->_standbyNoted = false;
    _changed.clear();
    _compactAt = COMPACT_FROM;
}

}  // namespace Kelvo3D::Figures
