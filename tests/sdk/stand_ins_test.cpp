// The SDK stand-ins on their own: answers come from another thread at their game time, are
// queued for the main thread and run there in arrival order. Built under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "platform/ads/stand_ins.h"
#include "platform/engine/main_queue.h"

namespace slog::ads {
namespace {

// The game's side: a clock, the main-thread queue and a trace.
struct Host : StandInHost {
    MainQueue queue;
    int64_t now = 0;
    std::vector<std::string> lines;
    std::vector<bool> pauses;
    std::thread::id main = std::this_thread::get_id();
    void post(std::function<void()> f) override { queue.post(std::move(f)); }
    int64_t now_us() const override { return now; }
    void trace(std::string_view e, std::string_view a) override {
        EXPECT_EQ(std::this_thread::get_id(), main);
        lines.push_back(std::string(e) + (a.empty() ? "" : " " + std::string(a)));
    }
    void app_pause(bool p) override { pauses.push_back(p); }
};

// One frame of the game: the clock moves on, due answers are let through, the queue drains.
template <class... Sdk>
void frame(Host& h, int64_t dt_us, Sdk&... sdk) {
    h.now += dt_us;
    (sdk.release(h.now), ...);
    h.queue.drain([](std::function<void()>& f) { f(); });
}

TEST(SdkStandIn, AnswersArriveAtTheirGameTimeFromAnotherThread) {
    Host h;
    AdsSdkStandIn sdk(h, "org.example.ads.SlogAdsKit");
    sdk.world().fill["unit-b"] = {false, 200000};
    std::vector<std::string> got;
    std::thread::id answered;
    sdk.load_interstitial("unit-a", {}, [&](std::shared_ptr<InterstitialAd> ad, auto err) {
        answered = std::this_thread::get_id();
        h.post([&, ok = ad && !err] { got.push_back(ok ? "a ok" : "a failed"); });
    });
    sdk.load_interstitial("unit-b", {}, [&](std::shared_ptr<InterstitialAd> ad, auto err) {
        h.post([&, msg = err ? err->message : ""] { got.push_back("b " + msg); });
    });
    frame(h, 199999, sdk);
    EXPECT_TRUE(got.empty());
    frame(h, 1, sdk);
    EXPECT_EQ(got, std::vector<std::string>{"b No fill"});
    EXPECT_EQ(sdk.next_due(), 500000);
    frame(h, 300000, sdk);
    EXPECT_EQ(got, (std::vector<std::string>{"b No fill", "a ok"}));
    EXPECT_NE(answered, h.main);
    EXPECT_EQ(h.lines,
              (std::vector<std::string>{
                  "sdk load interstitial unit-a", "sdk load interstitial unit-b",
                  "sdk failed interstitial unit-b No fill", "sdk loaded interstitial unit-a"}));
}

TEST(SdkStandIn, FullScreenAdsSendTheGameToTheBackgroundWhileOnScreen) {
    Host h;
    AdsSdkStandIn sdk(h, "x");
    std::shared_ptr<RewardedAd> ad;
    sdk.load_rewarded("r", {},
                      [&](std::shared_ptr<RewardedAd> a, auto) { h.post([&, a] { ad = a; }); });
    frame(h, 500000, sdk);
    ASSERT_TRUE(ad && ad->can_show());
    std::vector<std::string> events;
    ad->events.opened.set([&] { h.post([&] { events.push_back("opened"); }); });
    ad->events.closed.set([&] { h.post([&] { events.push_back("closed"); }); });
    EXPECT_FALSE(sdk.close());  // nothing on screen yet
    ad->show([&] { h.post([&] { events.push_back("reward"); }); });
    EXPECT_FALSE(ad->can_show());
    frame(h, 16667, sdk);
    EXPECT_EQ(h.pauses, std::vector<bool>{true});
    EXPECT_EQ(sdk.on_screen()->kind, "rewarded");
    EXPECT_TRUE(sdk.reward());
    EXPECT_TRUE(sdk.close());
    frame(h, 0, sdk);
    EXPECT_EQ(events, (std::vector<std::string>{"opened", "reward", "closed"}));
    EXPECT_EQ(h.pauses, (std::vector<bool>{true, false}));
    EXPECT_FALSE(sdk.on_screen());
}

TEST(SdkStandIn, DestroyedBannerSendsNothingMore) {
    Host h;
    AdsSdkStandIn sdk(h, "x");
    auto view = sdk.create_banner("b", AdSize::Banner(), AdPosition::TopLeft);
    int loaded = 0;
    view->loaded.set([&] { h.post([&] { ++loaded; }); });
    view->load({});
    view->destroy();
    frame(h, 600000, sdk);
    EXPECT_EQ(loaded, 0);
    EXPECT_TRUE(sdk.visible_banners().empty());
    EXPECT_EQ(h.lines.back(), "sdk banner destroy b");
}

TEST(SdkStandIn, ConsentFormShowAcceptAndFailures) {
    Host h;
    ConsentSdkStandIn sdk(h);
    sdk.world().form_available = true;
    sdk.world().status = ConsentStatus::Required;
    std::vector<std::string> got;
    std::shared_ptr<ConsentForm> form;
    sdk.world().fail_update = true;
    sdk.update({}, [&](auto e) {
        h.post([&, bad = e != nullptr] { got.push_back(bad ? "update failed" : "updated"); });
    });
    sdk.update({}, [&](auto e) {
        h.post([&, bad = e != nullptr] { got.push_back(bad ? "update failed" : "updated"); });
    });
    sdk.load_form([&](auto f, auto) { h.post([&, f] { form = f; }); });
    frame(h, 500000, sdk);
    EXPECT_EQ(got, (std::vector<std::string>{"update failed", "updated"}));
    ASSERT_TRUE(form);
    form->show([&](auto e) {
        h.post([&, bad = e != nullptr] { got.push_back(bad ? "bad" : "closed"); });
    });
    EXPECT_TRUE(sdk.form_on_screen());
    EXPECT_TRUE(sdk.accept());
    frame(h, 0, sdk);
    EXPECT_EQ(got.back(), "closed");
    EXPECT_EQ(sdk.status(), ConsentStatus::Obtained);
    EXPECT_FALSE(sdk.close());
}

// Both runners give the same answers at the same releases, in the same order: ties in
// scheduling order, an answer scheduling another one due at once (it runs in that release) or
// later, an answer that throws (lost; the rest go on); a MainLoop answer runs on the main
// thread, a Thread one on its own. Answers still pending when the runner goes are dropped.
TEST(SdkStandIn, BothRunnersAnswerAlike) {
    using Runner = AnswerThread::Runner;
    auto play = [](Runner runner) {
        std::vector<std::string> got;  // written by whichever thread runs the answers
        std::vector<bool> on_main;
        std::thread::id main = std::this_thread::get_id();
        std::weak_ptr<int> watch;
        {
            AnswerThread answers(runner);
            auto note = [&](std::string s) {
                got.push_back(std::move(s));
                on_main.push_back(std::this_thread::get_id() == main);
            };
            answers.schedule(300, [&] { note("c"); });
            answers.schedule(100, [&] { note("a1"); });
            answers.schedule(100, [&] { note("a2"); });
            answers.schedule(200, [&] {
                note("b");
                answers.schedule(200, [&] { note("b now"); });
                answers.schedule(250, [&] { note("b later"); });
            });
            answers.schedule(200, [] { throw std::runtime_error("SDK callback failed"); });
            answers.schedule(200, [&] { note("b after throw"); });
            auto alive = std::make_shared<int>(1);
            answers.schedule(900, [&, alive] { note("never"); });
            watch = alive;
            alive.reset();
            for (int64_t now : {99, 100, 200, 260, 300}) {
                answers.release(now);
                got.push_back("| " + std::to_string(now));
            }
            EXPECT_EQ(answers.next_due(), 900);
            EXPECT_EQ(answers.pending(), 1u);
            EXPECT_FALSE(watch.expired());
        }
        return std::tuple(got, on_main, watch.expired());
    };
    auto [threaded, threaded_main, threaded_dropped] = play(Runner::Thread);
    auto [looped, looped_main, looped_dropped] = play(Runner::MainLoop);
    const std::vector<std::string> expected{
        "| 99",  "a1",    "a2",      "| 100", "b", "b after throw",
        "b now", "| 200", "b later", "| 260", "c", "| 300"};
    EXPECT_EQ(threaded, expected);
    EXPECT_EQ(looped, expected);
    EXPECT_EQ(threaded_main, std::vector<bool>(threaded_main.size(), false));
    EXPECT_EQ(looped_main, std::vector<bool>(looped_main.size(), true));
    EXPECT_TRUE(threaded_dropped);
    EXPECT_TRUE(looped_dropped);
}

// Many thousands of callbacks from several SDK threads while the main thread runs frames:
// every one arrives once, each thread's in its own order, and (under ThreadSanitizer) with no
// data race between the threads and the queue.
TEST(SdkStandIn, StressManyThreadsThroughTheMainQueue) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 25000;
    Host h;
    std::vector<std::unique_ptr<AnswerThread>> sdks;
    for (int t = 0; t < kThreads; ++t) sdks.push_back(std::make_unique<AnswerThread>());
    std::vector<int> next(kThreads, 0);
    std::atomic<int> out_of_order{0};
    int ran = 0;
    for (int i = 0; i < kPerThread; ++i)
        for (int t = 0; t < kThreads; ++t)
            sdks[t]->schedule(i * 10, [&h, &next, &out_of_order, &ran, t, i] {
                h.post([&next, &out_of_order, &ran, t, i] {
                    if (next[t]++ != i) ++out_of_order;
                    ++ran;
                });
            });
    // Meanwhile other threads post straight into the queue, as SDK event threads would.
    std::atomic<int> direct{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < 2; ++t)
        posters.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) h.post([&direct] { ++direct; });
        });
    while (ran < kThreads * kPerThread) {
        h.now += 1000;
        for (auto& s : sdks) s->release(h.now);
        h.queue.drain([](std::function<void()>& f) { f(); });
    }
    for (auto& p : posters) p.join();
    h.queue.drain([](std::function<void()>& f) { f(); });
    EXPECT_EQ(ran, kThreads * kPerThread);
    EXPECT_EQ(out_of_order.load(), 0);
    EXPECT_EQ(direct.load(), 10000);
    for (auto& s : sdks) EXPECT_EQ(s->pending(), 0u);
}

}  // namespace
}  // namespace slog::ads
