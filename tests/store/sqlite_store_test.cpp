// The file-backed store: persistence, failed writes, crashes and unreadable files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include "fixture.h"

namespace slog::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Sets = std::vector<std::pair<std::string, int>>;

constexpr const char* kSchema =
    "CREATE TABLE ints(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID";

class SqliteStoreTest : public ::testing::Test {
  protected:
    // A short wait for SQLite's locks: the tests that hold one elsewhere stay quick.
    std::unique_ptr<SqliteStore> open(std::shared_ptr<StoreLock> lock = {}) {
        StoreOptions o;
        o.lock = std::move(lock);
        o.busy_timeout_ms = 50;
        return SqliteStore::open(
            path, [this](const std::string& m) { errors.push_back(m); }, o);
    }
    fs::path with(const std::string& suffix) const { return fs::path(path) += suffix; }

    TempDir dir;
    fs::path path = dir / "store.db";
    std::vector<std::string> errors;
};

TEST_F(SqliteStoreTest, ReopenKeepsEveryValue) {
    const auto& keys = awkward_keys();
    {
        auto s = open();
        for (std::size_t i = 0; i < keys.size(); ++i) s->set_int(keys[i], int(i) * 1000 - 3);
        s->set_int("coins", INT_MIN);
        s->set_group(Sets{{"coins", INT_MAX}, {"truck.1", 1}});
    }
    {
        auto s = open();
        // keys[0] is "coins", rewritten above.
        for (std::size_t i = 1; i < keys.size(); ++i)
            EXPECT_EQ(s->get_int(keys[i]), int(i) * 1000 - 3) << i;
        EXPECT_EQ(s->get_int("coins"), INT_MAX);
        EXPECT_EQ(s->get_int("truck.1"), 1);
        s->set_int("truck.1", 0);
    }
    auto s = open();
    EXPECT_TRUE(s->has_key("truck.1"));
    EXPECT_EQ(s->get_int("truck.1"), 0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(SqliteStoreTest, EmptyFileAndMissingFolderStartEmpty) {
    write_file(path, "");  // a crash right after the file was created
    EXPECT_FALSE(open()->has_key("coins"));
    path = dir / "a" / "b" / "store.db";
    open()->set_int("coins", 4);
    EXPECT_EQ(open()->get_int("coins"), 4);
    EXPECT_TRUE(errors.empty());
}

// SQLite takes "" and ":memory:" as databases that vanish on close: no durable store.
TEST_F(SqliteStoreTest, NamesOfTemporaryDatabasesAreNeverTemporary) {
    EXPECT_THROW(SqliteStore::open("", nullptr), StoreError);
    fs::path cwd = fs::current_path();
    fs::current_path(dir.path());
    SqliteStore::open(":memory:", nullptr)->set_int("coins", 3);
    EXPECT_EQ(SqliteStore::open(":memory:", nullptr)->get_int("coins"), 3);
    EXPECT_TRUE(fs::exists(dir / ":memory:"));
    fs::current_path(cwd);
}

// Failures that are not the file's fault: it must stay where it is, untouched.
TEST_F(SqliteStoreTest, OpenFailureNamesPathAndMovesNothing) {
    open()->set_int("coins", 9);
    const std::string good = read_file(path);

    struct Case {
        const char* name;
        std::function<fs::path()> make;  // returns the path to open
    };
    std::unique_ptr<RawDb> holder;
    const Case cases[] = {
        {"parent is a file", [&] { return path / "inner.db"; }},
        {"path is a folder",
         [&] {
             fs::create_directory(dir / "folder.db");
             return dir / "folder.db";
         }},
        {"locked by another program",
         [&] {
             holder = std::make_unique<RawDb>(path);
             holder->exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT");
             return path;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path target = c.make();
        try {
            SqliteStore::open(target, [&](const std::string& m) { errors.push_back(m); });
            ADD_FAILURE() << "opened";
        } catch (const StoreError& e) {
            EXPECT_THAT(e.what(), HasSubstr(target.string()));
        }
        EXPECT_FALSE(fs::exists(fs::path(target) += ".corrupt"));
    }
    holder.reset();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(open()->get_int("coins"), 9);
}

// Whether the first write or a later one fails, the group lands nowhere: not on disk and not in
// the cache, and the store keeps working once the fault is gone.
TEST_F(SqliteStoreTest, FailedWriteChangesNothing) {
    struct Fault {
        const char* name;
        const char* install;
        const char* remove;
    };
    const Fault faults[] = {
        {"write lock held elsewhere", "BEGIN IMMEDIATE", "ROLLBACK"},
        {"second write rejected",
         "CREATE TRIGGER refuse BEFORE INSERT ON ints WHEN NEW.key = 'truck'"
         " BEGIN SELECT RAISE(ABORT, 'refused'); END",
         "DROP TRIGGER refuse"},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        fs::remove(path);
        auto s = open();
        s->set_int("coins", 5);
        RawDb other(path);
        other.exec(f.install);
        try {
            s->set_group(Sets{{"coins", 7}, {"truck", 2}});
            ADD_FAILURE() << "group committed";
        } catch (const StoreError& e) {
            EXPECT_THAT(e.what(), HasSubstr(path.string()));
        }
        EXPECT_THROW(s->set_int("truck", 1), StoreError);
        EXPECT_EQ(s->get_int("coins"), 5);
        EXPECT_FALSE(s->has_key("truck"));
        other.exec(f.remove);
        s->set_int("fuel", 3);
        s.reset();
        s = open();
        EXPECT_EQ(s->get_int("coins"), 5);
        EXPECT_FALSE(s->has_key("truck"));
        EXPECT_EQ(s->get_int("fuel"), 3);
    }
    EXPECT_TRUE(errors.empty());
}

// Where lasting storage is a copy made after each commit (a browser's IndexedDB behind an
// in-memory file system), the copy runs once per write, after the commit; a refused copy
// undoes the write, in memory and in the file.
TEST_F(SqliteStoreTest, PersistRunsOncePerWriteAfterItsCommitAndARefusalUndoesIt) {
    auto s = open();
    s->set_int("coins", 5);
    s->set_int("truck.1", 1);
    RawDb other(path);
    int calls = 0;
    bool refuse = false;
    std::vector<std::optional<int>> seen;  // "coins" in the file whenever the copy ran
    s->set_persist([&] {
        ++calls;
        seen.push_back(other.value("coins"));
        if (refuse) throw StoreError("quota exceeded");
    });
    s->set_int("coins", 6);
    s->set_group(Sets{{"coins", 7}, {"fuel", 2}});
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(seen, (std::vector<std::optional<int>>{6, 7}));

    refuse = true;
    const Sets refused[] = {
        {{"coins", 9}},                                // an existing key
        {{"new", 1}},                                  // a key that was absent
        {{"coins", 10}, {"coins", 11}, {"fresh", 3}},  // a key twice, and an absent one
        {{"truck.1", 0}, {"fuel", 8}, {"truck.1", 4}},
    };
    for (const Sets& sets : refused) {
        SCOPED_TRACE(sets.front().first);
        try {
            s->set_group(sets);
            ADD_FAILURE() << "the write returned";
        } catch (const StoreError& e) {
            EXPECT_THAT(e.what(), HasSubstr("did not reach lasting storage: quota exceeded"));
            EXPECT_THAT(e.what(), Not(HasSubstr("undoing")));
        }
        EXPECT_EQ(s->get_int("coins"), 7);
        EXPECT_EQ(s->get_int("truck.1"), 1);
        EXPECT_EQ(s->get_int("fuel"), 2);
        EXPECT_FALSE(s->has_key("new"));
        EXPECT_FALSE(s->has_key("fresh"));
        EXPECT_EQ(other.value("coins"), 7);
        EXPECT_EQ(other.value("new"), std::nullopt);
        EXPECT_EQ(other.value("fresh"), std::nullopt);
    }
    const std::string_view keep[] = {"fuel"};
    EXPECT_THROW(s->keep_only(keep), StoreError);
    EXPECT_EQ(s->get_int("coins"), 7);
    EXPECT_EQ(other.value("coins"), 7);
    EXPECT_EQ(other.value("truck.1"), 1);
    refuse = false;
    s->set_int("fuel", 3);
    s.reset();
    s = open();
    EXPECT_EQ(s->get_int("coins"), 7);
    EXPECT_EQ(s->get_int("truck.1"), 1);
    EXPECT_EQ(s->get_int("fuel"), 3);
    EXPECT_FALSE(s->has_key("new"));
    EXPECT_FALSE(s->has_key("fresh"));
    EXPECT_TRUE(errors.empty());
}

// A write that returned is on disk, even if the process dies right after.
TEST_F(SqliteStoreTest, ValuesSurviveKillRightAfterWrite) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        char done = 'E';
        try {
            auto s = SqliteStore::open(path, {});
            s->set_int("coins", 42);
            s->set_group(Sets{{"coins", 12}, {"truck.3", 1}});
            done = 'K';
            if (write(fds[1], &done, 1) == 1)
                for (;;) pause();
        } catch (...) {
        }
        if (write(fds[1], &done, 1) != 1) _exit(2);
        _exit(1);
    }
    close(fds[1]);
    char got = 0;
    ssize_t n = read(fds[0], &got, 1);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(fds[0]);
    ASSERT_EQ(n, 1);
    ASSERT_EQ(got, 'K') << "child failed to write";
    ASSERT_TRUE(WIFSIGNALED(status));

    auto s = open();
    EXPECT_EQ(s->get_int("coins"), 12);
    EXPECT_EQ(s->get_int("truck.3"), 1);
    EXPECT_TRUE(errors.empty());
}

// ---- one game per file ------------------------------------------------------------------------

// Starts a child process that opens the store, writes, reports, and waits to be killed.
pid_t hold_in_child(const fs::path& path) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        char done = 'E';
        try {
            auto s = SqliteStore::open(path, {});
            s->set_int("coins", 42);
            done = 'K';
            if (write(fds[1], &done, 1) == 1)
                for (;;) pause();  // holding the store
        } catch (...) {
        }
        if (write(fds[1], &done, 1) != 1) _exit(2);
        _exit(1);
    }
    close(fds[1]);
    char got = 0;
    ssize_t n = child > 0 ? read(fds[0], &got, 1) : 0;
    close(fds[0]);
    if (n != 1 || got != 'K') {
        if (child > 0) kill(child, SIGKILL), waitpid(child, nullptr, 0);
        return -1;
    }
    return child;
}

