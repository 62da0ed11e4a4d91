#pragma once

#include <cstdint>

namespace ardunel {

struct LevelFiles;
struct PidDirectory;
struct PidEntry;
class VerificationState;

// Room for palettes in a texture directory.
inline constexpr int kPidPaletteRoom = 98;

// Reports the texture space and palettes the directory uses, entries with an unexpected occlusion
// value, and textures of the scene's meshes that the directory may lack.
void CheckPid(VerificationState& state, const PidDirectory& pid);

// Checks the texture pages against the size the compressed pages record and the directory's
// entries against the end of the pages. `pid` is null when the directory could not be read.
void CheckTexturePages(VerificationState& state, const LevelFiles& files, const PidDirectory* pid);

} // namespace ardunel
