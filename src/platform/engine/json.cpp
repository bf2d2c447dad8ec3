#include "platform/engine/json.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <iterator>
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
    PlainParser(std::string_view t, DocArena* arena)
        : p_(t.data()), end_(t.data() + t.size()), arena_(arena) {}

    bool document(Value& out) {
        skip();
        if (!value(out, 0)) return false;
        skip();
        return p_ == end_;
    }

  private:
    // Most calls meet a token at once: every byte of whitespace is at most a space.
    void skip() {
        constexpr uint64_t kSpaces = 1ull << ' ' | 1ull << '\n' | 1ull << '\r' | 1ull << '\t';
        while (p_ != end_) {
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
    // its encoding.
    bool string(std::string& out) {
        const char* start = ++p_;
        while (p_ != end_) {
            auto c = static_cast<unsigned char>(*p_);
            if (kPlainStringByte[c]) {
                ++p_;
                continue;
            }
            if (c != '"') return false;
            out.assign(start, p_);
            ++p_;
            return true;
        }
        return false;
    }

    // The JSON grammar, then the value as the full parser gives it: whole numbers go through
    // a 64-bit integer, so "-0" is 0; every other number is the nearest double.
    bool number(Value& out) {
        const char* start = p_;
        if (p_ != end_ && *p_ == '-') ++p_;
        if (p_ == end_) return false;
        if (*p_ == '0') {
            ++p_;
        } else if (*p_ >= '1' && *p_ <= '9') {
            while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        } else {
            return false;
        }
        bool whole = true;
        if (p_ != end_ && *p_ == '.') {
            whole = false;
            ++p_;
            if (p_ == end_ || *p_ < '0' || *p_ > '9') return false;
            while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            whole = false;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || *p_ < '0' || *p_ > '9') return false;
            while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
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

    bool value(Value& out, std::size_t depth) {
        if (p_ == end_) return false;
        switch (*p_) {
            case '{': {
                if (depth >= kMaxJsonDepth) return false;
                ++p_;
                // Read into this depth's scratch list, kept from object to object, then moved
                // into a list of the exact size: no list grows member by member.
                auto& members = members_[depth];
                members.clear();
                skip();
                if (p_ != end_ && *p_ == '}') {
                    ++p_;
                    out = Value::shared(ValueMembers(DocAlloc<ValueMembers::value_type>(arena_)));
                    return true;
                }
                for (;;) {
                    skip();
                    if (p_ == end_ || *p_ != '"') return false;
                    auto& member = members.emplace_back();
                    if (!string(member.first)) return false;
                    skip();
                    if (p_ == end_ || *p_ != ':') return false;
                    ++p_;
                    skip();
                    if (!value(member.second, depth + 1)) return false;
                    skip();
                    if (p_ == end_) return false;
                    if (*p_ == ',') {
                        ++p_;
                        continue;
                    }
                    if (*p_ != '}') return false;
                    ++p_;
                    // Of two equal keys the last one counts.
                    out = Value::shared(
                        ValueMembers::read(members, DocAlloc<ValueMembers::value_type>(arena_),
                                           &hints_[members.size() <= 32 ? members.size() : 0]));
                    return true;
                }
            }
            case '[': {
                if (depth >= kMaxJsonDepth) return false;
                ++p_;
                auto& items = items_[depth];
                items.clear();
                skip();
                if (p_ != end_ && *p_ == ']') {
                    ++p_;
                    out = Value::shared(Value::Array(DocAlloc<Value>(arena_)));
                    return true;
                }
                for (;;) {
                    skip();
                    items.emplace_back();
                    if (!value(items.back(), depth + 1)) return false;
                    skip();
                    if (p_ == end_) return false;
                    if (*p_ == ',') {
                        ++p_;
                        continue;
                    }
                    if (*p_ != ']') return false;
                    ++p_;
                    out = Value::shared(Value::Array(std::make_move_iterator(items.begin()),
                                                     std::make_move_iterator(items.end()),
                                                     DocAlloc<Value>(arena_)));
                    return true;
                }
            }
            case '"': {
                std::string s;
                if (!string(s)) return false;
                out = Value(std::move(s));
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

    const char* p_;
    const char* end_;
    DocArena* arena_;
    std::vector<ValueMembers::value_type> members_[kMaxJsonDepth];
    std::vector<Value> items_[kMaxJsonDepth];
    ValueMembers::SortHint hints_[33];  // by member count
};

}  // namespace

bool parse_plain_json(std::string_view text, Value& out) {
    DocArena* arena = DocArena::make();
    bool ok = PlainParser(text, arena).document(out);
    arena->release();  // the document's blocks hold it from here on
    return ok;
}

}  // namespace slog