TEST_F(SqliteStoreTest, OneProcessAtATimeAndAKilledOneLeavesNoStaleLock) {
    pid_t child = hold_in_child(path);
    ASSERT_GT(child, 0) << "the child could not open the store";
    try {
        open();
        ADD_FAILURE() << "a second process opened the store";
    } catch (const StoreBusy& e) {
        EXPECT_THAT(e.what(), HasSubstr("\"" + path.string() + "\""));
        EXPECT_THAT(e.what(), HasSubstr("another game holds it"));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // The kernel dropped the lock with the process; its file stays, and so does the write.
    auto s = open();
    EXPECT_EQ(s->get_int("coins"), 42);
    EXPECT_TRUE(fs::exists(with(".lock")));
    // Within one process too: a second open of the file is refused while the first lives.
    EXPECT_THROW(open(), StoreBusy);
    s.reset();
    EXPECT_NO_THROW(open());
    EXPECT_TRUE(errors.empty());
}

// A relaunch closes the store and opens it again, keeping its lock: no moment for another
// game to take the file.
TEST_F(SqliteStoreTest, AHeldLockOpensTheStoreAgainAndKeepsOthersOut) {
    auto lock = StoreLock::take(path);
    open(lock)->set_int("coins", 3);
    EXPECT_THROW(StoreLock::take(path), StoreBusy);
    EXPECT_EQ(open(lock)->get_int("coins"), 3);
    EXPECT_THROW(open(), StoreBusy);
    auto other = dir / "other.db";
    EXPECT_THROW(SqliteStore::open(other, {}, StoreOptions{nullptr, lock}), std::invalid_argument);
    lock.reset();
    EXPECT_EQ(open()->get_int("coins"), 3);
}

// SQLite's own locks last moments (a checkpoint, a backup reading): a write waits them out.
TEST_F(SqliteStoreTest, AWriteWaitsOutABriefSqliteLock) {
    StoreOptions o;  // the game's own wait
    auto s = SqliteStore::open(path, {}, o);
    RawDb other(path);
    other.exec("BEGIN IMMEDIATE");
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        other.exec("COMMIT");
    });
    EXPECT_NO_THROW(s->set_int("coins", 1));
    release.join();
    EXPECT_EQ(read_disk(path).at("coins"), 1);
}

