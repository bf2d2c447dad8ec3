#include "platform/engine/json.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/engine/numbers.h"
#include "platform/engine/scene_file.h"

namespace slog {

namespace {

// The bytes a string keeps as they are: ASCII from space on, but for the quote and the
// backslash.
#if !defined(__SSE2__)
constexpr auto kPlainStringByte = [] {
    std::array<bool, 256> t{};
    for (int c = 0x20; c < 0x80; ++c) t[c] = c != '"' && c != '\\';
    return t;
}();
#endif

class PlainParser {
  public:
    explicit PlainParser(DocArena* arena)
        : p_(arena->text().data()), end_(p_ + arena->text().size()), arena_(arena) {}
    // Every scan below stops at the zero byte after the text (no token holds one) without a
    // test for the end; p_ == end_ tells the end from a zero inside the text.

    bool document(Value& out) {
        skip();
        Value v;
        if (!value(v, 0)) return false;
        skip();
        if (p_ != end_) return false;
        if (v.type() >= Value::kString) {
            arena_->keep();  // the root's own hold on the document
            v.in(arena_);
        }
        out = std::move(v);
        return true;
    }

  private:
    // Most calls meet a token at once (every byte of whitespace is at most a space), or one
    // space before it; a line's end and its indent are passed sixteen bytes at a time.
    void skip() {
        constexpr uint64_t kSpaces = 1ull << ' ' | 1ull << '\n' | 1ull << '\r' | 1ull << '\t';
        auto c = static_cast<unsigned char>(*p_);
        if (c > ' ' || !(kSpaces >> c & 1)) return;
        c = static_cast<unsigned char>(*++p_);
        if (c > ' ' || !(kSpaces >> c & 1)) return;
#if defined(__SSE2__)
        for (;;) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
            __m128i ws = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(' ')),
                                                   _mm_cmpeq_epi8(x, _mm_set1_epi8('\n'))),
                                      _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('\r')),
                                                   _mm_cmpeq_epi8(x, _mm_set1_epi8('\t'))));
            // The zero after the text is no whitespace: no load starts past it.
            if (auto stop = ~static_cast<unsigned>(_mm_movemask_epi8(ws)) & 0xffff) {
                p_ += __builtin_ctz(stop);
                return;
            }
            p_ += 16;
        }
#else
        for (;;) {
            c = static_cast<unsigned char>(*++p_);
            if (c > ' ' || !(kSpaces >> c & 1)) return;
        }
#endif
    }

    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() ||
            std::string_view(p_, word.size()) != word)
            return false;
        p_ += word.size();
        return true;
    }

    // ASCII from space on, no escapes: every other string goes to the full parser, which checks
    // its encoding. The string is a view into the text the document keeps.
    bool string(std::string_view& out) {
        const char* start = ++p_;
#if defined(__SSE2__)
        // Sixteen bytes at a time up to the first that is no plain string byte (below a space
        // or past ASCII, both below a space as signed bytes; the quote; the backslash).
        for (;;) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
            __m128i stop = _mm_or_si128(_mm_cmplt_epi8(x, _mm_set1_epi8(' ')),
                                        _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('"')),
                                                     _mm_cmpeq_epi8(x, _mm_set1_epi8('\\'))));
            if (auto m = static_cast<unsigned>(_mm_movemask_epi8(stop))) {
                p_ += __builtin_ctz(m);
                break;
            }
            p_ += 16;
        }
#else
        while (kPlainStringByte[static_cast<unsigned char>(*p_)]) ++p_;
