/*
 * Takes an exclusive flock on the lock file beside a path, creating it when missing, and reports
 * save stages to a hook. Lock drops any lock it holds, opens the lock file without following links
 * (falling back to read-only), checks that it is a regular file, then polls flock with growing
 * pauses until WaitSeconds pass. Release unlocks and closes it. Lock and SavePausePoint both
 * report through one global hook pointer.
 */
#include "FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "Exception.h"
#include "FileSystem.h"

namespace fs932 {

namespace {

using TClock = std::chrono::steady_clock;

// Loaded afresh at each stage, so SetSaveStageHook can change it while saves run on other threads.
std::atomic<TSaveStageHook> gStageHook{nullptr};

void Stage(std::string_view path, TSaveStage stage) {
    if (TSaveStageHook hook = gStageHook.load()) hook(path, stage);
}

[[noreturn]] void Refuse(std::string_view path, const std::string& why) {
    throw EFCreateError("ファイル " + std::string(path) + " を作成できません（" + why + "）");
}

}  // namespace

std::string LockFileName(std::string_view path) { return path.empty() ? std::string() : std::string(path) + ".lock"; }

void TFileLock::Lock(std::string_view path) {
    // A second Lock on one object first gives up the earlier descriptor and its lock.
    Release();
    const std::string lockName = LockFileName(path);
    if (lockName.empty()) Refuse(path, "ファイル名がありません");
    const std::string native = ToNative(lockName);
    // O_NONBLOCK keeps open from waiting on a FIFO; O_NOFOLLOW refuses a link at the lock name.
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = open(native.c_str(), O_RDWR | kFlags);
    if (fd < 0 && errno == ENOENT) {
        // a folder without any write permission is read-only for everybody, the administrator too
        const size_t slash = native.rfind('/');
        // "d/a.txt.lock" gives "d", "/a.lock" gives "/", and "a.lock" gives ".".
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
        struct stat fst;
        if (stat(folder.c_str(), &fst) == 0 && (fst.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            Refuse(path, "ロックファイル " + lockName + " を作成できません");
        fd = open(native.c_str(), O_RDWR | O_CREAT | kFlags, 0666);
    }
    // one that another user made may be open to reading only, which is enough to lock it
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) fd = open(native.c_str(), O_RDONLY | kFlags);
    if (fd < 0) Refuse(path, "ロックファイル " + lockName + " を作成できません");
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        Refuse(path, "ロックファイル " + lockName + " が通常のファイルではありません");
    }
    const TClock::time_point deadline = TClock::now() + std::chrono::seconds(WaitSeconds);
    bool waiting = false;
    auto pause = std::chrono::milliseconds(5);
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Errors other than EWOULDBLOCK fail at once.
        if (errno == EINTR) continue;
        const bool busy = errno == EWOULDBLOCK;
        if (busy && !waiting) {
            waiting = true;
            Stage(path, TSaveStage::Waiting);
        }
        if (!busy || TClock::now() >= deadline) {
            close(fd);
            // Waited follows Waiting on both outcomes, so a watching hook always sees the wait
            // end.
            if (waiting) Stage(path, TSaveStage::Waited);
            Refuse(path, busy ? "ほかの Zintavor が " + lockName + " をロックしたままです"
                              : "ロックファイル " + lockName + " をロックできません");
        }
        std::this_thread::sleep_for(pause);
        // Pauses run 5, 10, 20, 40, 80 ms and then stay at 160 ms.
        if (pause < std::chrono::milliseconds(100)) pause *= 2;
    }
    if (waiting) Stage(path, TSaveStage::Waited);
    // Set only once the lock is taken, so Held stays false after any throw.
    FFd = fd;
}

void TFileLock::Release() {
    if (FFd < 0) return;
    (void)flock(FFd, LOCK_UN);
    close(FFd);
    // A later Release or the destructor then does nothing.
    FFd = -1;
}

void SetSaveStageHook(TSaveStageHook hook) { gStageHook.store(hook); }

void SavePausePoint(std::string_view path) { Stage(path, TSaveStage::Writing); }

}  // namespace fs932
