/*
 * Reads a match record file whole into memory, then cuts the bytes into 8-byte records, building
 * each number byte by byte so that the host's byte order does not matter.
 */
#include "model/MatchRec.h"

#include <cstdio>
#include <memory>

std::vector<TMatchRec> LoadMatchRecords(const std::string& fileName) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(fileName.c_str(), "rb"), &std::fclose);
    if (!f) return {};
    std::string bytes;
    char buf[4096];
    for (size_t got; (got = std::fread(buf, 1, sizeof buf, f.get())) > 0;) bytes.append(buf, got);
    return ParseMatchRecords(bytes);
}

std::vector<TMatchRec> ParseMatchRecords(std::string_view bytes) {
    std::vector<TMatchRec> out;
    out.reserve(bytes.size() / 8);
    auto le32 = [&](size_t at) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (uint32_t(p[1]) << 8) |
                                    (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
    };
    // Position comes first, Length four bytes later; 20 bytes give two records and the last 4 are
    // ignored.
    for (size_t at = 0; at + 8 <= bytes.size(); at += 8) out.push_back({le32(at), le32(at + 4)});
    return out;
}
