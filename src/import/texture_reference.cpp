/*
 * Finds the file a stored map path refers to by trying a short list of places in order.
 * FindReferencedTexture collects the spellings of the reference, the raw one and the one UriPath
 * decodes, turns them into candidate paths without duplicates and takes the first that is a
 * regular file. The places looked at are recorded, so the result also tells where the search went.
 */
#include "import/texture_reference.h"

#include "base/paths.h"
#include "platform/file_system.h"

#include <algorithm>
#include <optional>

namespace ardunel {

namespace {

std::optional<int> HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return std::nullopt;
}

// The path a URI-style reference spells: without "file://" or "file:", %-escapes decoded.
// Nothing when it spells no other path, or an escape would give a zero byte.
std::optional<std::string> UriPath(const std::string& reference) {
    std::string path = reference;
    for (const char* prefix : {"file://", "file:"})
        if (path.starts_with(prefix)) {
            path.erase(0, std::char_traits<char>::length(prefix));
            break;
        }
    std::string decoded;
    decoded.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        // A percent sign without two hex digits after it is copied as it stands. Decoding is done
        // once: "%2520" gives "%20".
        if (path[i] == '%' && i + 2 < path.size()) {
            std::optional<int> high = HexDigit(path[i + 1]);
            std::optional<int> low = HexDigit(path[i + 2]);
            if (high && low) {
                const char byte = static_cast<char>(*high * 16 + *low);
                if (byte == '\0')
                    return std::nullopt;
                decoded += byte;
                i += 2;
                continue;
            }
        }
        decoded += path[i];
    }
    if (decoded == reference)
        return std::nullopt;
    return decoded;
}

bool IsAbsolute(const std::string& path) {
    return !path.empty() && IsPathSeparator(path.front());
}

// "C:\maps\wood.png": a place on the modeller's machine, which no place here spells.
bool IsDrivePath(const std::string& path) {
    return path.size() >= 2 && path[1] == ':';
}

} // namespace

ReferencedTexture FindReferencedTexture(const std::string& reference,
                                        const std::string& modelPath) {
    const std::string modelDirectory = SplitPath(WithDirectory(modelPath)).first;
    std::vector<std::string> spellings = {reference};
    if (std::optional<std::string> path = UriPath(reference))
        spellings.push_back(*path);

    std::vector<std::string> places;
    auto add = [&places](std::string place) {
        if (!place.empty() && std::find(places.begin(), places.end(), place) == places.end())
            places.push_back(std::move(place));
    };
    // Full paths of both spellings come before the bare names. With the model in "m/",
    // "t/a%20b.png" is tried as "m/t/a%20b.png", "m/t/a b.png", "m/a%20b.png" and "m/a b.png".
    for (const std::string& spelling : spellings)
        if (!IsDrivePath(spelling))
            add(IsAbsolute(spelling) ? spelling : modelDirectory + spelling);
    // Drive paths, left out above, still get a try by their file name.
    for (const std::string& spelling : spellings)
        add(modelDirectory + std::string(FileNameOf(spelling)));

    ReferencedTexture result;
    result.source.reference = reference;
    for (const std::string& place : places) {
        result.source.tried.push_back(place);
        if (!PathExists(place))
            continue;
        if (!IsRegularFile(place)) {
            result.notFiles.push_back(place);
            continue;
        }
        result.source.found = place;
        break;
    }
    return result;
}

} // namespace ardunel
