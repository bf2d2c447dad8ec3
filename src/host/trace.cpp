/*
 * Writes trace lines to a named file, emptied on opening, or to standard output, flushing after
 * each line.
 */
#include "host/trace.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace slog {

FileTraceSink::FileTraceSink(const std::string& where) {
    if (where == "-") {
        file_ = stdout;
        return;
    }
    file_ = std::fopen(where.c_str(), "w");
    if (!file_)
        throw std::runtime_error("cannot write the trace to " + where + ": " +
                                 std::strerror(errno));
    // Set only for a file opened here, so the destructor never closes standard output.
    owned_ = true;
}

FileTraceSink::~FileTraceSink() {
    if (owned_) std::fclose(file_);
}

void FileTraceSink::line(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
}

}  // namespace slog
