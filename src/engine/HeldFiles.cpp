#include "engine/HeldFiles.h"

bool THeldFiles::Put(const std::string& path, std::string& bytes) {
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
        files_.emplace(path, std::move(held));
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
