#include "engine/DocumentConverter.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>
#include <type_traits>
#include <vector>

#include "model/AppDefRec.h"
#include "text/AtomicFile.h"
#include "text/Encoding.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string LowerExtension(PStringView fileName) {
    const size_t dot = fileName.find_last_of(PChar('.'));
    const size_t slash = fileName.find_last_of(PChar('/'));
    if (dot == PStringView::npos || (slash != PStringView::npos && slash > dot)) return {};
    std::string ext;
    for (PChar c : fileName.substr(dot)) {
        // Only ASCII letters matter for the comparisons below; anything else is kept
        // as a byte that cannot be part of them.
        const auto code = static_cast<unsigned>(static_cast<std::make_unsigned_t<PChar>>(c));
        char ch = code < 128 ? static_cast<char>(code) : '\x7f';
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        ext += ch;
    }
    return ext;
}

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// A private folder for one conversion, removed with its contents when done.
class TWorkFolder {
public:
    TWorkFolder() {
        std::error_code ec;
        fs::path base = fs::temp_directory_path(ec);
        if (ec) base = "/tmp";
        std::string tmpl = (base / "plurevo-conv-XXXXXX").string();
        if (mkdtemp(tmpl.data())) path_ = tmpl;
    }
    ~TWorkFolder() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    TWorkFolder(const TWorkFolder&) = delete;
    TWorkFolder& operator=(const TWorkFolder&) = delete;
    bool Ok() const { return !path_.empty(); }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

enum class TRunEnd { Exited, Signalled, TimedOut, Cancelled, StartFailed };

struct TRunResult {
    TRunEnd End = TRunEnd::StartFailed;
    int Code = 0;  // exit status, signal number or errno
};

int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Waits for the group leader to end, the deadline or a cancel, whichever comes first.
// Returns true when the leader has ended (it is left unreaped so that its process
// group id stays reserved until the group is killed).
bool WaitForExit(pid_t pid, std::chrono::steady_clock::time_point deadline,
                 const std::atomic<bool>* cancel, TRunEnd& why) {
    const int pidfd = OpenPidFd(pid);
    bool exited = false;
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid) {
            exited = true;
            break;
        }
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            why = TRunEnd::Cancelled;
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            why = TRunEnd::TimedOut;
            break;
        }
        // Wake at least every 50 ms to look at the cancel flag.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        const int waitMs = static_cast<int>(std::clamp<long long>(left.count(), 1, 50));
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            poll(&p, 1, waitMs);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(waitMs, 10)));
        }
    }
    if (pidfd >= 0) close(pidfd);
    return exited;
}

// Every process a conversion starts carries this variable with a value of its own
// conversion in its environment, so that its descendants can be told apart from the
// program's other children after they have left the conversion's process group
// (setsid) and their parent has ended.
constexpr const char* kConversionVariable = "PLUREVO_CONVERSION";

std::string NewConversionMark() {
    static std::atomic<unsigned> counter{0};
    std::string mark = kConversionVariable;
    mark += '=';
    mark += std::to_string(getpid());
    mark += '-';
    mark += std::to_string(++counter);
    return mark;
}

// The program becomes a child subreaper once: a converter's descendant that is left
// without a parent is then handed to this process (not to init), so it can be ended
// and reaped here.
void BecomeSubreaper() {
    static std::once_flag once;
    std::call_once(once, [] { prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0); });
}

// The live processes whose environment holds mark (a whole "NAME=value" entry).
std::vector<pid_t> MarkedProcesses(const std::string& mark) {
    std::vector<pid_t> pids;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) {
                return c >= '0' && c <= '9';
            }))
            continue;
        std::ifstream in(entry.path() / "environ", std::ios::binary);
        if (!in) continue;
        const std::string env((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
        // Entries are NUL-terminated; a match must be a whole entry.
        for (size_t at = 0; at < env.size();) {
            const size_t end = env.find('\0', at);
            const size_t len = (end == std::string::npos ? env.size() : end) - at;
            if (len == mark.size() && env.compare(at, len, mark) == 0) {
                pids.push_back(static_cast<pid_t>(std::stol(name)));
                break;
            }
            if (end == std::string::npos) break;
            at = end + 1;
        }
    }
    return pids;
}

