#pragma once

#include "model/scene.h"
#include "platform/diagnostics.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ardunel {

class ByteStream;

// Why a geometry file did not load.
enum class LoadFailureKind {
    None,
    CannotOpen,      // the file cannot be opened, or is a damaged compressed file
    NotAFile,        // a FIFO, device, directory or socket, which is never opened
    NotASceneFile,   // no header, or the magic number differs
    NoInstanceTable, // the file has no ".region" section
    NoValueTable,    // the file has no ".valuetable" section
    Damaged,         // a record, count or reference that the data cannot hold
    Cancelled,       // the user cancelled the action between two sections
};

// What a read that succeeded had to leave out: instances whose mesh or name the file lacks, and
// value groups that no mesh could take (one shared by two meshes, say). A save writes only what
// was read, so these are lost at the next save.
struct LoadLosses {
    uint32_t droppedInstances = 0;
    std::vector<std::string> firstDropped; // names where the file has them, else "#index"
    uint32_t unattachedValues = 0;

    bool Any() const { return droppedInstances > 0 || unattachedValues > 0; }
};

struct LoadFailure {
    LoadFailureKind kind = LoadFailureKind::None;
    // What was wrong, in a few words, for damaged files; for NotAFile, NotAFileReason.
    std::string detail;
    // Also set when the read succeeded.
    LoadLosses losses;
};

// A sentence for the user: "the file is not a scene file" and the like.
std::string DescribeLoadFailure(const LoadFailure& failure);

// Replaces the contents of `scene` with the geometry file at `path`, which may be stored
// compressed. True when the file was read. On failure the scene is empty, except when the
// file lacks its instance or value table: then the meshes read so far stay. Progress lines go
// to `diagnostics`; the caller reports failures to the user (`failure` says why).
bool LoadScene(Scene& scene, const std::string& path, const Diagnostics& diagnostics,
               LoadFailure* failure = nullptr);
// The same over a stream, and over the bytes of a file (compressed or not).
bool LoadScene(Scene& scene, ByteStream& stream, const Diagnostics& diagnostics,
               LoadFailure* failure = nullptr);
bool LoadSceneFromBytes(Scene& scene, std::span<const uint8_t> bytes,
                        const Diagnostics& diagnostics, LoadFailure* failure = nullptr);
// Receives the objects of a geometry file one at a time, in the order LoadScene would list them
// (instances left out of the read are not handed over). Neither object outlives the call, and
// an instance's mesh carries only its name: no values are handed over.
class SceneVisitor {
public:
    virtual ~SceneVisitor() = default;
    virtual void VisitMesh(const Mesh& mesh) = 0;
    virtual void VisitInstance(const Instance& instance) = 0;
};

// Reads the geometry file in `bytes` (not compressed) with the reader and checks of LoadScene,
// handing each mesh and instance to `visitor` instead of keeping them: comparing a file with the
// scene it was written from then takes a fraction of the memory of a second loaded scene. The
// value table is checked as a load checks it but not kept, so the losses count no values left
// without a mesh. True when the file was read whole; on failure the visitor may have seen part
// of it.
bool VisitSceneBytes(std::span<const uint8_t> bytes, SceneVisitor& visitor,
                     const Diagnostics& diagnostics, LoadFailure* failure = nullptr);
// Reads only what names textures, with the reader and checks of LoadScene: every mesh's name,
// materials and values, and the instances. The meshes' geometry records are not read, so the
// meshes have no vertices or faces, and damage in those records goes unnoticed.
bool LoadSceneMaterials(Scene& scene, const std::string& path, const Diagnostics& diagnostics,
                        LoadFailure* failure = nullptr);
// Loads as LoadScene does and refuses exactly the files it refuses, but the meshes keep only
// their decoded geometry, not the records as read: less memory and fewer copies for a level
// that is checked or counted and not written. Such a scene must not be written over a level
// file: its records would be rebuilt, not copied.
bool LoadSceneToRead(Scene& scene, const std::string& path, const Diagnostics& diagnostics,
                     LoadFailure* failure = nullptr);

// The bytes of a geometry file holding the meshes and instances of `view`. Sets `dirRef` of
// every mesh, the references in kept records, and `tableIndex` and `nameOrdinal` of every
// value written. Empty, which no geometry file is, when the records written do not match the
// directory planned for them.
std::vector<uint8_t> BuildGrf(const SceneView& view, const Diagnostics& diagnostics);

// Writes a geometry file. The file is replaced as a whole: on any failure the old file is left
// as it was and the result is false.
bool WriteGrf(Scene& scene, const std::string& path, const Diagnostics& diagnostics);
bool WriteGrf(const SceneView& view, const std::string& path, const Diagnostics& diagnostics);

// A scene file holds the path of its geometry file in a block of this many bytes, with a
// 4-byte word before it and a 0 byte after it.
inline constexpr size_t kScnSectionSize = 1348;
inline constexpr size_t kMaxScnGrfPathLength = kScnSectionSize - 5;

// The path of the geometry file at `grfPath`, a path of this system, in the form the game sees
// it under Wine (see WindowsPathForWine); a relative path is taken from the current directory.
std::string GrfPathForGame(const std::string& grfPath);

// What a scene file stores for `grfPathForGame`: the path in Windows-1252, the code page the
// game reads it in. Nothing when the path holds a character that code page lacks or does not
// fit; `problem`, when given, then says why in words for the user.
std::optional<std::string> StoredGrfPath(const std::string& grfPathForGame,
                                         std::string* problem = nullptr);

// The bytes of a scene file naming `grfPathForGame` (stored as StoredGrfPath gives it), or
// nothing when StoredGrfPath refuses the path.
std::optional<std::vector<uint8_t>> BuildScn(const std::string& grfPathForGame,
                                             const Diagnostics& diagnostics);
// Writes the scene file at `scnPath` naming the geometry file at `grfPath`, a path of this
// system that is stored in the form the game sees it under Wine. False when the path cannot be
// stored or the file cannot be written; the old file is then left as it was.
bool WriteScn(const std::string& scnPath, const std::string& grfPath,
              const Diagnostics& diagnostics);

} // namespace ardunel
