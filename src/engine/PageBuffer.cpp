#include "engine/PageBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>
#include <utility>

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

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
    : data_(std::exchange(other.data_, nullptr)), capacity_(std::exchange(other.capacity_, 0)) {}

TPageBuffer& TPageBuffer::operator=(TPageBuffer&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

void TPageBuffer::Reserve(size_t size) {
    if (size <= capacity_) return;
    const size_t page = PageSize();
    if (size > SIZE_MAX - kHugePage) throw std::bad_alloc();
    // A large buffer is a whole number of huge pages.
    const size_t unit = size >= kHugePage ? kHugePage : page;
    const size_t rounded = (size + unit - 1) / unit * unit;
    void* p = data_ == nullptr ? ::mmap(nullptr, rounded, PROT_READ | PROT_WRITE,
                                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                               : ::mremap(data_, capacity_, rounded, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) throw std::bad_alloc();
    // A large buffer asks for huge pages where the system gives them on request: one
    // fault then fills 2 MB instead of 4 KB.
    if (rounded >= kHugePage) ::madvise(p, rounded, MADV_HUGEPAGE);
    data_ = static_cast<char*>(p);
    capacity_ = rounded;
}

void TPageBuffer::Release() {
    if (data_ != nullptr) ::munmap(data_, capacity_);
    data_ = nullptr;
    capacity_ = 0;
}