// Kills every process that still carries the conversion's mark and reaps those that
// come back to this process, until none is left (bounded by a few seconds). pending
// holds processes killed already that may still have to be reaped.
void EndMarkedProcesses(const std::string& mark, std::set<pid_t> pending) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        for (pid_t pid : MarkedProcesses(mark)) {
            kill(pid, SIGKILL);
            pending.insert(pid);
        }
        for (auto it = pending.begin(); it != pending.end();) {
            int status = 0;
            const pid_t r = waitpid(*it, &status, WNOHANG);
            // Reaped here, or gone (reaped by the parent it still had).
            const bool gone = r == *it || (r < 0 && errno == ECHILD &&
                                           !fs::exists("/proc/" + std::to_string(*it)));
            it = gone ? pending.erase(it) : std::next(it);
        }
        if (pending.empty() && MarkedProcesses(mark).empty()) return;
        if (std::chrono::steady_clock::now() >= deadline) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Runs argv[0] (a path, or a name looked up in PATH) with argv as its argument list,
// in a new process group, stdin and stdout on /dev/null and stderr into stderrFile.
// Whatever remains of the group when the program ends, times out or is cancelled is
// killed before this returns.
TRunResult RunInGroup(const std::vector<std::string>& args, const fs::path& stderrFile,
                      std::chrono::milliseconds timeout, const std::atomic<bool>* cancel) {
    TRunResult result;
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const std::string errName = stderrFile.string();
    posix_spawn_file_actions_addopen(&actions, 2, errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(
        &attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    const std::string mark = NewConversionMark();
    std::vector<char*> envp;
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, kConversionVariable, std::strlen(kConversionVariable)) != 0 ||
            (*e)[std::strlen(kConversionVariable)] != '=')
            envp.push_back(*e);
    envp.push_back(const_cast<char*>(mark.c_str()));
    envp.push_back(nullptr);
    BecomeSubreaper();

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        result.End = TRunEnd::StartFailed;
        result.Code = rc;
        return result;
    }

    TRunEnd why = TRunEnd::Exited;
    WaitForExit(pid, deadline, cancel, why);
    // The leader is ended or still unreaped, so its id still names the group: take
    // down everything it started, also helpers it left behind after a normal end.
    // Those that left the group (setsid) are found by their mark, before the kill
    // makes them zombies whose environment can no longer be read.
    const std::vector<pid_t> marked = MarkedProcesses(mark);
    kill(-pid, SIGKILL);
    std::set<pid_t> pending;
    for (pid_t p : marked) {
        if (p == pid) continue;
        kill(p, SIGKILL);
        pending.insert(p);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    EndMarkedProcesses(mark, std::move(pending));
    if (why == TRunEnd::TimedOut || why == TRunEnd::Cancelled) {
        result.End = why;
    } else if (WIFEXITED(status)) {
        result.End = TRunEnd::Exited;
        result.Code = WEXITSTATUS(status);
    } else {
        result.End = TRunEnd::Signalled;
        result.Code = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    return result;
}

std::string FirstLineOf(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.find_first_not_of(" \t\r") != std::string::npos) return line;
    }
    return {};
}

std::string DescribeFailure(const std::string& program, const TRunResult& r,
                            std::chrono::milliseconds timeout, const fs::path& stderrFile) {
    switch (r.End) {
        case TRunEnd::StartFailed:
            return "cannot start " + program + ": " + std::strerror(r.Code);
        case TRunEnd::TimedOut:
            return program + " did not finish within " + std::to_string(timeout.count()) +
                   " ms and was stopped";
        case TRunEnd::Cancelled:
            return "conversion cancelled";
        case TRunEnd::Signalled:
            return program + " was ended by signal " + std::to_string(r.Code);
        case TRunEnd::Exited: {
            std::string text = program + " ended with exit status " + std::to_string(r.Code);
            const std::string detail = FirstLineOf(stderrFile);
            if (!detail.empty()) text += ": " + detail;
            return text;
        }
    }
    return program + " failed";
}

bool IsExecutableFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec) && access(p.c_str(), X_OK) == 0;
}

// file:// URL of a local folder, for LibreOffice's -env:UserInstallation.
std::string FileUrl(const fs::path& folder) {
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : folder.string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

// Puts the converter's output in place: a rename, or a copy under a temporary name
// and a rename when the two folders lie on different file systems, so that the
// target never holds half a file.
bool MoveIntoPlace(const fs::path& from, const fs::path& to, std::string& why) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) return true;
    std::ifstream in(from, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        why = "cannot read " + from.string();
        return false;
    }
    TAtomicWriteOptions scratch;  // the converted text lives in this process's folder
    scratch.Durable = false;
    if (const TAtomicWriteResult r = WriteFileAtomically(to, bytes, scratch); !r) {
        why = "cannot write " + to.string() + ": " + r.ErrorText();
        return false;
    }
    return true;
}

