/*
 * Forwards printf-style arguments to the log as one va_list.
 */
#include "actions/context.h"

namespace ardunel {

void AppContext::LogMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    log.LogMessageV(format, args);
    va_end(args);
}

} // namespace ardunel
