#include "engine/HeldFiles.h"

#include <vector>

bool THeldFiles::Put(std::string path, std::string& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = files_.find(path);
    size_t total = bytes_;
    if (it != files_.end()) total -= it->second->size();
    if (total + bytes.size() > maxBytes_) {
        if (it != files_.end()) files_.erase(it);
        bytes_ = total;
        return false;
    }
    bytes_ = total + bytes.size();
    auto held = std::make_shared<const std::string>(std::move(bytes));
    if (it != files_.end())
        it->second = std::move(held);
    else
        files_.emplace(std::move(path), std::move(held));
    return true;
}

std::shared_ptr<const std::string> THeldFiles::Find(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = files_.find(path);
    return it == files_.end() ? nullptr : it->second;
}

void THeldFiles::Drop(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = files_.find(path);
    if (it == files_.end()) return;
    bytes_ -= it->second->size();
    files_.erase(it);
}

void THeldFiles::DropStartingWith(const std::string& prefix1, const std::string& prefix2) {
    // The bytes are freed outside the lock.
    std::vector<std::shared_ptr<const std::string>> dropped;
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = files_.begin(); it != files_.end();) {
        const std::string& path = it->first;
        if (path.starts_with(prefix1) || path.starts_with(prefix2)) {
            bytes_ -= it->second->size();
            dropped.push_back(std::move(it->second));
            it = files_.erase(it);
        } else {
            ++it;
        }
    }
}

size_t THeldFiles::SetMaxBytes(size_t maxBytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t before = maxBytes_;
    maxBytes_ = maxBytes;
    return before;
}

size_t THeldFiles::Bytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}

size_t THeldFiles::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return files_.size();
}

THeldFiles& HeldRunFiles() {
    static THeldFiles files;
    return files;
}
