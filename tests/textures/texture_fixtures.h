/*
 * Backs a Diagnostics with a growing memory stream and copies the text out on request.
 */
#pragma once

#include "platform/diagnostics.h"
#include "support/bitmap_writer.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ardunel::test {

// Diagnostics whose output the test can read.
class CapturedDiagnostics {
public:
    CapturedDiagnostics() : stream_(open_memstream(&buffer_, &size_)), diagnostics_(stream_) {}
    ~CapturedDiagnostics() {
        std::fclose(stream_);
        std::free(buffer_);
    }
    Diagnostics& Get() { return diagnostics_; }
    std::string Text() {
        // The buffer pointer and size are brought up to date by a flush or close, so reading them
        // without this could miss text.
        std::fflush(stream_);
        return std::string(buffer_, size_);
    }

private:
    char* buffer_ = nullptr;
    size_t size_ = 0;
    std::FILE* stream_;
    Diagnostics diagnostics_;
};

} // namespace ardunel::test