// Clearing the progress keeps the named keys, on disk as in memory, and nothing else.
TEST_F(SqliteStoreTest, KeepOnlyLeavesTheNamedKeysAcrossAReopen) {
    const auto& keys = awkward_keys();
    {
        auto s = open();
        for (std::size_t i = 0; i < keys.size(); ++i) s->set_int(keys[i], int(i) + 1);
        s->set_int("Policy0", 1);
        // Written by another program: not in this store's memory, gone all the same.
        RawDb(path).exec("INSERT INTO ints VALUES('stray', 5)");
        const std::string_view keep[] = {"Policy0", "", "ключ.грузовик", "absent"};
        s->keep_only(keep);
        EXPECT_EQ(s->get_int("Policy0"), 1);
        EXPECT_FALSE(s->has_key("coins"));
        EXPECT_FALSE(s->has_key("absent"));
    }
    EXPECT_EQ(read_disk(path),
              (StoreValues{{"Policy0", 1}, {"", int(keys.size())}, {"ключ.грузовик", 5}}));
    EXPECT_TRUE(errors.empty());
}

// ---- unreadable files -------------------------------------------------------------------------

std::string random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// Builds a file with raw SQLite, as some other program would.
void make_sqlite(const fs::path& p, const std::string& sql) {
    RawDb db(p);
    db.exec(sql);
}

