// Faults injected below SQLite: every write, sync and open of a set and of a group in turn fails
// with an I/O error or a full disk. A failed write changes nothing that is read back, a group
// lands whole or not at all (also in a fresh connection), and the next write works.
#include <gtest/gtest.h>

#include <utility>

#include "fixture.h"
#include "platform/store/fault_vfs.h"

namespace slog::test {
namespace {

namespace fv = fault_vfs;

class StoreFaults : public ::testing::Test {
  protected:
    void TearDown() override { fv::clear(); }
    std::unique_ptr<SqliteStore> open() {
        StoreOptions o;
        o.vfs = fv::name();
        return SqliteStore::open(
            file_, [this](const std::string& e) { errors_.push_back(e); }, o);
    }
    // What a fresh program would read from the file.
    StoreValues on_disk() {
        fv::clear();
        return read_disk(file_);
    }
    TempDir dir_;
    fs::path file_ = dir_ / "store.db";
    std::vector<std::string> errors_;
};

// How many operations of that kind a call makes, with no fault armed.
template <class F>
int count_ops(fv::Op op, F&& f) {
    fv::clear();
    f();
    return fv::count(op);
}

// Walks N over every operation of that kind that `act` makes: the Nth fails, `failed` checks
// what it left, until an N past the last lets `act` succeed. Returns how many failed.
template <class Act, class Check>
int walk(fv::Op op, fv::Fault fault, Act&& act, Check&& failed) {
    for (int n = 1;; ++n) {
        fv::fail(op, n, fault);
        bool threw = false;
        try {
            act();
        } catch (const StoreError&) {
            threw = true;
        }
        bool fired = fv::fired();
        fv::clear();
        EXPECT_EQ(threw, fired) << "operation " << n;
        if (!fired) return n - 1;
        failed(n);
    }
}

TEST_F(StoreFaults, EveryFailedOperationOfAGroupChangesNothingAndTheNextWriteWorks) {
    using V = StoreValues;
    const std::pair<std::string, int> before[] = {{"a", 1}, {"b", 2}, {"c", 3}};
    const std::pair<std::string, int> group[] = {{"a", 10}, {"b", 20}, {"c", 30}};
    const std::pair<std::string, int> after[] = {{"a", 100}, {"b", 200}, {"c", 300}};
    const V old_v{{"a", 1}, {"b", 2}, {"c", 3}}, group_v{{"a", 10}, {"b", 20}, {"c", 30}};
    for (fv::Op op : {fv::Op::Write, fv::Op::Sync}) {
        for (fv::Fault fault : {fv::Fault::IoError, fv::Fault::DiskFull}) {
            auto s = open();
            s->set_group(before);
            int failures = walk(
                op, fault, [&] { s->set_group(group); },
                [&](int n) {
                    SCOPED_TRACE(testing::Message()
                                 << "op " << int(op) << " fault " << int(fault) << " n " << n);
                    // Read back: the old values, in this store and in a fresh one.
                    EXPECT_EQ(s->get_int("a"), 1);
                    EXPECT_EQ(s->get_int("c"), 3);
                    V disk = on_disk();
                    // A failed sync may leave the committed frames in the log, where a fresh
                    // connection finds them: then the group is there whole, never in part.
                    EXPECT_TRUE(disk == old_v || (op == fv::Op::Sync && disk == group_v));
                    // The fault is gone: the next group lands, and is on disk.
                    s->set_group(after);
                    EXPECT_EQ(s->get_int("c"), 300);
                    EXPECT_EQ(on_disk(), (V{{"a", 100}, {"b", 200}, {"c", 300}}));
                    s->set_group(before);
                });
            EXPECT_GT(failures, 0);
            EXPECT_EQ(on_disk(), group_v);  // the last try went through
        }
    }
    EXPECT_TRUE(errors_.empty());
}

TEST_F(StoreFaults, AFailedSetKeepsTheOldValue) {
    auto s = open();
    s->set_int("a", 5);
    int failures = walk(
        fv::Op::Write, fv::Fault::DiskFull, [&] { s->set_int("a", 6); },
        [&](int) {
            EXPECT_EQ(s->get_int("a"), 5);
            EXPECT_EQ(on_disk(), (StoreValues{{"a", 5}}));
            s->set_int("a", 7);
            EXPECT_EQ(on_disk(), (StoreValues{{"a", 7}}));
            s->set_int("a", 5);
        });
    EXPECT_GT(failures, 0);
    EXPECT_EQ(s->get_int("a"), 6);
}

TEST_F(StoreFaults, AFailedClearingKeepsEveryKey) {
    const std::pair<std::string, int> all[] = {{"a", 1}, {"b", 2}, {"c", 3}};
    const std::string_view keep[] = {"b"};
    for (fv::Op op : {fv::Op::Write, fv::Op::Sync}) {
        auto s = open();
        s->set_group(all);
        int failures = walk(
            op, fv::Fault::DiskFull, [&] { s->keep_only(keep); },
            [&](int n) {
                SCOPED_TRACE(testing::Message() << "op " << int(op) << " n " << n);
                EXPECT_TRUE(s->has_key("a"));
                EXPECT_EQ(s->get_int("c"), 3);
                StoreValues disk = on_disk();
                // As with a group: a failed sync may leave the whole change in the log.
                EXPECT_TRUE(disk == (StoreValues{{"a", 1}, {"b", 2}, {"c", 3}}) ||
                            (op == fv::Op::Sync && disk == StoreValues{{"b", 2}}));
                s->set_group(all);
            });
        EXPECT_GT(failures, 0);
        EXPECT_FALSE(s->has_key("a"));
        EXPECT_EQ(on_disk(), (StoreValues{{"b", 2}}));
    }
}

TEST_F(StoreFaults, AnOpenThatFailsRefusesWithoutMovingOrChangingTheFile) {
    {
        auto s = open();
        s->set_int("a", 1);
    }
    std::string bytes = read_file(file_);
    int total = count_ops(fv::Op::Open, [&] { open(); });
    ASSERT_GT(total, 0);
    for (int n = 1; n <= total; ++n) {
        SCOPED_TRACE(n);
        fv::fail(fv::Op::Open, n);
        std::unique_ptr<SqliteStore> s;
        try {
            s = open();
        } catch (const StoreError& e) {
            EXPECT_NE(std::string(e.what()).find(file_.string()), std::string::npos) << e.what();
        }
        // Either the open failed, or the failing file was one it could do without; the value
        // is there in both cases and nothing was set aside as unreadable.
        if (s) {
            EXPECT_EQ(s->get_int("a"), 1);
        }
        s.reset();
        EXPECT_FALSE(fs::exists(file_.string() + ".corrupt"));
        EXPECT_EQ(on_disk(), (StoreValues{{"a", 1}}));
    }
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(read_file(file_).size(), bytes.size());
}

}  // namespace
}  // namespace slog::test
