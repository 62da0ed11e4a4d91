#pragma once

namespace ardunel {

// The program's version, which both programs print for --version and the reports carry. The
// build reads its project version from this line.
inline constexpr const char* kArdunelVersion = "0.4";

} // namespace ardunel
