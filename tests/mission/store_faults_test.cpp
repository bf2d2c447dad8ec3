// The completion on a real store file whose writes fail: each write and sync of its group in
// turn. A failed reward is not paid, is logged once, nothing retries it on its own, and the
// next start of the completion in the same run pays it.
#include <unistd.h>

#include "fixture.h"
#include "platform/store/fault_vfs.h"
#include "store/read_disk.h"

namespace slog::test {
namespace {

namespace fv = fault_vfs;

struct FileGame {
    std::filesystem::path file;
    std::unique_ptr<SqliteStore> store;
    Trace trace;
    std::unique_ptr<Runtime> rt;

    explicit FileGame(std::filesystem::path f) : file(std::move(f)) {
        StoreOptions o;
        o.vfs = fv::name();
        store = SqliteStore::open(file, nullptr, o);
        Runtime::Config cfg;
        cfg.classes = &game_classes();
        cfg.store = store.get();
        cfg.scenes_dir = scenes_dir();
        cfg.trace = &trace;
        rt = std::make_unique<Runtime>(cfg);
    }
    GamePlay1& gp() { return *dynamic_cast<GamePlay1*>(rt->find_component("GamePlay1")); }
    int errors() const { return trace.count(" error "); }
};

// The values a fresh program would read from the file.
std::pair<int, int> on_disk(const std::filesystem::path& file) {
    StoreValues v = read_disk(file);
    return {v["TotalCash"], v["Level5"]};
}

TEST(CompletionStoreFaults, AFailedRewardIsNotPaidAndTheNextFinishPaysIt) {
    auto dir = std::filesystem::temp_directory_path() /
               ("slog-completion-faults-" + std::to_string(::getpid()));
    struct Kind {
        fv::Op op;
        fv::Fault fault;
    };
    for (Kind k :
         {Kind{fv::Op::Write, fv::Fault::IoError}, Kind{fv::Op::Write, fv::Fault::DiskFull},
          Kind{fv::Op::Sync, fv::Fault::IoError}}) {
        int failures = 0;
        for (int n = 1;; ++n) {
            SCOPED_TRACE(testing::Message() << "op " << int(k.op) << " n " << n);
            std::filesystem::remove_all(dir);
            std::filesystem::create_directories(dir);
            FileGame g(dir / "store.db");
            g.store->set_int("TotalCash", 250);
            carried(*g.rt).mission_level = 5;
            g.rt->load_scene("SampleScene");
            g.rt->step(16667);
            ASSERT_TRUE(g.gp().start_sequence("Complete_Level"));
            g.rt->run_for(2.9);
            int errors = g.errors();
            fv::fail(k.op, n, k.fault);
            g.rt->run_for(0.2);  // the reward's write at 3 s
            bool fired = fv::fired();
            fv::clear();
            if (!fired) {
                EXPECT_EQ(g.store->get_int("TotalCash"), 1750);
                EXPECT_EQ(on_disk(g.file), std::make_pair(1750, 1));
                break;
            }
            ++failures;
            // Not paid: the old balance, no flag, one error line, nothing traced as stored.
            EXPECT_EQ(g.store->get_int("TotalCash"), 250);
            EXPECT_FALSE(g.store->has_key("Level5"));
            EXPECT_EQ(g.errors(), errors + 1);
            EXPECT_EQ(g.trace.count("store TotalCash"), 0);
            EXPECT_EQ(g.trace.grep(" error ").back().find("error store write failed"), 0u);
            // The panel shows as ever: failures are never shown to the player.
            EXPECT_TRUE(g.gp().Game_Panels[0].active());
            // Nothing retries on its own...
            g.rt->run_for(8);
            EXPECT_EQ(g.trace.count("store TotalCash"), 0);
            // ...and the next finish of this run pays, once.
            ASSERT_TRUE(g.gp().start_sequence("Complete_Level"));
            g.rt->run_for(4);
            EXPECT_EQ(g.store->get_int("TotalCash"), 1750);
            EXPECT_EQ(g.store->get_int("Level5"), 1);
            EXPECT_EQ(g.trace.count("store TotalCash 1750"), 1);
            EXPECT_EQ(on_disk(g.file), std::make_pair(1750, 1));
            g.gp().start_sequence("Complete_Level");
            g.rt->run_for(4);
            EXPECT_EQ(g.store->get_int("TotalCash"), 1750);
        }
        EXPECT_GT(failures, 0);
    }
    std::filesystem::remove_all(dir);
}

// The parking win and a purchase the same way: every failing write and sync of their group.
TEST(StoreFaults, AParkingWinAndAPurchaseLandWholeOrNotAtAll) {
    auto dir = std::filesystem::temp_directory_path() /
               ("slog-front-faults-" + std::to_string(::getpid()));
    struct Case {
        const char* name;
        const char* scene;
        const char* component;
        const char* op;
        int cash;                       // before
        std::pair<int, int> old, paid;  // TotalCash and the flag, before and once paid
        const char* flag;
    } cases[] = {
        {"parking win",
         "ParkingMode",
         "ParkingMode",
         "Complete1",
         100,
         {100, 0},
         {1600, 1},
         "Level03"},
        {"purchase", "Garage", "Garaage", "Buy", 5000, {5000, 0}, {3500, 1}, "Vehicle1"},
    };
    for (const Case& c : cases) {
        for (fv::Op op : {fv::Op::Write, fv::Op::Sync}) {
            int failures = 0;
            for (int n = 1;; ++n) {
                SCOPED_TRACE(testing::Message() << c.name << " op " << int(op) << " n " << n);
                std::filesystem::remove_all(dir);
                std::filesystem::create_directories(dir);
                FileGame g(dir / "store.db");
                g.store->set_int("TotalCash", c.cash);
                carried(*g.rt).parking_level = 3;
                g.rt->load_scene(c.scene);
                g.rt->step(16667);
                Component* comp = g.rt->find_component(c.component);
                ASSERT_NE(comp, nullptr);
                if (std::string(c.op) == "Buy") carried(*g.rt).vehicle = 1;
                auto values = [&] {
                    return std::make_pair(g.store->get_int("TotalCash"), g.store->get_int(c.flag));
                };
                auto disk = [&] {
                    StoreValues v = read_disk(g.file);
                    return std::make_pair(v["TotalCash"], v[c.flag]);
                };
                int errors = g.errors();
                fv::fail(op, n, fv::Fault::DiskFull);
                call_by_name(*comp, c.op);
                bool fired = fv::fired();
                fv::clear();
                if (!fired) {
                    EXPECT_EQ(values(), c.paid);
                    EXPECT_EQ(disk(), c.paid);
                    break;
                }
                ++failures;
                EXPECT_EQ(values(), c.old);
                EXPECT_EQ(g.errors(), errors + 1);
                EXPECT_EQ(g.trace.count("store TotalCash"), 0);
                // Once the disk has room again the same operation pays, once.
                call_by_name(*comp, c.op);
                EXPECT_EQ(values(), c.paid);
                EXPECT_EQ(disk(), c.paid);
                call_by_name(*comp, c.op);
                EXPECT_EQ(values(), c.paid);
            }
            EXPECT_GT(failures, 0);
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace slog::test
