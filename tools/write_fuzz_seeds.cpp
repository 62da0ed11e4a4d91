// Writes the seed corpora of the fuzz targets from the project's own writers, assimp's exporter
// and the tests' fixtures:
//   write_fuzz_seeds CORPUS_DIR
// gives CORPUS_DIR/<target>/<seed> for the model, image, texture page and save journal targets;
// scripts/fuzz starts each target from fuzz/corpus/<target>. Run it with CORPUS_DIR fuzz/corpus
// when a format changes, and commit what changed. Seeds of the same name are replaced, others kept.
// Exits with 1, and says which seed, when one cannot be made or written.

#include "formats/textures/pid_writer.h"
#include "import/assimp_load.h"
#include "import/three_ds_wire.h"
#include "support/assimp_scene.h"
#include "support/encoded_images.h"
#include "support/exif_segment.h"
#include "support/sample_journals.h"
#include "support/temp_dir.h"
#include "support/texture_pages_fixture.h"
#include "three_ds_fixture.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ardunel {
namespace {

namespace fs = std::filesystem;

class SeedWriter {
public:
    explicit SeedWriter(fs::path corpus) : corpus_(std::move(corpus)) {}

    bool Ok() const { return ok_; }

    void Write(const std::string& target, const std::string& name,
               const std::vector<uint8_t>& bytes) {
        if (bytes.empty())
            return Fail(target, name, "could not be made");
        std::error_code error;
        fs::create_directories(corpus_ / target, error);
        std::ofstream out(corpus_ / target / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (error || !out.flush())
            Fail(target, name, "could not be written");
    }

    void Fail(const std::string& target, const std::string& name, const char* what) {
        std::fprintf(stderr, "write_fuzz_seeds: %s/%s %s\n", target.c_str(), name.c_str(), what);
        ok_ = false;
    }

private:
    fs::path corpus_;
    bool ok_ = true;
};

test::FixtureFile SmoothedWithTexels() {
    test::FixtureFile file;
    file.materials = {{"Bark", "bark.bmp", "", "barkbump.bmp"}};
    test::FixtureMesh trunk;
    trunk.name = "Trunk";
    trunk.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 0.5f, 2}};
    trunk.texels = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}};
    trunk.faces = {
        {0, 1, 4, "Bark", 1}, {1, 2, 4, "Bark", 1}, {2, 3, 4, "Default", 1}, {3, 0, 4, "", 2}};
    file.meshes = {trunk};
    test::FixtureNode node;
    node.name = "Trunk";
    node.id = 1;
    node.pivot = {0.5f, 0.5f, 0};
    node.position = {3, 4, 5};
    node.rotation = {{{1, 0, 0}, 1.0f}};
    node.scale = {1.5f, 1.5f, 1.5f};
    file.nodes = {node};
    return file;
}

// Two meshes, one placed twice and turned, a textured material: what most model files hold.
test::ScenePlan SmallScene() {
    test::ScenePlan plan;
    plan.materials = {{"Bark", "maps/bark.bmp", {1, 1, 1}}, {"Plain", "", {0.2f, 0.4f, 0.6f}}};
    plan.meshes = {{"Crate",
                    {{0, 0, 0}, {4, 0, 0}, {0, 0, -2}, {0, 1, 0}},
                    {{0, 0}, {1, 0}, {0, 1}, {0.5f, 0.5f}},
                    {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}},
                    0},
                   {"Slab", {{-1, 0, 1}, {1, 0, 1}, {1, 0, -1}}, {}, {{0, 1, 2}}, 1}};
    plan.nodes = {{"Crate01", {0}, {10, 30, -20}, {0, 1, 0}, 0.5f, {2, 2, 2}},
                  {"Crate02", {0}, {-5, 1, 0}},
                  {"", {1}}};
    return plan;
}

// The import target takes a byte that picks the file's ending, then the file; the conversion
// target takes any bytes, and a file is as good a start as any.
void WriteExportedSeed(SeedWriter& seeds, const std::string& name, const char* format) {
    const std::string ending = name.substr(name.rfind('.'));
    const auto* endings = std::begin(kAssimpModelEndings);
    const auto* found = std::find(endings, std::end(kAssimpModelEndings), ending);
    test::TempDir scratch;
    if (found == std::end(kAssimpModelEndings) ||
        !test::ExportScene(SmallScene(), format, scratch.File(name)))
        return seeds.Fail("fuzz_assimp_import", name, "could not be exported");
    const std::vector<uint8_t> file = test::ReadFileBytes(scratch.File(name));
    std::vector<uint8_t> input{static_cast<uint8_t>(found - endings)};
    input.insert(input.end(), file.begin(), file.end());
    seeds.Write("fuzz_assimp_import", name, input);
    seeds.Write("fuzz_assimp_convert", name, file);
}

