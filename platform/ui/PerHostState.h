#pragma once
// State of a static UI facade (event system, keyboard, tweens) that belongs to the current
// host: a new host — every test makes one — starts with fresh state, so nothing leaks between
// runs. Frame thread only.

#include <cstdint>
#include <memory>

#include "platform/host/Host.h"

namespace Kelvo3D::Platform::Detail {

template <typename T>
T& PerHostState() {
    static std::uint64_t runId = 0;
    static std::unique_ptr<T> state;
    const std::uint64_t current = Host::Current().RunId();
    if (!state || runId != current) {
        state = std::make_unique<T>();
        runId = current;
    }
    return *state;
}

}  // namespace Kelvo3D::Platform::Detail
