#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/engine/pool.h"

namespace slog {
namespace {

// Well past the point where a pool switches from heap slabs to large regions, in two sizes at
// once: every piece keeps its own bytes and line-aligned pieces stay on lines.
TEST(Pool, PiecesStayApartAcrossHeapSlabsAndRegions) {
    Pool pool;
    struct Piece {
        unsigned char* p;
        std::size_t n;
    };
    std::vector<Piece> pieces;
    std::size_t total = 0;
    for (std::size_t i = 0; total < 12 * 1024 * 1024; ++i) {
        // Line-aligned like an object's block, and a small piece between them.
        std::size_t n = i % 3 ? 320 : 48;
        auto* p = static_cast<unsigned char*>(pool.allocate(n, n == 320 ? 64 : 16));
        ASSERT_NE(p, nullptr);
        if (n == 320) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u) << "piece " << i;
        }
        std::memset(p, static_cast<int>(i & 0xff), n);
        pieces.push_back({p, n});
        total += n;
    }
    for (std::size_t i = 0; i < pieces.size(); ++i)
        for (std::size_t b = 0; b < pieces[i].n; b += 16)
            ASSERT_EQ(pieces[i].p[b], static_cast<unsigned char>(i & 0xff)) << "piece " << i;
    for (auto& piece : pieces) pool.deallocate(piece.p, piece.n, piece.n == 320 ? 64 : 16);
}

// Regions a pool gives back serve the next pools: two pools alive at once, after one that went,
// never share a byte.
TEST(Pool, RegionsGivenBackServeOnePoolAtATime) {
    constexpr std::size_t kPiece = 1024, kEach = 8 * 1024 * 1024 / kPiece;
    {
        Pool first;
        std::vector<void*> pieces;
        for (std::size_t i = 0; i < kEach; ++i) {
            pieces.push_back(first.allocate(kPiece));
            std::memset(pieces.back(), 1, kPiece);
        }
        // Given back piece by piece: where the pool takes every piece from the heap (sanitizer
        // builds) that is what frees them.
        for (void* p : pieces) first.deallocate(p, kPiece);
    }
    Pool a, b;
    std::vector<unsigned char*> pa, pb;
    for (std::size_t i = 0; i < kEach; ++i) {
        pa.push_back(static_cast<unsigned char*>(a.allocate(kPiece)));
        std::memset(pa.back(), 0xaa, kPiece);
        pb.push_back(static_cast<unsigned char*>(b.allocate(kPiece)));
        std::memset(pb.back(), 0xbb, kPiece);
    }
    for (std::size_t i = 0; i < kEach; ++i) {
        ASSERT_EQ(pa[i][0], 0xaa) << "piece " << i;
        ASSERT_EQ(pa[i][kPiece - 1], 0xaa) << "piece " << i;
        ASSERT_EQ(pb[i][0], 0xbb) << "piece " << i;
        ASSERT_EQ(pb[i][kPiece - 1], 0xbb) << "piece " << i;
    }
    for (auto* p : pa) a.deallocate(p, kPiece);
    for (auto* p : pb) b.deallocate(p, kPiece);
}

// Pieces asked for apart lie side by side, whatever pieces of their size come between them; a
// freed one is the next given back.
TEST(Pool, PiecesApartLieSideBySide) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "under AddressSanitizer every piece comes from the heap";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "under AddressSanitizer every piece comes from the heap";
#endif
#endif
    Pool pool;
    std::vector<char*> apart, mixed;
    for (int i = 0; i < 200; ++i) {
        apart.push_back(static_cast<char*>(pool.allocate_apart(64, 64)));
        mixed.push_back(static_cast<char*>(pool.allocate(64, 64)));
    }
    std::size_t adjacent = 0;
    for (std::size_t i = 1; i < apart.size(); ++i) adjacent += apart[i] == apart[i - 1] + 64;
    EXPECT_EQ(adjacent, apart.size() - 1);
    for (char* m : mixed)
        EXPECT_TRUE(m < apart.front() || m > apart.back()) << "an ordinary piece among them";
    pool.deallocate_apart(apart[7], 64, 64);
    EXPECT_EQ(pool.allocate_apart(64, 64), apart[7]);
    for (char* p : apart) pool.deallocate_apart(p, 64, 64);
    for (char* p : mixed) pool.deallocate(p, 64, 64);
}

}  // namespace
}  // namespace slog