// A glTF whose node carries properties of every kind (Blender writes custom properties so),
// its buffer inside the file.
void WriteExtrasSeed(SeedWriter& seeds) {
    const std::string gltf =
        R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"name":"Door",)"
        R"("mesh":0,"extras":{"Class":"Door","Health":25,"Speed":1.5,"Locked":true,)"
        R"("Tags":[1,"x",[3]],"Big":12345678901,"Sub":{"a":{"b":null}}}}],"meshes":[{"name":"0",)"
        R"("primitives":[{"attributes":{"POSITION":0},"indices":1}]}],"buffers":[{"byteLength":42,)"
        R"("uri":"data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8)"
        R"(AAAAAAAAAQACAA=="}],"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},)"
        R"({"buffer":0,"byteOffset":36,"byteLength":6}],"accessors":[{"bufferView":0,)"
        R"("componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},)"
        R"({"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}]})";
    const auto* endings = std::begin(kAssimpModelEndings);
    const auto* found =
        std::find_if(endings, std::end(kAssimpModelEndings),
                     [](const char* ending) { return std::string(ending) == ".gltf"; });
    if (found == std::end(kAssimpModelEndings))
        return seeds.Fail("fuzz_assimp_import", "extras.gltf", "has no ending to pick");
    std::vector<uint8_t> input{static_cast<uint8_t>(found - endings)};
    input.insert(input.end(), gltf.begin(), gltf.end());
    seeds.Write("fuzz_assimp_import", "extras.gltf", input);
}

void WriteModelSeeds(SeedWriter& seeds) {
    WriteExportedSeed(seeds, "scene.glb", "glb2");
    WriteExportedSeed(seeds, "scene.obj", "objnomtl");
    WriteExportedSeed(seeds, "scene.dae", "collada");
    WriteExportedSeed(seeds, "scene.fbx", "fbxa");
    WriteExtrasSeed(seeds);

    seeds.Write("fuzz_3ds_import", "sample.3ds", test::ThreeDsFileBytes(test::SampleFixture()));
    seeds.Write("fuzz_3ds_import", "smoothed.3ds", test::ThreeDsFileBytes(SmoothedWithTexels()));
    test::FixtureFile nodesOnly;
    test::FixtureNode dummy;
    dummy.name = "$$$DUMMY";
    dummy.id = 7;
    nodesOnly.nodes = {dummy};
    seeds.Write("fuzz_3ds_import", "dummy-only.3ds", test::ThreeDsFileBytes(nodesOnly));
}

void WriteWireSeeds(SeedWriter& seeds) {
    ThreeDsMesh mesh;
    mesh.name = "Crate";
    mesh.scale = 2;
    mesh.centre = {0.5f, 0, 1};
    mesh.vertices = {{{-1, -1, 0}, {0, 0}, {0, 0, 1}},
                     {{1, -1, 0}, {1, 0}, {0, 0, 1}},
                     {{1, 1, 0}, {1, 1}, {0, 0, 1}}};
    mesh.faces = {{0, 1, 2, 0}, {0, 1, 5, 1}};
    mesh.materials = {{"a.bmp", "", ""}, {"b.bmp", "bmask.bmp", "bbump.bmp"}};
    ThreeDsNode node;
    node.name = "Crate";
    node.instanceName = "Crate01";
    node.pivot = {1, 0, 0};
    node.position = {10, 0, 0};
    node.rotation = {0, 0, 0.38268343f, 0.9238795f};
    node.scale = {2, 2, 2};
    seeds.Write("fuzz_3ds_wire", "mesh-and-node",
                EncodeThreeDsMessage(ThreeDsWireStatus::Loaded, {mesh}, {node}));
    seeds.Write("fuzz_3ds_wire", "texture-reference",
                EncodeThreeDsMessage(ThreeDsWireStatus::Loaded, {mesh}, {node}, {}, {},
                                     {{"a.bmp", "maps/sub dir/a.bmp"}, {"b.bmp", "file:b%20.bmp"}},
                                     {{std::string(64, 'N'), std::string(90, 'N')}}));
    const ThreeDsProperties properties{"Crate",
                                       {{0, ValueType::String, "Class", "Crate", 0},
                                        {0, ValueType::Group, "Tags", "", 0},
                                        {1, ValueType::Int, "Tags", "", 7},
                                        {1, ValueType::Float, "Tags", "", 0x3fc00000},
                                        {0, ValueType::Bool, "Locked", "", 1}},
                                       2};
    seeds.Write("fuzz_3ds_wire", "properties",
                EncodeThreeDsMessage(ThreeDsWireStatus::Loaded, {mesh}, {node}, {}, {}, {}, {},
                                     {properties}));
    seeds.Write("fuzz_3ds_wire", "not-loadable",
                EncodeThreeDsMessage(ThreeDsWireStatus::NotLoadable, {}, {}));
    ThreeDsMesh empty;
    empty.name = "Empty";
    seeds.Write("fuzz_3ds_wire", "empty-mesh",
                EncodeThreeDsMessage(ThreeDsWireStatus::Loaded, {empty}, {}));
}

