#pragma once
// The objects a scene or a parent object owns, in the order they came. Taking one out is
// constant time whatever the list's length: each object keeps its slot, leaving clears that
// slot, and the gaps are closed (keeping the order) when the list is next read in order. So a
// walk sees exactly what a vector erased from would hold. Not thread-safe; the frame thread
// owns every scene.

#include <cstddef>
#include <memory>
#include <vector>

namespace Kelvo3D::Platform {

class SceneObject;

class OwnedObjects {
public:
    OwnedObjects();
    ~OwnedObjects();
    OwnedObjects(const OwnedObjects&) = delete;
    OwnedObjects& operator=(const OwnedObjects&) = delete;

    void Add(std::unique_ptr<SceneObject> object);
    // Null when `object` is not in this list.
    std::unique_ptr<SceneObject> Remove(SceneObject& object);
    std::size_t Size() const { return _slots.size() - _gaps; }
    bool Empty() const { return Size() == 0; }
    // The objects in order, without gaps; valid until the next Add or Remove.
    const std::vector<std::unique_ptr<SceneObject>>& Items() const;
    SceneObject& At(std::size_t index) const;
    // Destroys every object, first to last.
    void Clear();

    // Slots as they are, gaps included (null): for walks whose hooks may add or take out
    // objects of this same list while they run.
    std::size_t SlotCount() const { return _slots.size(); }
    SceneObject* Slot(std::size_t index) const { return _slots[index].get(); }

private:
    void CloseGaps() const;

    mutable std::vector<std::unique_ptr<SceneObject>> _slots;
    mutable std::size_t _gaps = 0;
};

}  // namespace Kelvo3D::Platform
