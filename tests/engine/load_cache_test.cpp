// The runner's load cache: a file read once serves later loads until it changes on disk, and
// runtimes sharing it each build their own objects from the one document.
#include "platform/engine/load_cache.h"

#include <chrono>
#include <thread>

#include "fixture.h"
#include "platform/engine/errors.h"
#include "platform/engine/scene_file.h"

namespace slog::test {
namespace {

const char* kCachedScene = R"({"name": "A", "objects": [
  {"name": "P", "position": [1, 2, 3], "components": [{"type": "Probe"}]}]})";

std::string cached_name(const std::shared_ptr<const Value>& doc) {
    return std::string(doc->find("name")->as_string());
}

// A reload reads nothing; a file changed in size or only in its modification time is read anew;
// a file that cannot be read says so each time and is read once it is there.
TEST(LoadCache, AFileIsReadAgainOnlyOnceItChanged) {
    SceneDir dir(Files{{"A", kCachedScene}});
    auto file = dir.dir / "A.json";
    LoadCache cache;
    auto first = cache.document(file);
    EXPECT_EQ(cache.document(file), first);
    EXPECT_EQ(cache.reads(), 1u);

    std::ofstream(file) << R"({"name": "Bigger", "objects": []})";
    EXPECT_EQ(cached_name(cache.document(file)), "Bigger");
    EXPECT_EQ(cache.reads(), 2u);
    EXPECT_EQ(cached_name(first), "A");  // a holder keeps what it was given

    // The same size, written within one tick of the clock: only the time tells them apart.
    auto when = std::filesystem::last_write_time(file);
    std::ofstream(file) << R"({"name": "Larger", "objects": []})";
    std::filesystem::last_write_time(file, when + std::chrono::seconds(1));
    EXPECT_EQ(cached_name(cache.document(file)), "Larger");
    EXPECT_EQ(cache.reads(), 3u);

    auto missing = dir.dir / "B.json";
    EXPECT_THROW(cache.document(missing), SceneError);
    std::ofstream(missing) << "{\"name\": \"B\", \"objects\": [";
    EXPECT_THROW(cache.document(missing), SceneError);  // malformed: nothing kept
    std::ofstream(missing) << kCachedScene;
    EXPECT_EQ(cached_name(cache.document(missing)), "A");
}

// Two runtimes on one cache: one read, and each its own objects, changed on its own.
TEST(LoadCache, RuntimesSharingItBuildTheirOwnScenes) {
    SceneDir dir(Files{{"A", kCachedScene}});
    LoadCache cache;
    World a(dir.dir, &cache), b(dir.dir, &cache);
    for (World* w : {&a, &b}) {
        w->rt->load_scene("A");
        w->frames(1);
    }
    EXPECT_EQ(cache.reads(), 1u);
    Object* pa = a.rt->find("P");
    Object* pb = b.rt->find("P");
    ASSERT_TRUE(pa && pb);
    EXPECT_NE(pa, pb);
    pa->set_local_position({9, 9, 9});
    b.rt->load_scene("A");
    b.frames(1);
    EXPECT_EQ(b.rt->find("P")->position(), (Vec3{1, 2, 3}));
    EXPECT_EQ(cache.reads(), 1u);
    // Without a cache each load reads afresh, as before.
    World c(dir.dir);
    c.rt->load_scene("A");
    c.frames(1);
    EXPECT_EQ(cache.reads(), 1u);
    EXPECT_EQ(c.rt->find("P")->position(), (Vec3{1, 2, 3}));
}

// Runtimes on their own threads load through one cache at once.
TEST(LoadCache, ThreadsShareItSafely) {
    SceneDir dir(Files{{"A", kCachedScene}});
    LoadCache cache;
    std::vector<std::thread> threads;
    std::vector<int> found(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                World w(dir.dir, &cache);
                w.rt->load_scene("A");
                w.frames(1);
                if (w.rt->find("P")) ++found[t];
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(found, (std::vector<int>(4, 20)));
    EXPECT_LE(cache.reads(), 4u);  // only loads that started before the first read ended read
}

}  // namespace
}  // namespace slog::test
