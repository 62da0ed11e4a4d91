#pragma once

#include "model/scene.h"

#include <memory>
#include <string>
#include <string_view>

namespace ardunel {

class Reporter;

// The meshes of one text model hold at most this many faces in all. A mesh line copies a range
// of the model's faces, so a small file of overlapping ranges could otherwise ask for more
// memory than any machine has.
inline constexpr size_t kMaxTpmMeshFaces = size_t{1} << 22;

// Reads the text model at `path` into a new scene of its meshes and instances, with the values
// of its kscripts section attached to the meshes of the same name. Problems are logged line by
// line and the reading goes on. Nothing is returned, and nothing logged, when the file cannot
// be read, or holds text but no section header ("[geometry]", "[objects]", ...): it is no text
// model. An empty file is a model without objects.
std::unique_ptr<Scene> ReadTpmFile(Reporter& report, const std::string& path);

// The same over a model's text already in memory (in text mode); `path` names the file in the
// value reader's messages.
std::unique_ptr<Scene> ReadTpmText(Reporter& report, std::string_view text, const std::string& path,
                                   size_t maxMeshFaces = kMaxTpmMeshFaces);

} // namespace ardunel
