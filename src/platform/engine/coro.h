#pragma once
// C++20 coroutine types under both standard libraries the game builds with: libstdc++ has
// <coroutine>; the web build's libc++ 14 still has them only in <experimental/coroutine>,
// which its clang accepts for C++20 coroutines.
#if __has_include(<coroutine>)
#include <coroutine>
namespace slog::coro {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace slog::coro
#else
#include <experimental/coroutine>
namespace slog::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace slog::coro
#endif