#endif
        if (*p_ != '"') return false;  // the end, a control byte, an escape or not ASCII
        out = std::string_view(start, static_cast<std::size_t>(p_ - start));
        ++p_;
        return true;
    }

    // The JSON grammar, then the value as the full parser gives it: whole numbers go through
    // a 64-bit integer, so "-0" is 0; every other number is the nearest double. Up to 15
    // significant digits and a power of ten within 22 are exact doubles, so one multiplication
    // or division rounds them correctly, as the full conversion would. The digits are gathered
    // as they are scanned; a number of more than 15 digits is looked at again.
    bool number(Value& out) {
        const char* start = p_;
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        uint64_t m = 0;  // exact while at most 15 digits are taken in
        int exponent = 0;
        auto digit = [&] { return static_cast<unsigned>(static_cast<unsigned char>(*p_) - '0'); };
        const char* first = p_;
        unsigned d = digit();
        if (d == 0) {
            ++p_;
        } else if (d <= 9) {
            do m = m * 10 + d, ++p_;
            while ((d = digit()) <= 9);
        } else {
            return false;
        }
        auto taken = p_ - first;
        bool whole = true;
        if (*p_ == '.') {
            whole = false;
            const char* point = ++p_;
            if ((d = digit()) > 9) return false;
            do m = m * 10 + d, ++p_;
            while ((d = digit()) <= 9);
            exponent = -static_cast<int>(p_ - point);
            taken += p_ - point;
        }
        const char* end_digits = p_;
        if (*p_ == 'e' || *p_ == 'E') {
            whole = false;
            ++p_;
            if (*p_ == '+' || *p_ == '-') ++p_;
            if (digit() > 9) return false;
            while (digit() <= 9) ++p_;
        }
        if (whole && p_ - start == 2 && negative && start[1] == '0') {  // "-0"
            out = Value(0.0);
            return true;
        }
        double v;
        if (taken <= 15 && end_digits == p_ && exponent >= -15) {
            v = short_decimal(m, exponent, negative);
        } else if (!exact_decimal(start, p_, v)) {
            auto r = parse_number(start, p_, v);
            // Out of range (beyond the double's, or below its smallest): the full parser
            // decides.
            if (r.ec != std::errc() || r.ptr != p_) return false;
        }
        out = Value(v);
        return true;
    }

    // m x 10^exponent for m below 10^15 and an exponent within 22: exact operands, rounded once.
    static double short_decimal(uint64_t m, int exponent, bool negative) {
        static constexpr double kTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        double x = static_cast<double>(m);
        x = exponent < 0 ? x / kTen[-exponent] : x * kTen[exponent];
        return negative ? -x : x;
    }

    // The same for a number of many digits or an exponent: leading zeros are not significant.
    static bool exact_decimal(const char* p, const char* end, double& out) {
        bool negative = *p == '-';
        if (negative) ++p;
        uint64_t m = 0;
        int digits = 0, exponent = 0;
        bool point = false;
        for (; p != end && *p != 'e' && *p != 'E'; ++p) {
            if (*p == '.') {
                point = true;
                continue;
            }
            if (digits || *p != '0') ++digits;
            if (digits > 15) return false;
            m = m * 10 + static_cast<uint64_t>(*p - '0');
            if (point) --exponent;
        }
        if (p != end) {
            ++p;
            bool minus = *p == '-';
            if (*p == '+' || *p == '-') ++p;
            int e = 0;
            for (; p != end; ++p) {
                if (e > 1000) return false;
                e = e * 10 + (*p - '0');
            }
            exponent += minus ? -e : e;
        }
        if (exponent < -22 || exponent > 22) return false;
        out = short_decimal(m, exponent, negative);
        return true;
    }

    // Strings and numbers, most of a document's values, read in line: no call of value() each.
    __attribute__((always_inline)) bool element(Value& out, std::size_t depth) {
        const char c = *p_;
        if (c == '"') {
            std::string_view s;
            if (!string(s)) return false;
            out = Value::view(s);
            return true;
        }
        // A lone digit (most of a scene's numbers are 0): exact as it is.
        const auto d = static_cast<unsigned>(static_cast<unsigned char>(c) - '0');
        if (d <= 9) {
            const char next = p_[1];
            if ((next < '0' || next > '9') && next != '.' && next != 'e' && next != 'E') {
                ++p_;
                out = Value(static_cast<double>(d));
                return true;
            }
        }
        if (c == '-' || d <= 9) return number(out);
        return value(out, depth);
    }

    // std::string's order, the first bytes compared in line: most keys differ there.
    static bool key_less(std::string_view a, std::string_view b) {
        if (!a.empty() && !b.empty() && a[0] != b[0])
            return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
        return a < b;
    }

    // The members read, sorted by key into one block of the arena; of equal keys the last
    // counts. A scene's objects mostly repeat the keys of the one before: the order an object
    // of n members was sorted into is kept for the next object of as many.
    Value members_block(std::vector<ValueMember>& items) {
        std::size_t n = items.size();
        auto* out = static_cast<ValueMember*>(carve_items(n * sizeof(ValueMember)));
        std::size_t kept = 0;
        auto put = [&](ValueMember& e) {
            // Written over, not assigned: a value in the arena is held by nothing.
            if (kept && out[kept - 1].first == e.first) --kept;
            new (out + kept) ValueMember{e.first, std::move(e.second)};
            out[kept++].second.in(arena_);
        };
        if (n <= 32) {
            SortHint& hint = hints_[n];
            // The hint holds when it puts the keys strictly ascending: then no key is there
            // twice and the sort below would find the same order.
            bool held = hint.size == n;
            for (std::size_t i = 1; held && i < n; ++i)
                held = key_less(items[hint.order[i - 1]].first, items[hint.order[i]].first);
            if (!held) {
                // Insertion, in order of arrival among equals.
                for (std::size_t i = 0; i < n; ++i) {
                    std::size_t j = i;
                    for (; j > 0 && key_less(items[i].first, items[hint.order[j - 1]].first); --j)
                        hint.order[j] = hint.order[j - 1];
                    hint.order[j] = static_cast<uint8_t>(i);
                }
                hint.size = static_cast<uint8_t>(n);
            }
            for (std::size_t i = 0; i < n; ++i) put(items[hint.order[i]]);
        } else {
            std::stable_sort(
                items.begin(), items.end(),
                [](const ValueMember& a, const ValueMember& b) { return a.first < b.first; });
            for (auto& e : items) put(e);
        }
        return Value::view(Value::kObject, out, kept);
    }

    void* carve_items(std::size_t bytes) {
        return arena_->carve(bytes, alignof(Value));
    }

    bool value(Value& out, std::size_t depth) {
        switch (*p_) {
            case '{': {
                if (depth >= kMaxJsonDepth) return false;
                ++p_;
                // Read into this depth's scratch list, kept from object to object, then moved
                // into a block of the exact size: no list grows member by member.
                auto& members = members_[depth];
                members.clear();
                skip();
                if (*p_ == '}') {
                    ++p_;
                    out = Value::view(Value::kObject, nullptr, 0);
                    return true;
                }
                for (;;) {
                    skip();
                    if (*p_ != '"') return false;
                    auto& member = members.emplace_back();
                    if (!string(member.first)) return false;
                    skip();
                    if (*p_ != ':') return false;
                    ++p_;
                    skip();
                    if (!element(member.second, depth + 1)) return false;
                    skip();
                    if (*p_ == ',') {
                        ++p_;
                        continue;
                    }
                    if (*p_ != '}') return false;
                    ++p_;
                    out = members_block(members);
                    return true;
                }
            }
            case '[': {
                if (depth >= kMaxJsonDepth) return false;
                ++p_;
                auto& items = items_[depth];
                items.clear();
                skip();
                if (*p_ == ']') {
                    ++p_;
                    out = Value::view(Value::kArray, nullptr, 0);
                    return true;
                }
                for (;;) {
                    skip();
                    items.emplace_back();
                    if (!element(items.back(), depth + 1)) return false;
                    skip();
                    if (*p_ == ',') {
                        ++p_;
                        continue;
                    }
                    if (*p_ != ']') return false;
                    ++p_;
                    auto* block = static_cast<Value*>(carve_items(items.size() * sizeof(Value)));
                    for (std::size_t i = 0; i < items.size(); ++i) {
                        new (block + i) Value(std::move(items[i]));
                        block[i].in(arena_);
                    }
                    out = Value::view(Value::kArray, block, items.size());
                    return true;
                }
            }
            case '"': {
                std::string_view s;
                if (!string(s)) return false;
                out = Value::view(s);
                return true;
            }
            case 't':
                out = Value(true);
                return literal("true");
            case 'f':
                out = Value(false);
                return literal("false");
            case 'n':
                out = Value();
                return literal("null");
            default:
                return number(out);
        }
    }

    struct SortHint {
        uint8_t size = 0;
        uint8_t order[32];
    };

    const char* p_;
    const char* end_;
    DocArena* arena_;
    // Scratch lists by depth: the values in them are views held by nothing, so dropping them
    // costs nothing.
    std::vector<ValueMember> members_[kMaxJsonDepth];
    std::vector<Value> items_[kMaxJsonDepth];
    SortHint hints_[33];  // by member count
};

}  // namespace

bool parse_plain_json(DocArena* arena, Value& out) {
    return PlainParser(arena).document(out);
}

}  // namespace slog
