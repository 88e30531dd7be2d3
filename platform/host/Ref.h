#pragma once
// Weak handles to host objects (scene objects and components).
//
// Every host object takes a slot in one handle table; a slot carries a generation that grows
// when its object is destroyed, so a `Ref` to a destroyed object tests false even after the
// slot has been reused. The table belongs to the frame thread: handles are not for other threads.

#include <cstdint>
#include <type_traits>

namespace Kelvo3D::Platform {

struct Handle {
    std::uint32_t Index = 0;
    std::uint32_t Generation = 0;  // 0 never names a live object
};

// Base of everything a `Ref` can point at.
class HostObject {
public:
    HostObject();
    virtual ~HostObject();
    HostObject(const HostObject&) = delete;
    HostObject& operator=(const HostObject&) = delete;

    Handle GetHandle() const { return _handle; }
    // A number naming this object among all live and past objects of the run.
    std::uint64_t InstanceId() const { return (std::uint64_t{_handle.Generation} << 32) | _handle.Index; }
    // False once the object is gone: destruction is deferred to the end of the frame, so an
    // object marked for destruction (SceneObject::IsDestroying) is still alive until then.
    bool IsAlive() const;

private:
    friend class HandleTable;

private:
    Handle _handle;
};

class HandleTable {
public:
    static bool IsLive(Handle handle);
};

template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : _target(target), _handle(target ? target->GetHandle() : Handle{}) {}
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    T* Get() const { return _target && HandleTable::IsLive(_handle) ? _target : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }

    bool operator==(const Ref& other) const { return Get() == other.Get(); }
    bool operator==(const T* other) const { return Get() == other; }

private:
    T* _target = nullptr;
    Handle _handle;
};

}  // namespace Kelvo3D::Platform
