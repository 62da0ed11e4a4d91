#pragma once

#include "textures/pending_texture.h"

#include <string>

namespace ardunel {

// Looks for the bitmap a model file's map path means, where the tools that write such files put
// it: the path as stored when absolute, else beside the model file along the stored path, then
// the bare file name beside the model file. Each place is tried as stored and with a "file:"
// URI's prefix and %-escapes taken away; a name is matched ignoring case only where its exact
// spelling does not exist. A place that holds something other than a regular file (a directory,
// FIFO or device) is passed over, never opened, and named in `notFiles`.
struct ReferencedTexture {
    TextureSource source;
    std::vector<std::string> notFiles;
};
ReferencedTexture FindReferencedTexture(const std::string& reference, const std::string& modelPath);

} // namespace ardunel
