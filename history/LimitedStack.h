#pragma once
// A stack of fixed capacity that forgets its oldest entry when a push finds it full: the undo
// history keeps only the most recent edits this way. It is meant for handles (pointers, shared
// pointers): an empty slot holds a value-initialised T, which is what "empty" means to Contains
// and to the indexer.
//
// Not a general container: there is no insertion in the middle, and Pop/Peek on an empty stack
// are programming faults (callers look at Count first).

#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Kelvo3D::History {

template <typename T>
class LimitedStack {
public:
    // Walks the items from the newest (slot Count - 1) down to the oldest (slot 0).
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        Iterator() = default;
        reference operator*() const { return (*_stack)[_index]; }
        pointer operator->() const { return &(*_stack)[_index]; }
        Iterator& operator++() {
            --_index;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            --_index;
            return before;
        }
        bool operator==(const Iterator& other) const { return _stack == other._stack && _index == other._index; }

    private:
        friend class LimitedStack;
        Iterator(const LimitedStack* stack, int index) : _stack(stack), _index(index) {}
        const LimitedStack* _stack = nullptr;
        int _index = -1;
    };

    explicit LimitedStack(int maxSize) : _maxSize(maxSize) {
        if (maxSize <= 0) throw std::invalid_argument("The MaxSize argument must be greater than 0");
        _array.resize(static_cast<std::size_t>(maxSize));
    }

    int Count() const { return _count; }
    int MaxSize() const { return _maxSize; }

    void Push(T item) {
        if (_count < _maxSize) {
            _array[Slot(_count)] = std::move(item);
            ++_count;
            return;
        }
        // Full: the oldest entry falls out of slot 0 and everything moves down one slot.
        for (int i = 1; i < _maxSize; ++i) _array[Slot(i - 1)] = std::move(_array[Slot(i)]);
        _array[Slot(_count - 1)] = std::move(item);
    }

    T Pop() {
        if (_count == 0) throw std::logic_error("LimitedStack::Pop(): the stack is empty");
        --_count;
        T item = std::move(_array[Slot(_count)]);
        _array[Slot(_count)] = T{};
        return item;
    }

    const T& Peek() const {
        if (_count == 0) throw std::logic_error("LimitedStack::Peek(): the stack is empty");
        return _array[Slot(_count - 1)];
    }

    void Clear() {
        for (auto& slot : _array) slot = T{};
        _count = 0;
    }

    bool Contains(const T& item) const {
        for (int i = _count - 1; i >= 0; --i)
            if (_array[Slot(i)] == item) return true;
        return false;
    }

    // Slot `index` (0 is the oldest); slots at or above Count are empty.
    const T& operator[](int index) const {
        if (index < 0 || index > _maxSize - 1)
            throw std::out_of_range("Index " + std::to_string(index) + " is out of range " +
                                    std::to_string(_maxSize - 1));
        return _array[Slot(index)];
    }

    Iterator begin() const { return Iterator(this, _count - 1); }
    Iterator end() const { return Iterator(this, -1); }

private:
    static std::size_t Slot(int index) { return static_cast<std::size_t>(index); }

    std::vector<T> _array;
    int _count = 0;
    int _maxSize;
};

}  // namespace Kelvo3D::History
