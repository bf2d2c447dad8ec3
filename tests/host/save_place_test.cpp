// Where the progress lives: the XDG data folder, the window's old place adopted once and never
// merged, and the reset that clears all but the player's choices.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "host/save_place.h"
#include "store/read_disk.h"

namespace slog {
namespace {

namespace fs = std::filesystem;
using test::read_disk;
using ::testing::HasSubstr;

// A temporary folder, and the environment variables a test changes, restored after it.
class SavePlace : public ::testing::Test {
  protected:
    SavePlace() {
        std::string tmpl = (fs::temp_directory_path() / "slog-save-place-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, so it needs the string's own
        // writable buffer; the folder's path can be read from tmpl only afterwards.
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        dir = tmpl;
        // Only variables that were set are remembered. A name missing from saved therefore tells
        // the destructor to unset it rather than give it an empty value.
        for (const char* name : {"HOME", "XDG_DATA_HOME"})
            if (const char* v = std::getenv(name)) saved[name] = v;
        ::setenv("HOME", (dir / "home").c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
    }
    ~SavePlace() override {
        for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
            if (auto it = saved.find(name); it != saved.end())
                ::setenv(name, it->second.c_str(), 1);
            else
                ::unsetenv(name);
        }
        fs::remove_all(dir);
    }

    // A store with these values, left as a crash leaves it: its last writes only in the log.
    static void write_then_crash(const fs::path& file, const std::map<std::string, int>& values) {
        fs::create_directories(file.parent_path());
        // The writing is done in a child process because the store must end without its
        // destructor: leaving by _exit runs none, so the file and its log stay as they were after
        // the last write.
        pid_t child = fork();
        if (child == 0) {
            auto s = SqliteStore::open(file, {});
            for (auto& [k, v] : values) s->set_int(k, v);
            _exit(0);  // no close: no checkpoint
        }
        // Waiting for the child makes sure that its writes are finished before the test looks at
        // the files.
        int status = 0;
        waitpid(child, &status, 0);
        // A fatal failure returns only from this helper; the calling test is marked as failed but
        // goes on.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // The store is closed when this returns, so unlike write_then_crash it leaves its values in
    // the main file.
    static void write(const fs::path& file, const std::map<std::string, int>& values) {
        auto s = SqliteStore::open(file, {});
        for (auto& [k, v] : values) s->set_int(k, v);
    }
    // Every file under the folder with its bytes.
    std::map<std::string, std::string> files() const {
        // Keyed by the path relative to the test folder, so two snapshots can be compared name by
        // name and byte by byte.
        std::map<std::string, std::string> all;
        for (auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file()) {
                std::ifstream in(e.path(), std::ios::binary);
                std::ostringstream bytes;
                bytes << in.rdbuf();
                all[fs::relative(e.path(), dir).string()] = bytes.str();
            }
        return all;
    }

    fs::path dir;
    std::map<std::string, std::string> saved;
};

TEST_F(SavePlace, TheDataFolderFollowsXdgWithHomeAsTheDefault) {
    const fs::path home = dir / "home";
    struct Case {
        const char* xdg;  // null: unset
        fs::path data;
    } cases[] = {
        {nullptr, home / ".local/share"},
        {"", home / ".local/share"},
        {"relative/data", home / ".local/share"},  // the XDG rule: only absolute paths count
        {"/srv/games/data", "/srv/games/data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
        if (c.xdg)
            ::setenv("XDG_DATA_HOME", c.xdg, 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        // The three paths are asked for anew in each row, so they must follow the environment as
        // it is now and not a value remembered from an earlier call.
        EXPECT_EQ(data_home(), c.data);
        EXPECT_EQ(default_store_path(), c.data / "slogmire/store.db");
        // Both places lie under the same data folder and differ in the folders below it, so a
        // change of XDG_DATA_HOME moves the two together.
        EXPECT_EQ(old_store_path(), c.data / "Slogmire/Slogmire/store.db");
    }
}

TEST_F(SavePlace, TheOldStoreIsMovedOnceWithWhatItsLogHeld) {
    const fs::path old_place = dir / "old/store.db", store = dir / "new/store.db";
    // With no old store there is nothing to report, and no empty new store may be made either.
    EXPECT_EQ(adopt_old_store(old_place, store), "");
    EXPECT_FALSE(fs::exists(store));

    write_then_crash(old_place, {{"TotalCash", 4000}, {"Level3", 1}});
    // Checks the set-up itself: without a log left behind, the move below would not show that
    // logged writes are kept.
    ASSERT_TRUE(fs::exists(fs::path(old_place) += "-wal"));
    fs::create_directories(store.parent_path());
    std::string said = adopt_old_store(old_place, store);
    EXPECT_EQ(said, "moved the saved progress from \"" + old_place.string() + "\" to \"" +
                        store.string() + "\"");
    // The log was folded in first: the file alone holds every write, nothing is left behind.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        EXPECT_FALSE(fs::exists(fs::path(old_place) += suffix)) << suffix;
        EXPECT_FALSE(fs::exists(fs::path(store) += "-wal")) << suffix;
    }
    // Both values were written just before the crash, so finding them here shows that the log's
    // content came along with the file.
    EXPECT_EQ(read_disk(store), (StoreValues{{"Level3", 1}, {"TotalCash", 4000}}));
    EXPECT_EQ(adopt_old_store(old_place, store), "");  // said once
}

TEST_F(SavePlace, WithBothTheNewOneIsKeptAndTheOldSetBesideItUnmerged) {
    const fs::path old_place = dir / "old/store.db", store = dir / "new/store.db";
    // The new place already holds progress, and its 10 must win although the old store has the
    // larger amount.
    write(store, {{"TotalCash", 10}});
    write_then_crash(old_place, {{"TotalCash", 4000}, {"Level3", 1}});
    std::string said = adopt_old_store(old_place, store);
    // The old store is renamed beside the new one, with the suffix added after ".db", so the
    // player can still find it.
    const fs::path aside = fs::path(store) += ".old-place";
    EXPECT_THAT(said, HasSubstr("kept the saved progress in \"" + store.string() + "\""));
    EXPECT_THAT(said, HasSubstr("is now \"" + aside.string() + "\" (not merged)"));
    EXPECT_EQ(read_disk(store), (StoreValues{{"TotalCash", 10}}));
    // The store set aside also contains what its log held, just as a moved one does.
    EXPECT_EQ(read_disk(aside), (StoreValues{{"Level3", 1}, {"TotalCash", 4000}}));
    EXPECT_FALSE(fs::exists(old_place));
    EXPECT_EQ(adopt_old_store(old_place, store), "");
    // Another old store later never replaces the first one set aside.
    write(old_place, {{"TotalCash", 7}});
    // The name is already taken, so the second old store gets ".1" and the 4000 in the first
    // stays.
    EXPECT_THAT(adopt_old_store(old_place, store), HasSubstr(aside.string() + ".1"));
    EXPECT_EQ(read_disk(aside).at("TotalCash"), 4000);
}

// The default place is claimed with the old one adopted under its lock, and a second claim
// (another game) is refused while the first holds it.
TEST_F(SavePlace, ClaimingTheDefaultPlaceAdoptsTheOldStoreAndLocksTheNewOne) {
    // The fixture points HOME into the temporary folder, so the default paths used here lie inside
    // it.
    write_then_crash(old_store_path(), {{"TotalCash", 4000}});
    // With no path given, the claim works on the default place; the adoption happens in claim(),
    // before the store is opened.
    StoreClaim first(std::nullopt);
    std::ostringstream notes;
    first.claim(notes);
    EXPECT_EQ(first.file(), default_store_path());
    EXPECT_THAT(notes.str(), HasSubstr("slogmire: moved the saved progress from"));
    std::vector<std::string> errors;
    EXPECT_EQ(first.open(errors)->get_int("TotalCash"), 4000);
    EXPECT_TRUE(errors.empty());
    StoreClaim second(std::nullopt);
    // The first claim is still in scope and holds the lock, so the second is refused even within
    // the same process.
    EXPECT_THROW(second.claim(notes), StoreBusy);
}

TEST_F(SavePlace, ResetClearsAllButTheChoicesAndTouchesNothingElse) {
    const fs::path store = dir / "data/store.db";
    // The three values a reset has to keep. After a successful one the file must hold exactly
    // these, so a progress key left over fails the comparison too.
    const StoreValues choices{{"MyControl", 2}, {"Policy0", 1}, {"Sound", 0}};
    write(store, {{"MyControl", 2},
                  {"Policy0", 1},
                  {"Sound", 0},
                  {"TotalCash", 4000},
                  {"Level3", 1},
                  {"Level05", 1},
                  {"Vehicle1", 1}});
    // Neighbours in the same folder, one of them named much like the store, which a reset must
    // leave alone.
    std::ofstream(dir / "data/notes.txt") << "mine";
    std::ofstream(dir / "data/store.db.corrupt") << "an older file set aside";
    // Taken after write() has closed the store, so the snapshot contains no log files.
    auto before = files();

    // Without a terminal and without --yes the reset refuses with 2. With a terminal it asks, and
    // anything but a yes gives 1; --yes needs neither terminal nor answer.
    struct Case {
        bool yes, terminal;
        const char* answer;
        int code;
        const char* says;
    } cases[] = {
        {false, false, "", 2, "without a terminal to ask on, it needs --yes"},
        {false, true, "n\n", 1, "nothing changed"},
        {false, true, "", 1, "nothing changed"},  // end of input is no
        {false, true, "y\n", 0, "cleared the progress in"},
        {true, false, "", 0, "kept Policy0 Sound MyControl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        std::istringstream in(c.answer);
        std::ostringstream out, err;
        EXPECT_EQ(run_reset_progress(store, c.yes, c.terminal, in, out, err), c.code);
        EXPECT_THAT(out.str() + err.str(), HasSubstr(c.says));
        if (c.code == 0) {
            EXPECT_EQ(read_disk(store), choices);
        } else {
            EXPECT_EQ(read_disk(store).at("TotalCash"), 4000);
        }
        // Only the store's own content changed; its logs are gone again once it is closed.
        auto now = files();
        // An equal number of files shows that no log was left and no backup made; the loop then
        // compares the bytes of the others.
        EXPECT_EQ(now.size(), before.size());
        for (auto& [name, bytes] : before)
            if (name != "data/store.db") {
                EXPECT_EQ(now[name], bytes) << name;
            }
        // Puts some progress back for the next row, since a successful reset has cleared it. The
        // choices are still in the file, so they need no rewriting.
        write(store, {{"TotalCash", 4000}});
    }
}

TEST_F(SavePlace, ResetRefusesWhileAGameHoldsTheStoreAndMakesNoFileWhereThereIsNone) {
    const fs::path store = dir / "data/store.db";
    std::istringstream in;
    std::ostringstream out, err;
    // A missing store counts as success, code 0, and even its folder must not be created.
    EXPECT_EQ(run_reset_progress(store, true, false, in, out, err), 0);
    EXPECT_THAT(out.str(), HasSubstr("nothing to reset"));
    EXPECT_FALSE(fs::exists(store.parent_path()));

    write(store, {{"TotalCash", 4000}});
    // Stands for a running game: the claim holds the store's lock until the end of the test.
    StoreClaim game(store);
    game.claim(err);
    // Even with --yes the lock wins: the reset gives up with code 2, and the check below finds the
    // cash still there.
    EXPECT_EQ(run_reset_progress(store, true, false, in, out, err), 2);
    EXPECT_THAT(err.str(), HasSubstr("another game holds it"));
    EXPECT_EQ(read_disk(store).at("TotalCash"), 4000);
}

}  // namespace
}  // namespace slog
