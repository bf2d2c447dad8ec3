#pragma once
// Where the game keeps the player's progress: one store file under the XDG data folder, for
// the window and headless runs alike, and the lock that makes it one game's at a time.
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/store.h"

namespace slog {

// $XDG_DATA_HOME when it is an absolute path (the XDG rule), else ~/.local/share, with the home
// folder from $HOME or else the password database. Throws std::runtime_error without one.
std::filesystem::path data_home();
// data_home()/slogmire/store.db
std::filesystem::path default_store_path();
// Where the window kept the progress before (SDL's per-user folder for "Slogmire/Slogmire"):
// data_home()/Slogmire/Slogmire/store.db
std::filesystem::path old_store_path();

// Moves the store at `old_place`, its log folded in first, to `store` when nothing is there;
// when both exist, `store` is kept and the old one moved beside it as "<store>.old-place"
// (never merged). Returns the line that tells the player, empty when there was nothing to
// move. Call it holding `store`'s lock. Throws StoreBusy when another program has the old file
// busy, StoreError when a move fails; either way nothing is lost.
std::string adopt_old_store(const std::filesystem::path& old_place,
                            const std::filesystem::path& store);

// The store file of a run and its lock, held from the first launch to the end of the process,
// across relaunches, so that no other game takes the file in between.
class StoreClaim {
  public:
    // No file: the default place, where progress from the old place is adopted.
    explicit StoreClaim(std::optional<std::filesystem::path> file);
    // Takes the lock (and adopts an old store). Lines for the player go to `notes`. Throws
    // StoreBusy when another game holds the file, StoreError or std::runtime_error when it
    // cannot be claimed. Does nothing once it succeeded.
    void claim(std::ostream& notes);
    // Opens the store under the lock, claiming it first; what the store reports goes into
    // `errors`.
    std::shared_ptr<Store> open(std::vector<std::string>& errors);
    const std::filesystem::path& file() const { return file_; }

  private:
    std::filesystem::path file_;
    bool default_place_;
    std::shared_ptr<StoreLock> lock_;
};

// `slogmire --reset-progress [--store FILE] [--yes]`: clears every key but the privacy
// acceptance and the player's choices, under the store's lock. Asks on a terminal unless
// `yes`; without a terminal and without `yes` it refuses. 0 when cleared (or there was
// nothing), 1 when the player said no, 2 when it cannot (another game runs, no answer).
int run_reset_progress(const std::optional<std::filesystem::path>& store, bool yes, bool terminal,
                       std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace slog
