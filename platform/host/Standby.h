#pragma once
// One stand-by state that many components share and read where it matters (the renderer, the
// outline pass, raycasts), so that setting a whole scene of objects aside and back is one
// assignment instead of a walk that switches each of them. A component follows a group through
// its own link; one that stops following keeps whatever its own settings say.

#include <memory>

namespace Kelvo3D::Platform {

class StandbyGroup {
public:
    bool On() const { return _on; }
    void Set(bool on) { _on = on; }

private:
    bool _on = false;
};

class StandbyLink {
public:
    // Whether the component stands by now: it follows a group and that group is on.
    bool Applies() const { return _group && _group->On(); }
    void Follow(std::shared_ptr<const StandbyGroup> group) { _group = std::move(group); }
    void Leave() { _group.reset(); }
    bool Follows() const { return _group != nullptr; }

private:
    std::shared_ptr<const StandbyGroup> _group;
};

}  // namespace Kelvo3D::Platform
