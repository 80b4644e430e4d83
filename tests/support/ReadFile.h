#pragma once
// The whole content of a file, for tests that check what was written.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// "" when the file can not be read.
inline std::string ReadFileBytes(const std::filesystem::path& file) {
    std::ifstream f(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
