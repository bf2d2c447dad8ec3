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

#include "platform/engine/numbers.h"
#include "platform/engine/scene_file.h"

namespace slog {

namespace {

// The bytes a string keeps as they are: ASCII from space on, but for the quote and the
// backslash.
constexpr auto kPlainStringByte = [] {
    std::array<bool, 256> t{};
    for (int c = 0x20; c < 0x80; ++c) t[c] = c != '"' && c != '\\';
    return t;
}();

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
    // Most calls meet a token at once: every byte of whitespace is at most a space.
    void skip() {
        constexpr uint64_t kSpaces = 1ull << ' ' | 1ull << '\n' | 1ull << '\r' | 1ull << '\t';
        for (;;) {
            auto c = static_cast<unsigned char>(*p_);
            if (c > ' ' || !(kSpaces >> c & 1)) return;
            ++p_;
        }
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
        while (kPlainStringByte[static_cast<unsigned char>(*p_)]) ++p_;
        if (*p_ != '"') return false;  // the end, a control byte, an escape or not ASCII
        out = std::string_view(start, static_cast<std::size_t>(p_ - start));
        ++p_;
        return true;
    }

    // The JSON grammar, then the value as the full parser gives it: whole numbers go through
    // a 64-bit integer, so "-0" is 0; every other number is the nearest double.
    bool number(Value& out) {
        const char* start = p_;
        if (*p_ == '-') ++p_;
        if (*p_ == '0') {
            ++p_;
        } else if (*p_ >= '1' && *p_ <= '9') {
            while (*p_ >= '0' && *p_ <= '9') ++p_;
        } else {
            return false;
        }
        bool whole = true;
        if (*p_ == '.') {
            whole = false;
            ++p_;
            if (*p_ < '0' || *p_ > '9') return false;
            while (*p_ >= '0' && *p_ <= '9') ++p_;
        }
        if (*p_ == 'e' || *p_ == 'E') {
            whole = false;
            ++p_;
            if (*p_ == '+' || *p_ == '-') ++p_;
            if (*p_ < '0' || *p_ > '9') return false;
            while (*p_ >= '0' && *p_ <= '9') ++p_;
        }
        if (whole && p_ - start == 2 && start[0] == '-' && start[1] == '0') {  // "-0"
            out = Value(0.0);
            return true;
        }
        double d = 0;
        if (!exact_decimal(start, p_, d)) {
            auto r = parse_number(start, p_, d);
            // Out of range (beyond the double's, or below its smallest): the full parser
            // decides.
            if (r.ec != std::errc() || r.ptr != p_) return false;
        }
        out = Value(d);
        return true;
    }

    // Most numbers of a scene have few digits: up to 15 significant ones and a power of ten
    // within 22 are exact doubles, so one multiplication or division rounds them correctly.
    static bool exact_decimal(const char* p, const char* end, double& out) {
        static constexpr double kTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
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
        double d = static_cast<double>(m);  // exact: below 10^15
        d = exponent < 0 ? d / kTen[-exponent] : d * kTen[exponent];
        out = negative ? -d : d;
        return true;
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

    void* carve_items(std::size_t bytes) { return arena_->carve(bytes, alignof(Value)); }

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
                    if (!value(member.second, depth + 1)) return false;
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
                    if (!value(items.back(), depth + 1)) return false;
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
