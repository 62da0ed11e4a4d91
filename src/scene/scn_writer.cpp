/*
 * Builds and saves a small container with one fixed-size section that holds a path in Windows
 * form, made absolute first.
 */
#include "platform/file_system.h"
#include "platform/windows_path.h"
#include "scene/container.h"
#include "scene/container_layout.h"
#include "scene/container_writer.h"

namespace ardunel {

namespace {

constexpr char kSectionName[] = "Header";
// The first byte of the section; the game expects this value.
constexpr uint8_t kSectionMarker = 22;

} // namespace

std::optional<std::vector<uint8_t>> BuildScn(const std::string& grfPathForGame,
                                             const Diagnostics& diagnostics) {
    // Must come before the padding is computed, since that subtraction is unsigned and would wrap
    // for a long path.
    if (grfPathForGame.size() > kMaxScnGrfPathLength)
        return std::nullopt;
    ContainerWriter writer(diagnostics);
    writer.RegisterName(kSectionName);
    writer.Open(1);
    ByteWriter& out = writer.Out();
    writer.BeginSection(kSectionName, container::kKindSceneHeader);
    out.U8(kSectionMarker);
    out.Zeros(3);
    out.CString(grfPathForGame);
    // The 5 is the marker, the three zeros and the string's end byte; the padding brings the
    // section to kScnSectionSize.
    out.Zeros(kScnSectionSize - 5 - grfPathForGame.size());
    writer.EndSection();
    return writer.Finish();
}

bool WriteScn(const std::string& scnPath, const std::string& grfPath,
              const Diagnostics& diagnostics) {
    diagnostics.Print("Saving: '%s'\n", scnPath.c_str());
    std::string absolute = grfPath;
    // A colon in second place, as in "C:\data", marks a drive path, which skips both steps below.
    bool windowsForm = absolute.size() >= 2 && absolute[1] == ':';
    if (!windowsForm && !absolute.empty() && absolute[0] != '/' && absolute[0] != '\\')
        absolute = CurrentDirectory() + "/" + absolute;
    if (!windowsForm)
        absolute = ResolvePath(absolute);
    auto bytes = BuildScn(WindowsPathForWine(absolute), diagnostics);
    return bytes && WriteFileAtomically(scnPath, *bytes);
}

} // namespace ardunel
