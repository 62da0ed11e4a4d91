#pragma once

#include "ui/user_interface.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace ardunel {

// How much work a preview may cost: the dialog it sits in must come up at once, whatever the
// model. A larger file gets no preview; a model with more triangles shows an even sample of them.
struct ModelPreviewLimits {
    uint64_t maxFileBytes = uint64_t{16} << 20;
    // Text formats take several times as long per byte to read.
    uint64_t maxTextFileBytes = uint64_t{4} << 20;
    // Far more than a picture of a few hundred pixels a side can tell apart.
    size_t maxTriangles = 8000;
    // For the formats read in a child process.
    unsigned childSeconds = 3;
};

// The triangles of the model file at `path`, read with the readers the import uses (by the same
// endings), each mesh in its own coordinates. A file that cannot be read, or is too large, gives
// a caption and no triangles. Nothing is logged: the import that follows reports the file.
ModelPreview BuildModelPreview(const std::string& path, const ModelPreviewLimits& limits = {});

} // namespace ardunel
