#pragma once
// Cooperative cancellation of frame waits. A CancellationSource hands out tokens; the frame waits
// that were given a token look at it once per frame on the frame thread, so Cancel() never resumes
// anything by itself: a cancelled wait is resumed at the next RunContinuations() with an
// OperationCanceledError thrown into the coroutine. Cancel() may be called from any thread.
// Not a callback registry: code outside the frame waits polls IsCancellationRequested().

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>

namespace Kelvo3D::Platform {

// The failure of a wait (and of every task that lets it travel) that was cancelled, either by a
// token or because the frame scheduler shut down. Fire-and-forget tasks do not log it as a fault.
class OperationCanceledError : public std::runtime_error {
public:
    OperationCanceledError() : std::runtime_error("operation canceled") {}
    explicit OperationCanceledError(const std::string& message) : std::runtime_error(message) {}
};

namespace Detail {
struct CancellationState {
    std::atomic<bool> Requested{false};
};
}  // namespace Detail

// A copyable view of one source's flag. The default token never cancels.
class CancellationToken {
public:
    CancellationToken() = default;

    bool IsCancellationRequested() const {
        return _state && _state->Requested.load(std::memory_order_acquire);
    }
    // False for the default token: waits given it need not watch it.
    bool CanBeCanceled() const { return _state != nullptr; }

    void ThrowIfCancellationRequested() const {
        if (IsCancellationRequested()) throw OperationCanceledError();
    }

    static CancellationToken None() { return {}; }

private:
    friend class CancellationSource;
    explicit CancellationToken(std::shared_ptr<const Detail::CancellationState> state)
        : _state(std::move(state)) {}

    std::shared_ptr<const Detail::CancellationState> _state;
};

// Owns one cancellation flag. Move-only so that "who may cancel" stays obvious; to start over after
// Cancel(), assign a fresh source (tokens of the old one stay cancelled).
class CancellationSource {
public:
    CancellationSource() : _state(std::make_shared<Detail::CancellationState>()) {}
    CancellationSource(const CancellationSource&) = delete;
    CancellationSource& operator=(const CancellationSource&) = delete;
    CancellationSource(CancellationSource&&) noexcept = default;
    CancellationSource& operator=(CancellationSource&&) noexcept = default;

    // Idempotent; a moved-from source ignores it.
    void Cancel() {
        if (_state) _state->Requested.store(true, std::memory_order_release);
    }
    bool IsCancellationRequested() const {
        return _state && _state->Requested.load(std::memory_order_acquire);
    }
    CancellationToken Token() const { return CancellationToken(_state); }

private:
    std::shared_ptr<Detail::CancellationState> _state;
};

}  // namespace Kelvo3D::Platform
