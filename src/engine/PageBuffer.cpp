#include "engine/PageBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace {

constexpr size_t kHugePage = size_t{2} << 20;
// The addresses a buffer takes at first: files up to this size never move it.
constexpr size_t kAddresses = size_t{1} << 30;

size_t PageSize() {
    static const size_t size = [] {
        const long s = ::sysconf(_SC_PAGE_SIZE);
        return s > 0 ? static_cast<size_t>(s) : size_t{4096};
    }();
    return size;
}

}  // namespace

TPageBuffer::~TPageBuffer() { Release(); }

TPageBuffer::TPageBuffer(TPageBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

TPageBuffer& TPageBuffer::operator=(TPageBuffer&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

void TPageBuffer::Reserve(size_t size) {
    if (size <= capacity_) return;
    const size_t page = PageSize();
    if (size > SIZE_MAX - kHugePage) throw std::bad_alloc();
    const size_t rounded = (size + page - 1) / page * page;
    if (rounded <= mapped_) {
        capacity_ = rounded;
        return;
    }
    // A new range: the addresses only (pages come when written), at least kAddresses of
    // them, so that growing needs no call and no copy for any ordinary file. Where the
    // system will not hand out addresses without memory behind them, exactly the size.
    const size_t wide = std::max(rounded, kAddresses);
    void* p = ::mmap(nullptr, wide, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    size_t mapped = wide;
    if (p == MAP_FAILED) {
        p = ::mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        mapped = rounded;
    }
    if (p == MAP_FAILED) throw std::bad_alloc();
    // Huge pages where the system gives them on request, past the first huge page's
    // worth: one fault then fills 2 MB of a large file. The buffer's start, which every
    // file uses, takes pages as it is written (a huge page there would be 2 MB cleared
    // for the few kilobytes of most files, in every searching thread).
    if (mapped > kHugePage)
        ::madvise(static_cast<char*>(p) + kHugePage, mapped - kHugePage, MADV_HUGEPAGE);
    if (data_ != nullptr) {
        std::memcpy(p, data_, capacity_);
        ::munmap(data_, mapped_);
    }
    data_ = static_cast<char*>(p);
    capacity_ = rounded;
    mapped_ = mapped;
}

void TPageBuffer::Release() {
    if (data_ != nullptr) ::munmap(data_, mapped_);
    data_ = nullptr;
    capacity_ = 0;
    mapped_ = 0;
}
