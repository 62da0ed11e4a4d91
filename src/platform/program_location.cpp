/*
 * Finds the program's directory through Linux's /proc/self/exe link and derives the data directory
 * from it.
 */
#include "platform/program_location.h"

#include <unistd.h>

namespace ardunel {

std::string ExecutableDirectory() {
    std::string buffer(4096, '\0');
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink cuts a long path without an error, so a completely filled buffer counts as failure.
    if (length <= 0 || static_cast<size_t>(length) >= buffer.size())
        return {};
    buffer.resize(static_cast<size_t>(length));
    size_t slash = buffer.rfind('/');
    if (slash == std::string::npos)
        return {};
    return buffer.substr(0, slash + 1);
}

std::string InstalledDataDirectory() {
    std::string executable = ExecutableDirectory();
    if (executable.empty())
        return {};
    return executable + "../share/ardunel/";
}

} // namespace ardunel
