#include "platform/engine/numbers.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <fmt/format.h>

namespace slog {

namespace {

// A finite non-zero number as fmt's shortest round-trip digits: value = 0.DIGITS x 10^point.
struct Decimal {
    bool negative = false;
    std::string digits;  // no leading or trailing zeros
    int point = 0;       // digits before the decimal point in fixed notation (may be <= 0)
};

// fmt writes the shortest digits (Dragonbox) either fixed ("123.45") or with an exponent
// ("1.5e-07"); both are taken apart here into the one form above.
template <class T>
Decimal decimal(T v) {
    char buf[64];
    auto out = fmt::format_to_n(buf, sizeof buf, "{}", v);
    std::string_view s(buf, out.size);
    Decimal d;
    std::size_t i = 0;
    if (i < s.size() && s[i] == '-') {
        d.negative = true;
        ++i;
    }
    int before_point = 0;
    bool seen_point = false;
    for (; i < s.size() && s[i] != 'e'; ++i) {
        if (s[i] == '.') {
            seen_point = true;
            continue;
        }
        if (!seen_point) ++before_point;
        d.digits += s[i];
    }
    int exponent = 0;
    if (i < s.size()) exponent = std::atoi(std::string(s.substr(i + 1)).c_str());
    std::size_t lead = d.digits.find_first_not_of('0');
    d.point = before_point + exponent - static_cast<int>(lead);
    d.digits.erase(0, lead);
    d.digits.erase(d.digits.find_last_not_of('0') + 1);
    return d;
}

template <class T>
std::string special(T v) {  // zero, infinity, NaN: as libstdc++ writes them
    std::string s = std::signbit(v) ? "-" : "";
    if (std::isnan(v)) return s + "nan";
    if (std::isinf(v)) return s + "inf";
    return s + "0";
}

template <class T>
std::string fixed(T v) {
    if (v == 0 || !std::isfinite(v)) return special(v);
    Decimal d = decimal(v);
    int n = static_cast<int>(d.digits.size());
    // A whole number past its shortest digits: its exact value is never longer than those
    // digits padded with zeros, and is nearer, so that is the shortest fixed form.
    if (d.point > n) return fmt::format("{:.0f}", v);
    std::string s = d.negative ? "-" : "";
    if (d.point <= 0)
        s += "0." + std::string(-d.point, '0') + d.digits;
    else if (d.point >= n)
        s += d.digits;
    else
        s += d.digits.substr(0, d.point) + "." + d.digits.substr(d.point);
    return s;
}

bool name_at(const char* p, const char* last, const char* name) {
    std::size_t n = std::strlen(name);
    if (static_cast<std::size_t>(last - p) < n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(p[i])) != name[i]) return false;
    return true;
}

bool digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::string shortest_fixed(double v) {
    return fixed(v);
}
std::string shortest_fixed(float v) {
    return fixed(v);
}

std::string shortest_general(double v) {
    std::string f = fixed(v);
    if (v == 0 || !std::isfinite(v)) return f;
    Decimal d = decimal(v);
    std::string e = d.negative ? "-" : "";
    e += d.digits[0];
    if (d.digits.size() > 1) e += "." + d.digits.substr(1);
    int exponent = d.point - 1;
    e += fmt::format("e{}{:02}", exponent < 0 ? '-' : '+', std::abs(exponent));
    return e.size() < f.size() ? e : f;
}

std::from_chars_result parse_number(const char* first, const char* last, double& value) {
    const char* p = first;
    bool negative = p < last && *p == '-';
    if (negative) ++p;
    // Infinity and NaN by name; "nan(chars)" only when the parenthesis closes.
    if (name_at(p, last, "inf")) {
        p += name_at(p, last, "infinity") ? 8 : 3;
        value = negative ? -HUGE_VAL : HUGE_VAL;
        return {p, std::errc()};
    }
    if (name_at(p, last, "nan")) {
        p += 3;
        if (p < last && *p == '(') {
            const char* q = p + 1;
            while (q < last && (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_')) ++q;
            if (q < last && *q == ')') p = q + 1;
        }
        value = negative ? -std::nan("") : std::nan("");
        return {p, std::errc()};
    }
    const char* start = p;
    bool any_digit = false, nonzero = false;
    while (p < last && digit(*p)) {
        any_digit = true;
        nonzero |= *p++ != '0';
    }
    if (p < last && *p == '.') {
        ++p;
        while (p < last && digit(*p)) {
            any_digit = true;
            nonzero |= *p++ != '0';
        }
    }
    if (!any_digit) return {first, std::errc::invalid_argument};
    // An exponent counts only with at least one digit: "1e+" reads as "1".
    if (p < last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < last && (*q == '+' || *q == '-')) ++q;
        if (q < last && digit(*q)) {
            while (q < last && digit(*q)) ++q;
            p = q;
        }
    }
    // strtod reads exactly the text checked above (no locale in the game changes its '.'),
    // rounding correctly on both C libraries.
    std::string text(negative ? "-" : "");
    text.append(start, p);
    double d = std::strtod(text.c_str(), nullptr);
    if (std::isinf(d) || (d == 0 && nonzero)) return {p, std::errc::result_out_of_range};
    value = d;
    return {p, std::errc()};
}

}  // namespace slog
