#pragma once
// A byte buffer that grows without copying: it takes a large range of addresses once and
// uses it from the start, so memory touched once stays touched and a file larger than
// every one before it costs only the pages it adds. Pages are taken from the system only
// as they are first written.

#include <cstddef>

class TPageBuffer {
public:
    TPageBuffer() = default;
    ~TPageBuffer();
    TPageBuffer(const TPageBuffer&) = delete;
    TPageBuffer& operator=(const TPageBuffer&) = delete;
    TPageBuffer(TPageBuffer&& other) noexcept;
    TPageBuffer& operator=(TPageBuffer&& other) noexcept;

    char* Data() const { return data_; }
    size_t Capacity() const { return capacity_; }
    // Room for at least size bytes; what the buffer held is kept. Throws std::bad_alloc
    // when the memory cannot be had (the buffer is then as it was).
    void Reserve(size_t size);
    // Gives the memory back.
    void Release();

private:
    char* data_ = nullptr;
    size_t capacity_ = 0;  // usable bytes
    size_t mapped_ = 0;    // bytes of the mapping (capacity_ up to it costs no call)
};
