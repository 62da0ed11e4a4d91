/*
 * Writes the sample fixture to a temporary .3ds file, converts it into a recording sink and prints
 * what the sink received. The assertions cover only the write, the conversion and the number of
 * meshes; coordinates, faces, materials, instances and log lines are printed for a reader to
 * judge.
 */
#include <gtest/gtest.h>

#include "import/three_ds_convert.h"
#include "recording_sink.h"
#include "support/temp_dir.h"
#include "three_ds_fixture.h"

namespace ardunel::test {
namespace {

TEST(ThreeDsSmoke, SampleLoads) {
    TempDir dir;
    std::string path = dir.File("sample.3ds");
    // A failed write ends the test here, so a failure of the conversion below is not a missing
    // input.
    ASSERT_TRUE(WriteThreeDsFile(SampleFixture(), path));
    RecordingSink sink;
    ASSERT_TRUE(Convert3dsFile(path, sink.Sink()));
    ASSERT_EQ(sink.meshes.size(), 2u);
    for (auto& m : sink.meshes) {
        printf("mesh %s scale %g centre %g %g %g verts %zu faces %zu mats %zu\n", m->name.c_str(), m->scale, m->centre[0], m->centre[1], m->centre[2], m->vertices.size(), m->faces.size(), m->materials.size());
        for (auto& v : m->vertices) printf("  v %g %g %g uv %g %g n %g %g %g\n", v.position[0], v.position[1], v.position[2], v.uv[0], v.uv[1], v.normal[0], v.normal[1], v.normal[2]);
        for (auto& f : m->faces) printf("  f %u %u %u m %u fl %u\n", f.a, f.b, f.c, f.material, f.flags);
        for (auto& mt : m->materials) printf("  mat '%s' '%s' '%s'\n", mt.texture.c_str(), mt.opacity.c_str(), mt.bumpmap.c_str());
    }
    for (auto& i : sink.instances)
        printf("inst %s -> %s pos %g %g %g rot %g %g %g scale %g\n", i->name.c_str(), i->mesh->name.c_str(), i->position[0], i->position[1], i->position[2], i->rotation[0], i->rotation[1], i->rotation[2], i->scale);
    for (auto& l : sink.lines) printf("line %s", l.c_str());
}

} // namespace
} // namespace ardunel::test
