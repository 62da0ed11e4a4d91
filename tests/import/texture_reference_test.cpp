#include "import/texture_reference.h"
#include "platform/file_system.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace ardunel {
namespace {

// The model "models/car.gltf" with its bitmaps laid out as the tools that make such files lay
// them out; each reference is looked up as those tools meant it.
TEST(FindReferencedTexture, FindsTheBitmapWhereTheToolPutIt) {
    test::TempDir dir;
    const std::string model = dir.File("models/car.gltf");
    dir.Write("models/car.gltf", "{}");
    dir.Write("models/textures/logo.png", "png");
    dir.Write("models/tex dir/my tex.png", "png");
    dir.Write("models/sub/t5.png", "png");
    dir.Write("models/Paint.PNG", "png");
    dir.Write("shared/wood.png", "png");
    dir.Write("models/beside.png", "png");
    dir.Write("models/folder.png/inside", "x");
    ASSERT_EQ(mkfifo(dir.File("models/pipe.png").c_str(), 0600), 0);
    struct Case {
        std::string reference;
        std::string found; // below the temporary folder; empty: not found
    } cases[] = {
        {"textures/logo.png", "models/textures/logo.png"},
        {"tex dir/my tex.png", "models/tex dir/my tex.png"},
        {"tex%20dir/my%20tex.png", "models/tex dir/my tex.png"},
        {"file:tex%20dir/my%20tex.png", "models/tex dir/my tex.png"},
        {"sub\\t5.png", "models/sub/t5.png"},
        {"TEXTURES/LOGO.PNG", "models/textures/logo.png"},
        {"paint.png", "models/Paint.PNG"},
        {"../shared/wood.png", "shared/wood.png"},
        {dir.File("shared/wood.png"), "shared/wood.png"},
        {"file://" + dir.File("shared/wood.png"), "shared/wood.png"},
        // Exported on another machine: only the file name still means something here.
        {"C:\\Users\\me\\Desktop\\beside.png", "models/beside.png"},
        {"elsewhere/beside.png", "models/beside.png"},
        {"nowhere/gone.png", ""},
        {"folder.png", ""},
        {"pipe.png", ""},
        {"bad%00zero.png", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        ReferencedTexture found = FindReferencedTexture(c.reference, model);
        EXPECT_EQ(found.source.reference, c.reference);
        if (c.found.empty()) {
            EXPECT_EQ(found.source.found, "");
            EXPECT_FALSE(found.source.tried.empty());
        } else {
            // Opened through the lookup that ignores case where the spelling does not exist.
            EXPECT_TRUE(
                std::filesystem::equivalent(ResolvePath(found.source.found), dir.File(c.found)))
                << found.source.found;
        }
    }
    // Places that are no regular file are passed over and named, never opened.
    for (const char* reference : {"folder.png", "pipe.png"}) {
        ReferencedTexture found = FindReferencedTexture(reference, model);
        ASSERT_EQ(found.notFiles.size(), 1u) << reference;
        EXPECT_EQ(found.notFiles[0], dir.File(std::string("models/") + reference));
    }
    // Every place looked at is kept, for the line that says the bitmap was not found.
    EXPECT_EQ(FindReferencedTexture("nowhere/gone.png", model).source.tried,
              (std::vector<std::string>{dir.File("models/nowhere/gone.png"),
                                        dir.File("models/gone.png")}));
}

} // namespace
} // namespace ardunel
