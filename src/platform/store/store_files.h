#pragma once
// A store file with its SQLite logs ("-wal", "-shm", "-journal") as one thing on disk: moved
// together and never over anything. Used to set an unreadable file aside and to move progress
// from an old place to a new one.

#include <filesystem>

#include <string>

namespace slog {

// A file's name in double quotes, as messages about store files write it.
inline std::string quoted_path(const std::filesystem::path& p) {
    return "\"" + p.string() + "\"";
}

// Whether anything (a file, a folder, a dangling link) has that name.
bool store_file_taken(const std::filesystem::path& p);

// Moves `from` and its logs to `to`, or, when that name or one of its logs is taken, to
// "to.1", "to.2"...; returns the name it moved to. Never replaces anything, not even a file
// that appears meanwhile. Throws StoreError naming both when a rename fails (another disk, no
// permission) or no name is free.
std::filesystem::path move_store_file(const std::filesystem::path& from,
                                      const std::filesystem::path& to);

// Makes the names in `path`'s folder durable: SQLite syncs its logs' folder, not ours.
void sync_folder(const std::filesystem::path& path);

// Folds the log of a store file into the file, so that the file alone holds every write (a
// hot journal is rolled back the same way). A file that SQLite cannot read is left as it is.
// Throws StoreBusy when another program has it open and busy, StoreError on any other failure.
void fold_store_log(const std::filesystem::path& path);

}  // namespace slog
