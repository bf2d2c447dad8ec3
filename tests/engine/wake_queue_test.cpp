#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <queue>
#include <random>
#include <vector>

#include "platform/engine/wake_queue.h"

namespace slog {
namespace {

// Against a plain heap: the lanes only pay off when they hand out exactly what it would, also
// when waits of many lengths (more than there are lanes), zero waits and waits into the past of
// a lane's last wake mix with the repeating ones.
TEST(WakeQueue, LeavesInTheOrderOfOneHeap) {
    struct Mix {
        const char* name;
        std::vector<int64_t> lengths;  // empty: any length up to 2 s
    };
    const Mix mixes[] = {
        {"one length", {500000}},
        {"three lengths", {500000, 100000, 0}},
        {"more lengths than lanes", {1, 7, 100, 250000, 500000, 900000, 2000000}},
        {"any length", {}},
    };
    for (const Mix& mix : mixes) {
        std::mt19937 rng(7);
        WakeQueue q;
        std::priority_queue<Wake, std::vector<Wake>, std::greater<>> ref;
        int64_t now = 0;
        uint64_t order = 0;
        for (int round = 0; round < 4000; ++round) {
            int pushes = static_cast<int>(rng() % 4);
            for (int i = 0; i < pushes; ++i) {
                int64_t len = mix.lengths.empty() ? static_cast<int64_t>(rng() % 2000000)
                                                  : mix.lengths[rng() % mix.lengths.size()];
                Wake w{now + len, order++, order, (rng() & 1) != 0};
                q.push(w);
                ref.push(w);
            }
            now += 16667;
            while (!ref.empty() && ref.top().due <= now) {
                ASSERT_FALSE(q.empty()) << mix.name;
                EXPECT_EQ(q.top().order, ref.top().order) << mix.name << " round " << round;
                q.pop();
                ref.pop();
            }
            ASSERT_EQ(q.size(), ref.size()) << mix.name;
            if (!ref.empty()) {
                EXPECT_EQ(q.top().order, ref.top().order) << mix.name;
            }
        }
        while (!ref.empty()) {
            ASSERT_EQ(q.top().order, ref.top().order) << mix.name;
            q.pop();
            ref.pop();
        }
        EXPECT_TRUE(q.empty()) << mix.name;
    }
}

// The short way must give the library's rounding for every length, at the halves, just under
// them, past the range it handles itself, and for lengths that are no number at all.
TEST(WakeQueue, WaitLengthsRoundAsTheLibrary) {
    const double cases[] = {0,
                            0.5,
                            0.0000005,
                            0.0000015,
                            0.0000025,
                            std::nextafter(0.0000005, 0.0),
                            std::nextafter(0.5e-6, 1.0),
                            1.0 / 60,
                            0.1,
                            0.3,
                            1e9,
                            4503599627.3704955,  // just under 2^52 us
                            4503599627.370497,   // 2^52 us on
                            1e12,
                            -0.0000004,
                            -1,
                            -0.0,
                            std::numeric_limits<double>::denorm_min()};
    for (double s : cases) EXPECT_EQ(wait_us(s), std::max<int64_t>(0, std::llround(s * 1e6))) << s;
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> any(0, 100);
    for (int i = 0; i < 100000; ++i) {
        const double s = any(rng);
        ASSERT_EQ(wait_us(s), std::llround(s * 1e6)) << s;
    }
}

}  // namespace
}  // namespace slog
