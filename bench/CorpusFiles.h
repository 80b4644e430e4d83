#pragma once
// The files of a benchmark's corpus read into memory: every regular file up to 64 MB
// under dir that keep(bytes) accepts, in the walk's order, and their total size.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> ReadCorpusFiles(
    const std::string& dir, size_t& totalBytes,
    const std::function<bool(const std::string&)>& keep = {}) {
    std::vector<std::string> files;
    totalBytes = 0;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->file_size(ec) > (size_t{64} << 20)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        std::string bytes = std::move(content).str();
        if (keep && !keep(bytes)) continue;
        totalBytes += bytes.size();
        files.push_back(std::move(bytes));
    }
    return files;
}
