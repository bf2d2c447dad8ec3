// What every Store promises, run against each implementation.

#include <gtest/gtest.h>

#include <climits>

#include "fixture.h"

namespace slog::test {
namespace {

using Sets = std::vector<std::pair<std::string, int>>;

// Makers share one shape, a make() that returns a fresh Store, so the fixture can build any
// implementation the same way.
struct MemoryMaker {
    std::unique_ptr<Store> make() { return std::make_unique<MemoryStore>(); }
};

struct SqliteMaker {
    TempDir dir;
    std::unique_ptr<Store> make() {
        // The callback turns each message the store reports into a test failure, even when the
        // checked values come out right.
        return SqliteStore::open(dir / "store.db",
                                 [](const std::string& m) { ADD_FAILURE() << m; });
    }
};

template <class Maker>
class StoreContract : public ::testing::Test {
  protected:
    // Must stay declared before store: members are built in order and destroyed in reverse, so the
    // store is gone before the maker's TempDir.
    Maker maker;
    std::unique_ptr<Store> store = maker.make();
};

struct MakerNames {
    template <class T>
    static std::string GetName(int) {
        // Any type other than MemoryMaker is named Sqlite, so a third maker needs its own case
        // here.
        return std::is_same_v<T, MemoryMaker> ? "Memory" : "Sqlite";
    }
};

using Makers = ::testing::Types<MemoryMaker, SqliteMaker>;
TYPED_TEST_SUITE(StoreContract, Makers, MakerNames);

TYPED_TEST(StoreContract, AbsentKeysReadZero) {
    Store& s = *this->store;
    EXPECT_EQ(s.get_int("coins"), 0);
    EXPECT_FALSE(s.has_key("coins"));
    s.set_int("coins", 5);
    // Neighbours of a present key are still absent.
    for (std::string_view near : {"coin", "coins ", "Coins", ""}) {
        EXPECT_EQ(s.get_int(near), 0) << near;
        EXPECT_FALSE(s.has_key(near)) << near;
    }
}

TYPED_TEST(StoreContract, SetOverwritesAndZeroIsPresent) {
    Store& s = *this->store;
    // The 0 follows a 7, so it must overwrite and still count as present; get_int alone cannot
    // tell it from an absent key.
    for (int v : {7, 0, -1, INT_MAX, INT_MIN, 3}) {
        s.set_int("k", v);
        EXPECT_EQ(s.get_int("k"), v);
        EXPECT_TRUE(s.has_key("k")) << v;
    }
}

TYPED_TEST(StoreContract, KeysAreExactBytes) {
    Store& s = *this->store;
    const auto& keys = awkward_keys();
    // Values start at 1 because 0 is what an absent key reads. All keys are written before any is
    // read, so two keys treated as one would show the later value.
    for (std::size_t i = 0; i < keys.size(); ++i) s.set_int(keys[i], static_cast<int>(i) + 1);
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(s.get_int(keys[i]), int(i) + 1) << i;
    EXPECT_FALSE(s.has_key("nul"));     // not cut at the NUL
    s.set_int(std::string_view{}, 99);  // a null view is the empty key
    EXPECT_EQ(s.get_int(""), 99);
}

TYPED_TEST(StoreContract, GroupLandsWholeAndLastDuplicateWins) {
    Store& s = *this->store;
    s.set_int("coins", 100);
    // The entries apply in order: coins goes from 100 to 60 to 40, and 40 stays.
    const Sets buy = {{"coins", 60}, {"truck.2", 1}, {"coins", 40}};
    s.set_group(buy);
    EXPECT_EQ(s.get_int("coins"), 40);
    EXPECT_EQ(s.get_int("truck.2"), 1);
    s.set_group({});
    EXPECT_EQ(s.get_int("coins"), 40);
}

TYPED_TEST(StoreContract, KeepOnlyKeepsExactlyTheNamedKeys) {
    Store& s = *this->store;
    s.set_group(Sets{{"Policy0", 1}, {"Sound", 0}, {"coins", 9}, {"Policy", 4}, {"", 2}});
    // MyControl was never set; naming it here must not create it.
    const std::string_view keep[] = {"Policy0", "Sound", "MyControl"};
    s.keep_only(keep);
    EXPECT_EQ(s.get_int("Policy0"), 1);
    EXPECT_TRUE(s.has_key("Sound"));  // a 0 is kept as a 0, not dropped
    for (std::string_view gone : {"coins", "Policy", "", "MyControl"})
        EXPECT_FALSE(s.has_key(gone)) << gone;
    // An empty list keeps nothing, so the store is emptied.
    s.keep_only({});
    EXPECT_FALSE(s.has_key("Policy0"));
}

}  // namespace
}  // namespace slog::test
