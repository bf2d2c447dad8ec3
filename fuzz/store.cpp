// Store files: any bytes as the file a store opens. A file it cannot read is set aside
// byte-identical and an empty store takes its place; a refusal leaves the file untouched; a
// file it takes keeps working: a write lands and reads back, also after reopening (a failure
// there is reported with the store's message, not left to abort the run).
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/store/store.h"

namespace fs = std::filesystem;

namespace {

// Syncs are the cost of every open: a memory file system keeps them cheap where there is one.
fs::path work_dir() {
    static fs::path dir = [] {
        std::error_code ec;
        fs::path base =
            fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string tmpl = (base / "slog-fuzz-store-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) __builtin_trap();
        return fs::path(tmpl);
    }();
    return dir;
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace slog;
    const fs::path dir = work_dir();
    for (auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    const fs::path file = dir / "store.db";
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::ofstream(file, std::ios::binary) << input;

    std::vector<std::string> complaints;
    auto note = [&](const std::string& e) { complaints.push_back(e); };
    std::unique_ptr<SqliteStore> store;
    try {
        store = SqliteStore::open(file, note);
    } catch (const StoreError&) {
        if (read_file(file) != input || fs::exists(file.string() + ".corrupt")) __builtin_trap();
        return 0;
    }
    if (!complaints.empty()) {
        if (complaints.size() != 1 || read_file(file.string() + ".corrupt") != input)
            __builtin_trap();
        if (store->has_key("TotalCash")) __builtin_trap();  // the fresh store is empty
    }
    // A file the store took must take the run's writes: a refusal now would lose them all.
    int before = store->get_int("TotalCash");
    try {
        store->set_int("fuzz", 7);
        store.reset();
        complaints.clear();
        store = SqliteStore::open(file, note);
    } catch (const StoreError& e) {
        std::fprintf(stderr, "fuzz store: a store that opened fails: %s\n", e.what());
        __builtin_trap();
    }
    if (!complaints.empty() || store->get_int("fuzz") != 7 || store->get_int("TotalCash") != before)
        __builtin_trap();
    return 0;
}