const fs::path kFiles = fs::path(__FILE__).parent_path() / "files";

// Our own store file with the database header kept and everything after it garbage.
void make_mangled_store(const fs::path& p) {
    SqliteStore::open(p, {})->set_int("coins", 1);
    std::string bytes = read_file(p);
    ASSERT_GT(bytes.size(), 4096u);
    bytes.replace(100, 4000, random_bytes(4000, 7));
    write_file(p, bytes);
}

struct BadFile {
    const char* name;
    std::function<void(const fs::path&)> make;
};

class UnreadableFile : public SqliteStoreTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(UnreadableFile, IsMovedAsideAndReplacedByEmptyStore) {
    GetParam().make(path);
    const std::string original = read_file(path);
    ASSERT_FALSE(original.empty());

    auto s = open();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr(path.string()));
    EXPECT_THAT(errors[0], HasSubstr(with(".corrupt").string()));
    EXPECT_TRUE(read_file(with(".corrupt")) == original) << "moved file differs";
    // The lock stays where it is: it belongs to the name, not to the file set aside.
    EXPECT_TRUE(fs::exists(with(".lock")));
    EXPECT_FALSE(fs::exists(with(".corrupt.lock")));
    EXPECT_FALSE(s->has_key("coins"));
    s->set_int("coins", 8);
    s.reset();
    EXPECT_EQ(open()->get_int("coins"), 8);
    EXPECT_EQ(errors.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    SqliteStore, UnreadableFile,
    ::testing::Values(
        BadFile{"RandomBytes", [](const fs::path& p) { write_file(p, random_bytes(5000, 1)); }},
        BadFile{"Text", [](const fs::path& p) { write_file(p, "coins=12\ntruck=3\n"); }},
        BadFile{"HeaderThenGarbage",
                [](const fs::path& p) {
                    write_file(p, std::string("SQLite format 3", 16) + random_bytes(8192, 2));
                }},
        BadFile{"MangledPages", make_mangled_store},
        BadFile{"OtherTable",
                [](const fs::path& p) { make_sqlite(p, "CREATE TABLE coins(n INTEGER)"); }},
        BadFile{"OtherShapeOfTable",
                [](const fs::path& p) {
                    make_sqlite(p,
                                "CREATE TABLE ints(key TEXT PRIMARY KEY, value INTEGER);"
                                "INSERT INTO ints VALUES('coins', 3)");
                }},
        BadFile{"ExtraTable",
                [](const fs::path& p) {
                    make_sqlite(p, std::string(kSchema) + "; CREATE TABLE more(x)");
                }},
        BadFile{"ValueAboveInt",
                [](const fs::path& p) {
                    make_sqlite(p,
                                std::string(kSchema) +
                                    "; INSERT INTO ints VALUES('coins', 1), ('big', 2147483648)");
                }},
        BadFile{"ValueBelowInt",
                [](const fs::path& p) {
                    make_sqlite(p, std::string(kSchema) +
                                       "; INSERT INTO ints VALUES('coins', -2147483649)");
                }},
        // A store whose header says a newer write format: SQLite opens it read-only and every
        // write would fail (our table made by SQLite with 512-byte pages, byte 18 then set to
        // 3). Also a seed of the store fuzz target.
        BadFile{"NewerWriteFormat",
                [](const fs::path& p) { fs::copy_file(kFiles / "write-version-3.sqlite", p); }},
        BadFile{"ValueNotInteger",
                [](const fs::path& p) {
                    make_sqlite(p,
                                std::string(kSchema) + "; INSERT INTO ints VALUES('coins', 'x')");
                }}),
    [](const auto& info) { return std::string(info.param.name); });

