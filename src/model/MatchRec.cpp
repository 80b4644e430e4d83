#include "model/MatchRec.h"

#include <cstdio>
#include <memory>

std::vector<TMatchRec> LoadMatchRecords(const std::string& fileName) {
    std::vector<TMatchRec> out;
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(fileName.c_str(), "rb"), &std::fclose);
    if (!f) return out;
    unsigned char buf[8];
    while (std::fread(buf, 1, 8, f.get()) == 8) {
        auto le32 = [](const unsigned char* p) {
            return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (uint32_t(p[1]) << 8) |
                                        (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
        };
        out.push_back({le32(buf), le32(buf + 4)});
    }
    return out;
}