void WriteImageSeeds(SeedWriter& seeds) {
    const RgbaImage picture = test::Picture(12, 6, true);
    const std::pair<const char*, test::Format> images[] = {{"alpha.png", test::Format::Png},
                                                           {"alpha.tga", test::Format::Tga},
                                                           {"alpha.bmp", test::Format::Bmp},
                                                           {"colour.bmp", test::Format::Bmp24},
                                                           {"colour.jpg", test::Format::Jpeg}};
    for (const auto& [name, format] : images)
        seeds.Write("fuzz_image_convert", name, test::Encode(picture, format));
    // Photos turned by their EXIF orientation, in both byte orders of its TIFF data.
    const std::vector<uint8_t> jpeg = test::Encode(picture, test::Format::Jpeg);
    seeds.Write("fuzz_image_convert", "exif-rotated.jpg",
                test::WithSegment(jpeg, test::ExifSegment({.orientation = 6})));
    seeds.Write("fuzz_image_convert", "exif-transversed-mm.jpg",
                test::WithSegment(jpeg, test::ExifSegment({.bigEndian = true, .orientation = 7})));
}

// The pages target takes the directory's size in four bytes, the directory, then the pages. The
// cut-short seed ends the pages inside the 8 x 8 entry of the partial block, so that an entry
// drawn only in part and outlined as damaged is among the paths from the start.
void WriteTexturePagesSeeds(SeedWriter& seeds) {
    const std::vector<uint8_t> pid = SerializePid(test::MixedDirectory());
    const std::vector<uint8_t> pages = test::PatternPages(2 * test::kBlock + test::kBlock / 2);
    const std::pair<const char*, size_t> seedPages[] = {
        {"mixed", pages.size()}, {"cut-short", 2 * test::kBlock + 512 * 6 + 4}};
    for (const auto& [name, size] : seedPages) {
        std::vector<uint8_t> seed;
        for (int i = 0; i < 4; ++i)
            seed.push_back(static_cast<uint8_t>(pid.size() >> (8 * i)));
        seed.insert(seed.end(), pid.begin(), pid.end());
        seed.insert(seed.end(), pages.begin(), pages.begin() + static_cast<ptrdiff_t>(size));
        seeds.Write("fuzz_texture_pages", name, seed);
    }
}

// Journals are read relative to the folder they lie in; the target reads them in one of its own.
void WriteSaveJournalSeeds(SeedWriter& seeds) {
    const std::pair<const char*, SaveJournal> journals[] = {
        {"empty", SaveJournal{}}, {"import", test::ImportJournal()}, {"wide", test::WideJournal()}};
    for (const auto& [name, journal] : journals)
        seeds.Write("fuzz_save_journal", name, EncodeSaveJournal(journal, test::kJournalFolder));
}

} // namespace
} // namespace ardunel

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_fuzz_seeds CORPUS_DIR\n");
        return 2;
    }
    ardunel::SeedWriter seeds{std::filesystem::path(argv[1])};
    ardunel::WriteModelSeeds(seeds);
    ardunel::WriteWireSeeds(seeds);
    ardunel::WriteImageSeeds(seeds);
    ardunel::WriteTexturePagesSeeds(seeds);
    ardunel::WriteSaveJournalSeeds(seeds);
    return seeds.Ok() ? 0 : 1;
}
