#pragma once

#include "writers/three_ds_writer.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ardunel::test {

// Small ".3ds" files for the tests, written with lib3ds's own writer (tools/writers) so that
// what the tests read is what the library produces.

using FixtureMaterial = ThreeDsMaterialPlan;
using FixtureFace = ThreeDsFacePlan;
using FixtureMesh = ThreeDsMeshPlan;
using FixtureNode = ThreeDsNodePlan;
using FixtureFile = ThreeDsFilePlan;
using ardunel::WriteThreeDsFile;

// The bytes WriteThreeDsFile writes for the fixture.
std::vector<uint8_t> ThreeDsFileBytes(const FixtureFile& fixture);

// The offset of the first chunk with the id `chunk` in a file's chunk tree, searched depth
// first through the container chunks lib3ds writes; for damaging files in tests.
std::optional<size_t> FindChunk(const std::vector<uint8_t>& bytes, uint16_t chunk);

// A file with a bit of everything: two meshes with texels and materials, nodes with pivot,
// instance name and keys, and a "$$$DUMMY" node.
FixtureFile SampleFixture();

} // namespace ardunel::test
