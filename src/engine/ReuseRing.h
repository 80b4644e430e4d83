#pragma once
// A first-in, first-out ring whose elements are never destroyed while the ring lives: an
// element that leaves at the front keeps its memory (the capacity of its strings) for the
// element that takes its place at the back. A queue through which many small records pass
// then costs no allocation once it has reached its largest length.
//
// Not thread-safe: the owner guards it.

#include <cassert>
#include <cstddef>
#include <utility>
#include <vector>

template <class T>
class TReuseRing {
public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The number of elements the ring holds memory for.
    size_t Capacity() const { return slots_.size(); }

    T& operator[](size_t i) {
        assert(i < size_);
        return slots_[(head_ + i) & (slots_.size() - 1)];
    }
    const T& operator[](size_t i) const {
        assert(i < size_);
        return slots_[(head_ + i) & (slots_.size() - 1)];
    }
    T& front() { return (*this)[0]; }
    const T& front() const { return (*this)[0]; }

    // Makes one more element at the back and returns it. It holds whatever an element that
    // left held before (or is default-made): the caller sets every part of it.
    T& push_back() {
        if (size_ == slots_.size()) Grow();
        ++size_;
        return (*this)[size_ - 1];
    }
    void pop_front() {
        assert(size_ > 0);
        head_ = (head_ + 1) & (slots_.size() - 1);
        --size_;
    }
    // Every element leaves; their memory stays.
    void clear() {
        head_ = 0;
        size_ = 0;
    }
    // Empties the ring and gives back its memory.
    void Release() {
        std::vector<T>().swap(slots_);
        head_ = 0;
        size_ = 0;
    }

private:
    void Grow() {
        // Twice the size (a power of two, so that an index wraps with a mask), called when
        // full; the elements keep their order from index 0.
        std::vector<T> grown(slots_.empty() ? 16 : slots_.size() * 2);
        for (size_t i = 0; i < size_; ++i) grown[i] = std::move((*this)[i]);
        slots_.swap(grown);
        head_ = 0;
    }

    std::vector<T> slots_;  // a power of two in size, or empty
    size_t head_ = 0;
    size_t size_ = 0;
};
