#pragma once

#include "platform/action_progress.h"

#include <cstdarg>
#include <cstdio>

namespace ardunel {

// Progress lines of the file readers and writers ("Loading: ...", "Reading ...") and low-level
// reader errors. They are kept apart from the message log: the desktop program prints them on
// standard output, the command line on standard error when asked to. They also lead to the
// running action's progress, which the readers and writers report to between sections.
class Diagnostics : public ProgressLink {
public:
    Diagnostics() = default;
    explicit Diagnostics(std::FILE* sink) : sink_(sink) {}

    void SetSink(std::FILE* sink) { sink_ = sink; }

    __attribute__((format(printf, 2, 3))) void Print(const char* format, ...) const {
        if (sink_ == nullptr || format == nullptr)
            return;
        va_list args;
        va_start(args, format);
        std::vfprintf(sink_, format, args);
        va_end(args);
    }

private:
    std::FILE* sink_ = nullptr;
};

} // namespace ardunel
