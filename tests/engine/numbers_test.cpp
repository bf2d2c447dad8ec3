// The trace's numbers and the scripts' number parsing against the standard library's own
// to_chars and from_chars, which the native build has and the web build lacks: the same
// text for every value, so a trace is byte for byte the same on both builds.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "platform/engine/numbers.h"

namespace slog {
namespace {

// Given no precision, to_chars writes the fewest digits that read back to the same value of type
// T, so float and double need their own instantiation: 0.1f gives "0.1", while the same value
// widened to double would need many more digits.
template <class T>
std::string std_fixed(T v) {
    // Fixed notation has no exponent to shorten it: DBL_MAX takes 309 digits, and 5e-324 takes
    // "0.", 323 zeros and a 5.
    char buf[1100];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    // to_chars writes no terminating zero, so the string's end comes from r.ptr.
    return std::string(buf, r.ptr);
}
// With no format named, to_chars picks the shorter of fixed and scientific, and fixed on a tie: 10
// stays "10" against "1e+01", but 100000 becomes "1e+05". Shortest digits keep every double within
// 24 characters.
std::string std_general(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Values where digit choice or notation is delicate: both zeros, powers of ten around 1e22 (the
// last one a double holds exactly), the largest and smallest magnitudes, and sums such as 0.1 +
// 0.2 that need 17 digits. 9007199254740993.0 is 2^53 + 1, which no double holds, so it is stored
// as the entry before it.
const double kDoubles[] = {0.0,
                           -0.0,
                           1,
                           -1,
                           0.1,
                           0.2,
                           0.3,
                           0.5,
                           0.01,
                           10,
                           100,
                           1e5,
                           1e15,
                           1e16,
                           1e17,
                           1e19,
                           1e21,
                           1e22,
                           1e23,
                           3e22,
                           1e300,
                           DBL_MAX,
                           -DBL_MAX,
                           DBL_MIN,
                           5e-324,
                           2.2250738585072009e-308,
                           9007199254740992.0,
                           9007199254740993.0,
                           123456789012345678.0,
                           1e-5,
                           1e-7,
                           1.5e-7,
                           0.000123,
                           123.456,
                           0.1 + 0.2,
                           2.0 / 3.0,
                           1.0 / 3.0,
                           5e-5,
                           299792458,
                           4.35,
                           0.0001,
                           -1234.5678,
                           1.7976931348623157e308,
                           0.00390625,
                           1.0000000000000002,
                           0.9999999999999999,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(),
                           -std::numeric_limits<double>::quiet_NaN()};
// The same edges at float precision: 16777217.0f is 2^24 + 1 and rounds to 16777216, and 1.4e-45f
// is the smallest subnormal.
const float kFloats[] = {0.0f,
                         -0.0f,
                         1,
                         0.1f,
                         0.3f,
                         0.5f,
                         0.01f,
                         0.02f,
                         1e10f,
                         3e10f,
                         1.1e20f,
                         16777216.0f,
                         16777217.0f,
                         FLT_MAX,
                         FLT_MIN,
                         1e-10f,
                         1.4e-45f,
                         9.81f,
                         -7.5f,
                         1.2f,
                         0.7f,
                         1234.567f,
                         33.333332f,
                         1e-3f,
                         0.0625f,
                         2.5e-8f,
                         std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};

TEST(Numbers, WrittenAsTheStandardLibraryWritesThem) {
    // Comparing texts rather than values lets NaN match itself and keeps "-0" apart from "0".
    for (double v : kDoubles) {
        EXPECT_EQ(shortest_fixed(v), std_fixed(v)) << v;
        EXPECT_EQ(shortest_general(v), std_general(v)) << v;
    }
    for (float v : kFloats) EXPECT_EQ(shortest_fixed(v), std_fixed(v)) << v;
    // The forms the trace relies on.
    EXPECT_EQ(shortest_fixed(10.0), "10");
    EXPECT_EQ(shortest_fixed(0.5f), "0.5");
    // This holds only if the digits are chosen at float precision; widened to double first, 0.01f
    // would come out as 0.009999999776482582.
    EXPECT_EQ(shortest_fixed(0.01f), "0.01");
    // Five characters beat the twenty that 1e19 takes in fixed notation.
    EXPECT_EQ(shortest_general(1e19), "1e+19");
}

// Random bit patterns cover every exponent; game-like values (whole, halves, thousandths of
// metres and seconds, as floats and doubles) cover what traces hold.
TEST(Numbers, SameTextForRandomValues) {
    // The standard defines this generator's sequence, so a fixed seed draws the same values on
    // every run and a mismatch can be repeated.
    std::mt19937_64 rng(20240517);
    // Counts every differing text, while only the first ten are printed; the check after the loop
    // still fails on the full total.
    int mismatches = 0;
    auto check = [&](auto v, bool general) {
        // The increment sits behind the comparison, so it runs only when the texts differ.
        if (shortest_fixed(v) != std_fixed(v) && ++mismatches <= 10)
            ADD_FAILURE() << "fixed " << std_fixed(v) << " written as " << shortest_fixed(v);
        // For a float this branch is discarded at compile time, so shortest_general is never
        // instantiated with one.
        if constexpr (std::is_same_v<decltype(v), double>)
            if (general && shortest_general(v) != std_general(v) && ++mismatches <= 10)
                ADD_FAILURE() << "general " << std_general(v) << " written as "
                              << shortest_general(v);
    };
    for (int i = 0; i < 30000; ++i) {
        // Raw bits also produce infinities, NaNs and subnormals, which a draw from a numeric range
        // would hardly reach.
        check(std::bit_cast<double>(rng()), true);
        check(std::bit_cast<float>(static_cast<uint32_t>(rng())), false);
        // Thousandths from -1000 to 1000: a remainder of 1234567 becomes 234567, then 234.567. The
        // cast to a signed type comes before the subtraction, since unsigned arithmetic would wrap
        // for remainders below 1000000.
        double game = static_cast<double>(static_cast<int64_t>(rng() % 2000001) - 1000000) / 1000;
        check(game, true);
        check(static_cast<float>(game), false);
        // A float product rounds again, so it often needs more digits than the thousandths it came
        // from.
        check(static_cast<float>(game) * 0.02f, false);
    }
    EXPECT_EQ(mismatches, 0);
}

// The outcome of one parse, with the end pointer turned into an offset so that two parses can be
// compared field by field.
struct Parsed {
    std::errc ec;
    std::ptrdiff_t used;
    double value;
};
Parsed ours(const std::string& s) {
    // from_chars leaves its output alone when it fails, so the 42 survives there; a parser that
    // stored something on failure would differ in value even with the same error.
    double v = 42;
    auto r = parse_number(s.data(), s.data() + s.size(), v);
    return {r.ec, r.ptr - s.data(), v};
}
Parsed theirs(const std::string& s) {
    double v = 42;
    // The default format takes no leading plus, space or hex prefix: "+1" fails with nothing read,
    // and "0x10" reads as 0 with one character used.
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return {r.ec, r.ptr - s.data(), v};
}
// Same error, same length read, same value (NaNs by their sign).
bool same(const Parsed& a, const Parsed& b) {
    if (a.ec != b.ec || a.used != b.used) return false;
    if (std::isnan(a.value) || std::isnan(b.value))
        return std::isnan(a.value) && std::isnan(b.value) &&
               std::signbit(a.value) == std::signbit(b.value);
    // Comparing bits tells -0 from 0, which == would call equal.
    return std::bit_cast<uint64_t>(a.value) == std::bit_cast<uint64_t>(b.value);
}

TEST(Numbers, ReadAsTheStandardLibraryReadsThem) {
    // Besides plain numbers, these are prefixes that stop early ("1e+" reads only the 1),
    // exponents too long for a 64-bit integer, and neighbours of rounding limits:
    // 1.7976931348623158e308 still rounds to DBL_MAX while 1.7976931348623159e308 overflows, and
    // the two 2.47e-324 texts lie either side of half the smallest subnormal.
    const char* texts[] = {"0",
                           "-0",
                           "1",
                           "10",
                           "0.5",
                           ".5",
                           "5.",
                           ".",
                           "-",
                           "-.",
                           "-.e1",
                           "",
                           " 1",
                           "1 ",
                           "+1",
                           "1e",
                           "1e+",
                           "1e-",
                           "1e5",
                           "1E5",
                           "1e+5",
                           "1e-5",
                           "1e5x",
                           "1.2.3",
                           "00012",
                           "0x10",
                           "1e-400",
                           "5e-324",
                           "2e-324",
                           "3e-324",
                           "1e-310",
                           "2.4703282292062328e-324",
                           "2.4703282292062327e-324",
                           "1e309",
                           "1.7976931348623157e308",
                           "1.7976931348623158e308",
                           "1.7976931348623159e308",
                           "1e-5000",
                           "0e-5000",
                           "0e5000",
                           "1e5000",
                           "1e99999999999999999999",
                           "0.000000000000000000000000000000000001e-300",
                           "inf",
                           "-INFINITY",
                           "infinit",
                           "Inf",
                           "-inf5",
                           "nan",
                           "NaN",
                           "nan(abc_1)",
                           "nan(",
                           "nan()",
                           "-nan(x)",
                           "nan(a b)",
                           "infinityx",
                           "0.1",
                           "0.30000000000000004",
                           "123456789012345678901234567890",
                           "2.5",
                           "-7.25",
                           "9007199254740993",
                           "0.0000000000000000000000000000000000000000000000000000000000001"};
    for (const char* t : texts) {
        Parsed a = ours(t), b = theirs(t);
        EXPECT_TRUE(same(a, b)) << "'" << t << "': ours ec " << static_cast<int>(a.ec) << " read "
                                << a.used << " value " << a.value << ", std ec "
                                << static_cast<int>(b.ec) << " read " << b.used << " value "
                                << b.value;
    }
}

// Random texts over the characters a number is made of, and every double written back.
TEST(Numbers, ReadSameAsTheStandardLibraryForRandomTexts) {
    std::mt19937_64 rng(7);
    // The letters can spell inf, nan and their capitals, and the parentheses and underscore can
    // form a NaN's suffix.
    const char alphabet[] = "0123456789.-+eEinfatyINF()x_ ";
    int mismatches = 0;
    auto check = [&](const std::string& t) {
        Parsed a = ours(t), b = theirs(t);
        if (!same(a, b) && ++mismatches <= 10) ADD_FAILURE() << "'" << t << "' reads differently";
    };
    for (int i = 0; i < 50000; ++i) {
        // One to twelve characters, most of them malformed, so the error and the length read are
        // tested as much as the value. The array's terminating zero is left out of the draw by the
        // -1.
        std::string t;
        for (int n = static_cast<int>(rng() % 12) + 1; n > 0; --n)
            t += alphabet[rng() % (sizeof alphabet - 1)];
        check(t);
        double v = std::bit_cast<double>(rng());
        // Written doubles supply well-formed texts of up to 17 digits with extreme exponents,
        // which the short random texts rarely form. Only agreement between the two parsers is
        // checked, not that v comes back.
        check(shortest_general(v));
        // Fixed texts carry no exponent, so very large or small magnitudes arrive as long runs of
        // digits or zeros.
        check(shortest_fixed(static_cast<float>(v)));
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace slog
