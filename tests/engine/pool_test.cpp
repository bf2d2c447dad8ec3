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

}  // namespace
}  // namespace slog