// Bytes 18 and 19 of the header are the write and read format versions: 1 (rollback journal)
// and 2 (WAL) are ours; any other value is a file we cannot promise to write.
TEST_F(SqliteStoreTest, FormatVersionsOtherThanOneOrTwoAreNotOurs) {
    struct Case {
        int write, read;
        bool ours;
    };
    for (Case c : {Case{1, 1, true}, Case{2, 2, true}, Case{1, 2, true}, Case{3, 1, false},
                   Case{2, 3, false}, Case{0, 2, false}, Case{255, 255, false}}) {
        SCOPED_TRACE(testing::Message() << "write " << c.write << " read " << c.read);
        for (auto& e : fs::directory_iterator(dir.path())) fs::remove(e.path());
        errors.clear();
        {
            auto s = open();
            s->set_int("coins", 1);
        }  // closing folds the log into the file
        std::string bytes = read_file(path);
        bytes[18] = static_cast<char>(c.write);
        bytes[19] = static_cast<char>(c.read);
        write_file(path, bytes);
        auto s = open();
        EXPECT_EQ(errors.size(), c.ours ? 0u : 1u);
        EXPECT_EQ(s->get_int("coins"), c.ours ? 1 : 0);
        EXPECT_EQ(fs::exists(with(".corrupt")), !c.ours);
        if (!c.ours) {
            EXPECT_TRUE(read_file(with(".corrupt")) == bytes) << "moved file differs";
        }
        s->set_int("truck", 2);  // the run keeps its writes
        s.reset();
        EXPECT_EQ(read_disk(path).at("truck"), 2);
    }
}

TEST_F(SqliteStoreTest, LaterUnreadableFilesNeverOverwriteEarlierOnes) {
    write_file(path, "first");
    write_file(with("-wal"), "first log");  // must stay with its file, not be replayed or lost
    open();
    write_file(path, "second");
    open();
    write_file(with(".corrupt.2-journal"), "unrelated");  // the whole name set must be free
    write_file(path, "third");
    open();

    EXPECT_EQ(errors.size(), 3u);
    EXPECT_EQ(read_file(with(".corrupt")), "first");
    EXPECT_EQ(read_file(with(".corrupt-wal")), "first log");
    EXPECT_EQ(read_file(with(".corrupt.1")), "second");
    EXPECT_FALSE(fs::exists(with(".corrupt.2")));
    EXPECT_EQ(read_file(with(".corrupt.2-journal")), "unrelated");
    EXPECT_EQ(read_file(with(".corrupt.3")), "third");
}

}  // namespace
}  // namespace slog::test