// The one file a converter wrote into folder, or "" when it wrote none.
fs::path WrittenFile(const fs::path& folder) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.is_regular_file(ec)) return entry.path();
    }
    return {};
}

// The converters write UTF-8. The 8-bit program reads a converted text as bytes of its
// code page, so there the text is re-encoded (characters the code page lacks become
// "?"); the UTF-16 program detects UTF-8 itself.
bool ToProgramEncoding(const fs::path& file, std::string& why) {
    if constexpr (kUnicodeBuild) return true;
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        why = "cannot read the converted text";
        return false;
    }
    in.close();
    std::string_view text = bytes;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    if (!ValidUtf8(text)) return true;  // already 8-bit text: keep it as it is
    const std::string encoded = EncodeCodePage(Utf8ToUtf16(text));
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(encoded.data(), static_cast<std::streamsize>(encoded.size()));
    out.close();
    if (!out) {
        why = "cannot write the converted text";
        return false;
    }
    return true;
}

}  // namespace

TDocKind DocumentKindOf(PStringView fileName, const TAppDefRec& settings) {
    const std::string ext = LowerExtension(fileName);
    if (ext.empty()) return TDocKind::None;
    if (settings.UsePDFFiles && Contains(ext, "pdf")) return TDocKind::Pdf;
    if (settings.UseOLEAutomation) {
        if (Contains(ext, "xls")) return TDocKind::Excel;
        for (const char* word : {"doc", "docx", "dotm", "wpd", "wps", "rtf"}) {
            if (Contains(ext, word)) return TDocKind::Word;
        }
    }
    return TDocKind::None;
}

std::string RunningProgramDir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

bool ConvertDocument(TDocKind kind, const std::string& source, const std::string& outputTxt,
                     const std::atomic<bool>* cancel, std::string* error,
                     const TConvertOptions& options) {
    std::string why;
    auto fail = [&](std::string text) {
        std::error_code ec;
        fs::remove(outputTxt, ec);
        if (error) *error = std::move(text);
        return false;
    };
    {
        std::error_code ec;
        fs::remove(outputTxt, ec);
    }
    if (kind == TDocKind::None) return fail("not a document kind that is converted");

    TWorkFolder work;
    if (!work.Ok()) return fail("cannot create a working folder for the conversion");
    const fs::path outDir = work.Path() / "out";
    std::error_code ec;
    fs::create_directory(outDir, ec);
    if (ec) return fail("cannot create a working folder for the conversion: " + ec.message());
    const fs::path stderrFile = work.Path() / "stderr.txt";
    // An absolute name never starts with "-", so no converter reads it as an option.
    const std::string sourcePath = fs::absolute(source, ec).string();

    std::vector<std::string> args;
    std::string program;
    if (kind == TDocKind::Pdf) {
        const std::string dir =
            options.ProgramDir.empty() ? RunningProgramDir() : options.ProgramDir;
        const fs::path local = fs::path(dir) / "pdftotext";
        program = !dir.empty() && IsExecutableFile(local) ? local.string() : "pdftotext";
        args = {program, sourcePath, (outDir / "text.txt").string()};
    } else {
        program = options.OfficeProgram;
        const char* filter =
            kind == TDocKind::Word ? "txt:Text" : "csv:Text - txt - csv (StarCalc):44,34,76";
        // A profile of its own: a running LibreOffice of the user is not joined, and
        // two conversions at once do not lock each other out.
        args = {program,
                "--headless",
                "--invisible",
                "--norestore",
                "--nolockcheck",
                "--nologo",
                "-env:UserInstallation=" + FileUrl(work.Path() / "profile"),
                "--convert-to",
                filter,
                "--outdir",
                outDir.string(),
                sourcePath};
    }

    const TRunResult run = RunInGroup(args, stderrFile, options.Timeout, cancel);
    if (run.End != TRunEnd::Exited || run.Code != 0)
        return fail(DescribeFailure(program, run, options.Timeout, stderrFile));
    const fs::path written = WrittenFile(outDir);
    if (written.empty()) {
        std::string text = program + " wrote no text";
        const std::string detail = FirstLineOf(stderrFile);
        if (!detail.empty()) text += ": " + detail;
        return fail(text);
    }
    if (!ToProgramEncoding(written, why) || !MoveIntoPlace(written, outputTxt, why))
        return fail(why);
    return true;
}
