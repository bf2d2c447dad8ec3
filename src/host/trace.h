#pragma once
// Trace outputs: a file or standard output, each line flushed as soon as it is written.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/engine/runtime.h"

namespace slog {

class FileTraceSink : public TraceSink {
  public:
    // "-" is standard output; throws std::runtime_error when the file cannot be opened.
    explicit FileTraceSink(const std::string& where);
    ~FileTraceSink() override;
    FileTraceSink(const FileTraceSink&) = delete;
    FileTraceSink& operator=(const FileTraceSink&) = delete;
    void line(std::string_view text) override;

  private:
    std::FILE* file_ = nullptr;
    bool owned_ = false;
};

}  // namespace slog
