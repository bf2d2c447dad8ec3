/*
 * Works out where the progress file lives, brings an older file over to that place, and clears the
 * progress on request. StoreClaim ties the steps together: claim() settles the path, makes the
 * folder, takes the lock and only then touches the older file, and open() runs claim() before it
 * passes the lock on to the store. run_reset_progress() first looks at the disk without a lock, so
 * that it can stop early, then goes through the same claim and open.
 */
#include "host/save_place.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>

#include "platform/store/store_files.h"
#include "progress/keys.h"

namespace slog {
namespace fs = std::filesystem;
namespace {

fs::path home_folder() {
    // An empty value counts as unset: joined with ".local" it would give a path relative to the
    // working directory.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir)
        return pw->pw_dir;
    throw std::runtime_error(
        "no home folder to keep the progress in: set HOME or XDG_DATA_HOME, or give --store FILE");
}

}  // namespace

fs::path data_home() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        return xdg;
    return home_folder() / ".local" / "share";
}

fs::path default_store_path() {
    return data_home() / "slogmire" / "store.db";
}

fs::path old_store_path() {
    return data_home() / "Slogmire" / "Slogmire" / "store.db";
}

std::string adopt_old_store(const fs::path& old_place, const fs::path& store) {
    if (!store_file_taken(old_place)) return {};
    // The file then holds every write, and its -wal and -shm, if still there, go with it.
    fold_store_log(old_place);
    // Both: the new place is the one in use; the old one goes beside it, not over it.
    fs::path to = move_store_file(
        old_place, store_file_taken(store) ? fs::path(store) += ".old-place" : store);
    // The returned path tells the cases apart. With /d/store.db already taken, the move was asked
    // to use /d/store.db.old-place, so the second message applies.
    if (to == store)
        return "moved the saved progress from " + quoted_path(old_place) + " to " +
               quoted_path(store);
    return "kept the saved progress in " + quoted_path(store) + "; the older one from " +
           quoted_path(old_place) + " is now " + quoted_path(to) + " (not merged)";
}

StoreClaim::StoreClaim(std::optional<fs::path> file)
    : file_(file ? *file : fs::path()), default_place_(!file) {}

void StoreClaim::claim(std::ostream& notes) {
    if (lock_) return;
    // Worked out here because the lookup can throw, and run_reset_progress() constructs its claim
    // outside the try block. Until then file() is empty for the default place.
    if (default_place_) file_ = default_store_path();
    std::error_code ec;
    // create_directories also returns false when the folder already exists, so only `ec` marks a
    // failure.
    if (file_.has_parent_path() && !fs::create_directories(file_.parent_path(), ec) && ec)
        throw StoreError("store " + quoted_path(file_) +
                         ": cannot create its folder: " + ec.message());
    // Kept in a local until the adoption is over: if that throws, lock_ stays empty and a later
    // claim() starts again.
    auto lock = StoreLock::take(file_);
    if (default_place_)
        if (std::string note = adopt_old_store(old_store_path(), file_); !note.empty())
            notes << "slogmire: " << note << "\n";
    lock_ = std::move(lock);
}

std::shared_ptr<Store> StoreClaim::open(std::vector<std::string>& errors) {
    claim(std::cerr);
    // Holds `errors` by reference, so the vector must outlive any use of the callback.
    auto on_error = [&errors](const std::string& e) { errors.push_back(e); };
    StoreOptions o;
    o.lock = lock_;
    return std::shared_ptr<Store>(SqliteStore::open(file_, on_error, o));
}

int run_reset_progress(const std::optional<fs::path>& given, bool yes, bool terminal,
                       std::istream& in, std::ostream& out, std::ostream& err) {
    StoreClaim claim(given);
    std::vector<std::string> errors;
    std::shared_ptr<Store> store;
    try {
        // Nothing saved: nothing to clear, and no file made for it.
        fs::path file = given ? *given : default_store_path();
        // The old place counts only without a given file, since only then does claim() adopt from
        // it.
        if (!store_file_taken(file) && !(!given && store_file_taken(old_store_path()))) {
            out << "slogmire: no saved progress in " << quoted_path(file) << "; nothing to reset\n";
            return 0;
        }
        // Claimed before the question, so the lock is already held while the player decides.
        claim.claim(err);
        if (!yes) {
            if (!terminal) {
                err << "slogmire: --reset-progress clears the progress in "
                    << quoted_path(claim.file())
                    << "; without a terminal to ask on, it needs --yes\n";
                return 2;
            }
            out << "Clear the progress in " << quoted_path(claim.file())
                << " (coins, levels, vehicles)? The privacy acceptance, music and control "
                   "choices stay. [y/N] "
                << std::flush;
            std::string answer;
            // At end of input the answer stays empty, which counts as no.
            std::getline(in, answer);
            if (answer != "y" && answer != "Y" && answer != "yes" && answer != "YES") {
                out << "slogmire: nothing changed\n";
                return 1;
            }
        }
        store = claim.open(errors);
        for (auto& e : errors) err << "slogmire: " << e << "\n";
        reset_progress(*store);
    } catch (const std::exception& e) {
        err << "slogmire: " << e.what() << "\n";
        return 2;
    }
    out << "slogmire: cleared the progress in " << quoted_path(claim.file()) << "; kept";
    for (std::string_view k : kKeptByReset) out << " " << k;
    out << "\n";
    return 0;
}

}  // namespace slog
