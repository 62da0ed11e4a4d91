#pragma once

#include "import/three_ds_convert.h"
#include "import/three_ds_load.h"

#include <cstdint>
#include <string>

namespace ardunel {

// The model formats read with assimp, by file ending.
inline constexpr const char* kAssimpModelEndings[] = {".gltf", ".glb", ".obj", ".fbx", ".dae"};

// True when the path ends in one of kAssimpModelEndings, in any case.
bool IsAssimpModelPath(const std::string& path);

// The line reported when such a file gives nothing: assimp refused it, or the child process
// that reads it crashed, ran out of time or memory, or sent something unusable.
inline constexpr const char* kAssimpNotLoadedFormat =
    "      ERROR: could not load model file \"%s\": %s. (skipping)\n";

// Limits for loading model files of `modelBytes` bytes in all (a ".gltf" with its buffers):
// assimp keeps text formats in several copies while it parses them, and FBX arrays arrive
// compressed.
ChildLimits AssimpChildLimits(uint64_t modelBytes);

// Loads a model file with assimp in a child process, as LoadThreeDsModel does for 3DS files:
// triangulated, large meshes split to what a mesh record holds, and converted with
// ExtractAssimpModel to the level's axes. FBX files say their axes and unit; every other format
// is taken as +Y up in metres. Without `limits`, AssimpChildLimits of the file's size (with the
// ".bin" files beside a ".gltf") apply.
ThreeDsLoadResult LoadAssimpModel(const std::string& path, const ChildLimits* limits = nullptr);

// Reads a model file with LoadAssimpModel and hands its meshes, then its instances, to the sink;
// a file that gives nothing costs one ERROR line through `report`, and the result is false.
bool ConvertAssimpFile(const std::string& path, const ThreeDsSink& sink,
                       const ChildLimits* limits = nullptr);

} // namespace ardunel
