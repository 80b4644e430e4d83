#pragma once
// The kind of file system a folder lies on, as far as the walker cares: pseudo file
// systems (/proc, /sys, cgroups, ...) hold no user files, and some of their files report a
// size of 0 and never end, so the walker does not descend into them.

#include <string>

// Whether the open folder fd lies on a pseudo file system (proc, sysfs, devtmpfs, devpts,
// cgroup, cgroup2, debugfs, tracefs, securityfs, pstore, bpf, configfs, fusectl, mqueue,
// hugetlbfs, efivarfs, binfmt_misc, selinuxfs, nsfs). Any thread.
bool IsPseudoFileSystem(int folderFd);
// The same for a folder named by its path; false when it cannot be read.
bool IsPseudoFileSystem(const std::string& folder);

// Whether the walker skips the sub-folder open as folderFd: it lies on a pseudo file system
// and the source folder it was reached from does not (a source inside /proc is walked).
bool EntersPseudoFileSystem(int folderFd, const std::string& sourceFolder);
