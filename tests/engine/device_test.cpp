/*
 * Checks what the runtime's device and preference calls hand on to the host and the store, and
 * what they leave in the trace. Each test builds a Runtime through config() over local fakes: a
 * host that records what reaches it, or a store that throws on every write. The fakes are declared
 * before the Runtime, which is given their addresses and so has to be destroyed first.
 */
#include "fixture.h"

namespace slog::test {
namespace {

struct Links : Host {
    std::vector<std::string> opened;
    void open_link(const std::string& url) override { opened.push_back(url); }
};

TEST(Device, OpensOnlyWebAndStoreLinks) {
    struct {
        const char* url;
        bool opened;
    } cases[] = {
        {"https://example.org/privacy", true},
        {"HTTP://example.org/", true},
        {"market://details?id=org.example.slogmire", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://example.org/a b", false},  // no spaces or control characters
        {"https://example.org/\n", false},
        {"example.org", false},
    };
    // A new store, trace and host for each case keep the counts at 0 or 1, so a line left by one
    // link cannot satisfy the check of the next.
    for (auto& c : cases) {
        MemoryStore store;
        Lines trace;
        Links host;
        Runtime rt(config(store, trace, &host));
        EXPECT_EQ(rt.device().open_link(c.url), c.opened) << c.url;
        EXPECT_EQ(host.opened.size(), c.opened ? 1u : 0u) << c.url;
        EXPECT_EQ(trace.has("0.000 link "), c.opened) << c.url;
        EXPECT_EQ(trace.has("error refused to open link"), !c.opened) << c.url;
    }
}

// A store whose writes fail, as a full disk would.
struct FailingStore : Store {
    // Reads answer as an empty store would, so the 1500 of the failed write cannot come back from
    // here.
    int get_int(std::string_view) const override { return 0; }
    bool has_key(std::string_view) const override { return false; }
    void set_int(std::string_view, int) override { throw StoreError("disk full"); }
    void set_group(std::span<const std::pair<std::string, int>>) override {
        throw StoreError("disk full");
    }
    void keep_only(std::span<const std::string_view>) override { throw StoreError("disk full"); }
};

TEST(Prefs, AFailedWriteIsLoggedAndNeverTracedAsStored) {
    FailingStore store;
    Lines trace;
    Runtime rt(config(store, trace));
    EXPECT_FALSE(rt.prefs().set_int("TotalCash", 1500));
    std::pair<std::string, int> group[] = {{"TotalCash", 1500}, {"Level0", 1}};
    EXPECT_FALSE(rt.prefs().set_group(group));
    const std::string_view keep[] = {"Policy0"};
    EXPECT_FALSE(rt.prefs().keep_only(keep));
    EXPECT_FALSE(trace.has("0.000 store"));
    // One error for each failed call, not for each value: the group of two pairs adds a single
    // line.
    EXPECT_EQ(trace.grep("error").size(), 3u);
    EXPECT_EQ(rt.prefs().get_int("TotalCash"), 0);
}

TEST(Device, QuitAndFrameRateReachTheHost) {
    struct Recorder : Host {
        // Starts at -1 so that the 0 passed below can be told from no call at all.
        int fps = -1;
        bool quit_called = false;
        void target_frame_rate(int f) override { fps = f; }
        void quit() override { quit_called = true; }
    } host;
    MemoryStore store;
    Lines trace;
    Runtime rt(config(store, trace, &host));
    rt.device().set_target_frame_rate(0);
    rt.device().quit();
    EXPECT_EQ(host.fps, 0);
    EXPECT_TRUE(host.quit_called);
    EXPECT_TRUE(rt.device().quit_requested());
    EXPECT_TRUE(trace.has("quit"));
}

}  // namespace
}  // namespace slog::test
