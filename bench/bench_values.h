#pragma once
// Building blocks for the scene data that benchmarks make up in code.
#include <initializer_list>
#include <utility>

#include "platform/engine/value.h"

namespace slog::bench {

// A JSON list of numbers, as a scene file writes a position or a size.
inline Value numbers(std::initializer_list<double> xs) {
    Value::Array a;
    for (double x : xs) a.emplace_back(x);
    return Value(std::move(a));
}

}  // namespace slog::bench
