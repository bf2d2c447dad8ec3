/*
 * Turns a store's path into a held lock: the lock file is opened, locked without waiting, and its
 * descriptor handed to a StoreLock, whose destructor closes it and so lets the lock go.
 */
#include "platform/store/store_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/store/store.h"

namespace slog {
namespace fs = std::filesystem;

fs::path StoreLock::file_for(const fs::path& store) {
    // Appended to the whole name, extension kept: "save.db" gives "save.db.lock".
    return fs::path(store) += ".lock";
}

std::shared_ptr<StoreLock> StoreLock::take(const fs::path& store) {
    const fs::path file = file_for(store);
    auto named = [&](const std::string& what, int err) {
        return "store \"" + store.string() + "\": " + what + " \"" + file.string() +
               "\": " + std::generic_category().message(err);
    };
    // Read-only is enough for flock, and works on a lock file some other user left unwritable.
    int fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) throw StoreError(named("cannot open its lock file", errno));
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, since close below may overwrite errno before the message is built.
        int err = errno;
        if (err == EINTR) continue;
        ::close(fd);
        if (err == EWOULDBLOCK)
            throw StoreBusy("store \"" + store.string() +
                            "\" is in use: another game holds it (its lock \"" + file.string() +
                            "\"); close that game first");
        throw StoreError(named("cannot lock", err));
    }
    return std::shared_ptr<StoreLock>(new StoreLock(store, fd));
}

StoreLock::~StoreLock() {
    ::close(fd_);
}

}  // namespace slog
