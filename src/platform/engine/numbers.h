#pragma once
// Numbers as the trace writes them and the scripts read them, the same on every build: the
// web build's standard library (libc++ 14) has no floating-point std::to_chars or
// std::from_chars, so these write and read them with fmt and strtod, matching libstdc++'s.
#include <charconv>
#include <string>

namespace slog {

// The shortest decimal that reads back as `v`, never with an exponent ("10", "0.5",
// "1e-07" as "0.0000001"); a whole number beyond its shortest digits is written exactly
// ("99999999999999991611392" for 1e23). As std::to_chars(.., std::chars_format::fixed).
std::string shortest_fixed(double v);
std::string shortest_fixed(float v);
// The shorter of that and the exponent form ("1e+19"; the fixed one on a tie). As
// std::to_chars(.., v).
std::string shortest_general(double v);

// Reads a number as std::from_chars(first, last, value) does (chars_format::general): an
// optional '-', digits with at most one '.', an optional exponent; "inf", "infinity", "nan"
// and "nan(...)" in any case. No blanks, '+' or hexadecimal. `ptr` is past what was read;
// a value beyond the range of a double, or a non-zero one that rounds to zero, gives
// result_out_of_range and leaves `value` as it was, as does a text that is no number
// (invalid_argument, `ptr` == `first`).
std::from_chars_result parse_number(const char* first, const char* last, double& value);

}  // namespace slog
