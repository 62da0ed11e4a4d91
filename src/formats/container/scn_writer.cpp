/*
 * Builds a scene file with a single section that holds a GRF path, and writes it to disk. WriteScn
 * turns the path into the form the game uses, BuildScn has StoredGrfPath convert and check it
 * before laying out the section, and the file is written only when all of that succeeded.
 */
#include "formats/container/container.h"
#include "formats/container/container_layout.h"
#include "formats/container/container_writer.h"
#include "platform/file_system.h"
#include "platform/windows_path.h"

namespace ardunel {

namespace {

constexpr char kSectionName[] = "Header";
// The first byte of the section; the game expects this value.
constexpr uint8_t kSectionMarker = 22;

} // namespace

std::string GrfPathForGame(const std::string& grfPath) {
    std::string absolute = grfPath;
    // A colon in second place, as in "C:\a", marks a path that is already in Windows form; it is
    // neither made absolute nor resolved.
    bool windowsForm = absolute.size() >= 2 && absolute[1] == ':';
    if (!windowsForm && !absolute.empty() && absolute[0] != '/' && absolute[0] != '\\')
        absolute = CurrentDirectory() + "/" + absolute;
    if (!windowsForm)
        absolute = ResolvePath(absolute);
    return WindowsPathForWine(absolute);
}

std::optional<std::string> StoredGrfPath(const std::string& grfPathForGame, std::string* problem) {
    Windows1252Text converted = Utf8ToWindows1252(grfPathForGame);
    if (converted.unconvertible) {
        if (problem != nullptr)
            *problem = "it holds the character " + CodePointName(*converted.unconvertible) +
                       ", which the game's code page (Windows-1252) does not have";
        return std::nullopt;
    }
    // The limit applies to the converted bytes: "é" takes two bytes in UTF-8 but counts as one
    // here.
    if (converted.bytes.size() > kMaxScnGrfPathLength) {
        if (problem != nullptr)
            *problem = "it is " + std::to_string(converted.bytes.size()) +
                       " bytes long, and a scene file holds at most " +
                       std::to_string(kMaxScnGrfPathLength);
        return std::nullopt;
    }
    return std::move(converted.bytes);
}

std::optional<std::vector<uint8_t>> BuildScn(const std::string& grfPathForGame,
                                             const Diagnostics& diagnostics) {
    std::optional<std::string> stored = StoredGrfPath(grfPathForGame);
    if (!stored)
        return std::nullopt;
    ContainerWriter writer(diagnostics);
    writer.RegisterName(kSectionName);
    writer.Open(1);
    ByteWriter& out = writer.Out();
    writer.BeginSection(kSectionName, container::kKindSceneHeader);
    out.U8(kSectionMarker);
    out.Zeros(3);
    out.CString(*stored);
    // Pads the section to its fixed size. The 5 is the marker, three zeros and the string's
    // terminating zero, so a 20-byte path is followed by kScnSectionSize - 25 zeros.
    out.Zeros(kScnSectionSize - 5 - stored->size());
    writer.EndSection();
    return writer.Finish();
}

bool WriteScn(const std::string& scnPath, const std::string& grfPath,
              const Diagnostics& diagnostics) {
    diagnostics.Print("Saving: '%s'\n", scnPath.c_str());
    auto bytes = BuildScn(GrfPathForGame(grfPath), diagnostics);
    // Without bytes the write is not attempted, so a refused path leaves an existing file as it
    // was.
    return bytes && WriteFileAtomically(scnPath, *bytes);
}

} // namespace ardunel
