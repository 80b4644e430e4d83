#include "engine/FileSystemKind.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace {

// Magic numbers of statfs' f_type (linux/magic.h), spelt out so the list does not depend
// on the kernel headers installed.
constexpr uint32_t kPseudoMagics[] = {
    0x9fa0,      // proc
    0x62656572,  // sysfs
    0x1cd1,      // devpts
    0x27e0eb,    // cgroup
    0x63677270,  // cgroup2
    0x64626720,  // debugfs
    0x74726163,  // tracefs
    0x73636673,  // securityfs
    0x6165676c,  // pstore
    0xcafe4a11,  // bpf
    0x62656570,  // configfs
    0x65735543,  // fusectl
    0x19800202,  // mqueue
    0x958458f6,  // hugetlbfs
    0xde5e81e4,  // efivarfs
    0x42494e4d,  // binfmt_misc
    0xf97cff8c,  // selinuxfs
    0x6e736673,  // nsfs
};
constexpr uint32_t kTmpfsMagic = 0x01021994;  // tmpfs and devtmpfs share it

// devtmpfs reports tmpfs' magic; the mount table tells them apart. The answer per device
// is kept, as a tree of tmpfs folders (/tmp, /run) would otherwise read the table often.
bool IsDevTmpfs(dev_t device) {
    static std::mutex mutex;
    static std::map<dev_t, bool> known;  // guarded by mutex
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = known.find(device); it != known.end()) return it->second;
    bool dev = false;
    std::ifstream table("/proc/self/mountinfo");
    const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::string line;
    while (std::getline(table, line)) {
        // "id parent major:minor root mount-point options ... - type source options"
        std::istringstream fields(line);
        std::string id, parent, numbers;
        fields >> id >> parent >> numbers;
        if (numbers != wanted) continue;
        const std::string::size_type dash = line.find(" - ");
        if (dash == std::string::npos) continue;
        std::istringstream rest(line.substr(dash + 3));
        std::string type;
        rest >> type;
        dev = type == "devtmpfs";
        break;
    }
    known.emplace(device, dev);
    return dev;
}

bool IsPseudo(const struct statfs& fs, const struct stat& st) {
    const auto type = static_cast<uint32_t>(fs.f_type);
    for (uint32_t magic : kPseudoMagics)
        if (type == magic) return true;
    return type == kTmpfsMagic && IsDevTmpfs(st.st_dev);
}

}  // namespace

bool IsPseudoFileSystem(int folderFd) {
    struct statfs fs {};
    struct stat st {};
    if (::fstatfs(folderFd, &fs) != 0 || ::fstat(folderFd, &st) != 0) return false;
    return IsPseudo(fs, st);
}

bool IsPseudoFileSystem(const std::string& folder) {
    struct statfs fs {};
    struct stat st {};
    const char* path = folder.empty() ? "/" : folder.c_str();
    if (::statfs(path, &fs) != 0 || ::stat(path, &st) != 0) return false;
    return IsPseudo(fs, st);
}

bool EntersPseudoFileSystem(int folderFd, const std::string& sourceFolder) {
    return IsPseudoFileSystem(folderFd) && !IsPseudoFileSystem(sourceFolder);
}
