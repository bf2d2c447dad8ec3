#pragma once
// A SQLite VFS that wraps the default one and fails the Nth write, sync or open, with an I/O
// error or a full disk: how the store's tests prove that a failed write changes nothing.
// Process-wide, like every VFS; meant for one thread at a time.

namespace slog::fault_vfs {

enum class Op { Write, Sync, Open };
enum class Fault { IoError, DiskFull };

// The VFS name to give SQLite (registered, not as the default, on first use).
const char* name();

// The `nth` (1-based) operation of kind `op` from now fails once with `fault`; every count
// starts again from zero. Only one fault is armed at a time.
void fail(Op op, int nth, Fault fault = Fault::IoError);
// No fault; counts start again.
void clear();
// Operations of that kind since the last fail() or clear().
int count(Op op);
// Whether the armed fault has fired.
bool fired();

}  // namespace slog::fault_vfs
