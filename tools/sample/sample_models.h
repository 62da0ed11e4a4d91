#pragma once

#include <string>

namespace ardunel {

// Writes a model directory into `directory` (which must exist): "crate.3ds" with its
// "crate.names.txt" and "crate.values.txt", the text model "lamp.tpm", and the 8-bit bitmaps the
// crate's materials name, one of them with an opacity map. Importing the directory into the
// sample level adds two meshes and their textures from the 3DS file and one mesh from the text
// model. False after writing the reason to `error`.
bool WriteSampleModels(const std::string& directory, std::string& error);

} // namespace ardunel
