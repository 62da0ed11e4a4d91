#include "base/strings.h"
#include "formats/bitmaps/bitmap8.h"
#include "formats/textures/pid_reader.h"
#include "formats/textures/texture_packer.h"
#include "level/level_files.h"
#include "model/scene.h"
#include "platform/file_system.h"
#include "platform/path_parts.h"
#include "textures/texture_add.h"
#include "textures/texture_convert.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <unordered_set>

namespace ardunel {

namespace {

constexpr const char* kOccluderFileName = "soccludet2.bmp";

std::unordered_set<TextureId> LevelTextureIds(const std::string& pidPath) {
    PidDirectory directory;
    // A directory that cannot be read holds no textures: every texture counts as new.
    ReadPid(directory, pidPath);
    std::unordered_set<TextureId> ids;
    for (const PidEntry& entry : directory.entries)
        ids.insert(entry.id);
    return ids;
}

// Whether the file starts as a bitmap with 8 bits per pixel does.
bool DeclaresEightBitBmp(const std::string& path) {
    FileHandle file = OpenFile(path, "rb");
    uint8_t header[30] = {};
    if (!file || std::fread(header, 1, sizeof header, file.get()) != sizeof header)
        return false;
    return header[0] == 'B' && header[1] == 'M' && header[28] == 8 && header[29] == 0;
}

const char* Flag(bool shown, const char* text) {
    return shown ? text : "";
}

// One pass over the materials, with what it learnt so far.
class TextureScan {
public:
    TextureScan(const TextureAddEnvironment& env, const std::string& pidPath,
                const std::string& textureDirectory, ReplaceMode replace)
        : env_(env), report_(env.report), levelIds_(LevelTextureIds(pidPath)),
          textureDirectory_(textureDirectory), replace_(replace) {}

    void Visit(const Mesh& mesh, Material& material);

    PendingTextures TakePending() { return std::move(pending_); }

private:
    // The end of a line about a texture that cannot be used, which is part of its problem's
    // text. A texture the level already holds keeps its names; a new one is dropped from the
    // material (DropUnusable).
    const char* UnusableTail(bool exists) const {
        if (exists)
            return ".\n";
        return env_.dropsFromMaterials ? ", texture set to empty.\n" : ", not added.\n";
    }
    static void DropUnusable(Material& material, bool exists) {
        if (!exists)
            material = Material{};
    }
    enum class Verdict { Unusable, Usable, ToConvert };
    Verdict Check(Material& material, const std::string& path, bool exists,
                  const TextureSource* source = nullptr);
    void ReportNotFound(const Material& material, const TextureSource* source, const char* tail);
    void Queue(TextureId id, PendingTexture&& pending);
    void ReportConversionProblem(const Material& material, const TextureConversion& conversion,
                                 const char* tail);
    void ReportConverted(const Material& material, const TextureConversion& conversion,
                         const ConvertedTexture& converted);

    // A true-colour image waiting for the conversion at the end of the scan.
    struct ToConvert {
        Material* material;
        TextureId id;
        bool exists;
        PendingTexture pending;
        ImageSource source;
    };
    std::vector<ToConvert> toConvert_;

public:
    // Converts the true-colour images the scan found, several at a time, then queues them or
    // drops them in the order they were found.
    void ConvertImages();

private:
    void CheckOpacityMap(const std::string& path);

    const TextureSource* SourceNamed(std::string_view name) const {
        if (env_.textureSources == nullptr)
            return nullptr;
        auto found = env_.textureSources->find(std::string(name));
        return found == env_.textureSources->end() ? nullptr : &found->second;
    }

    const EmbeddedImage* EmbeddedImageNamed(std::string_view name) const {
        if (env_.embeddedImages == nullptr)
            return nullptr;
        auto found = env_.embeddedImages->find(std::string(name));
        return found == env_.embeddedImages->end() ? nullptr : &found->second;
    }

    const TextureAddEnvironment& env_;
    Reporter& report_;
    std::unordered_set<TextureId> levelIds_;
    const std::string& textureDirectory_;
    ReplaceMode replace_;
    bool ignoredNoteShown_ = false;
    PendingTextures pending_;
};

// False (after saying why) when the material's bitmap cannot be queued. The whole bitmap is read
// now, so that one the save could not take is dropped before the user is asked to save.
// A model's map path names the places looked at; any other texture was looked for in the texture
// directory alone.
void TextureScan::ReportNotFound(const Material& material, const TextureSource* source,
                                 const char* tail) {
    if (source == nullptr) {
        report_.Problem({ProblemCode::TextureNotFound, ObjectKind::Texture, material.texture},
                        "      WARNING: could not find \"%s\" in texture path \"%s\"%s",
                        material.texture.c_str(), textureDirectory_.c_str(), tail);
        return;
    }
    std::string places;
    for (const std::string& place : source->tried)
        places += (places.empty() ? "\"" : ", \"") + place + "\"";
    report_.Problem({ProblemCode::TextureNotFound, ObjectKind::Texture, material.texture},
                    "      WARNING: could not find \"%s\" (the model names \"%s\"; looked at %s)%s",
                    material.texture.c_str(), source->reference.c_str(), places.c_str(), tail);
}

TextureScan::Verdict TextureScan::Check(Material& material, const std::string& path, bool exists,
                                        const TextureSource* source) {
    if (std::string reason = NotAFileReason(path); !reason.empty()) {
        report_.Problem({ProblemCode::TextureNotAFile, ObjectKind::File, path},
                        "      ERROR: \"%s\" %s%s", path.c_str(), reason.c_str(),
                        UnusableTail(exists));
        DropUnusable(material, exists);
        return Verdict::Unusable;
    }
    if (!CanOpen(path, "r")) {
        if (env_.ignoreTextures.contains(material.texture)) {
            // Known false alarms are no problem of the user's models: the note is a finding and
            // leaves the save question as it is.
            if (!ignoredNoteShown_)
                report_.Finding(ProblemCode::TextureIgnored,
                                "NOTE: Some textures known to cause verification problems were "
                                "ignored. (see file \"Ardunel.ignoretextures.txt\")\n");
            ignoredNoteShown_ = true;
            return Verdict::Unusable;
        }
        ReportNotFound(material, source, UnusableTail(exists));
        DropUnusable(material, exists);
        return Verdict::Unusable;
    }
    auto bitmap = LoadBitmap8(path, env_.diagnostics);
    // An 8-bit bitmap the reader refused is damaged, not one to convert.
    if (!bitmap && IsConvertibleImageName(path) && !DeclaresEightBitBmp(path))
        return Verdict::ToConvert;
    if (!bitmap) {
        report_.Problem({ProblemCode::TextureNot8Bit, ObjectKind::Texture, material.texture, path},
                        "      ERROR: \"%s\" is not a valid 8bit palette BMP file%s",
                        material.texture.c_str(), UnusableTail(exists));
        DropUnusable(material, exists);
        return Verdict::Unusable;
    }
    // An image larger than a page fits no packer; refusing it now keeps the save from running
    // out of space over it.
    if (bitmap->width > kPageSize || bitmap->height > kPageSize) {
        report_.Problem({ProblemCode::TextureTooLarge, ObjectKind::Texture, material.texture, path},
                        "      ERROR: \"%s\" is %dx%d pixels, larger than a texture page "
                        "(%dx%d)%s",
                        material.texture.c_str(), bitmap->width, bitmap->height, kPageSize,
                        kPageSize, UnusableTail(exists));
        DropUnusable(material, exists);
        return Verdict::Unusable;
    }
    return Verdict::Usable;
}

// Says why a true-colour image could not be converted, with the line's start the scan's.
void TextureScan::ReportConversionProblem(const Material& material,
                                          const TextureConversion& conversion, const char* tail) {
    const char* name = material.texture.c_str();
    switch (conversion.problem) {
    case ConversionProblem::None:
        return;
    case ConversionProblem::NotAnImage:
        report_.Problem({ProblemCode::TextureNotAnImage, ObjectKind::Texture, name},
                        "      ERROR: \"%s\" is neither an 8bit palette BMP file nor a PNG, TGA, "
                        "JPEG or BMP image that can be read whole%s",
                        name, tail);
        return;
    case ConversionProblem::DecoderFailed:
        report_.Problem({ProblemCode::TextureDamaged, ObjectKind::Texture, name},
                        "      ERROR: \"%s\" is damaged: the image decoder failed on it%s", name,
                        tail);
        return;
    case ConversionProblem::CouldNotStart:
        report_.Problem({ProblemCode::TextureDecoderNotStarted, ObjectKind::Texture, name},
                        "      ERROR: \"%s\" could not be decoded: no process could be started%s",
                        name, tail);
        return;
    case ConversionProblem::NotTextureSize:
        report_.Problem({ProblemCode::TextureBadSize, ObjectKind::Texture, name},
                        "      ERROR: \"%s\" is %dx%d pixels; a converted texture must be a "
                        "power of two wide and high, at most %dx%d (resize it, or let the "
                        "import resize it: --resize-textures or the Import Options)%s",
                        name, conversion.width, conversion.height, kPageSize, kPageSize, tail);
        return;
    case ConversionProblem::NoPalette:
        report_.Problem({ProblemCode::TextureNoPalette, ObjectKind::Texture, name},
                        "      ERROR: \"%s\" could not be reduced to a palette of 256 colours%s",
                        name, tail);
        return;
    }
}

// True-colour images become the 8-bit textures the level needs during the scan, so that one the
// save could not take is dropped before the user is asked to save. They are converted together
// at its end: each is decoded in a child process of its own and reduced to a palette, and
// several run at once.
void TextureScan::ConvertImages() {
    // Materials that share an image share its conversion: each image is decoded and reduced to
    // a palette once, and said to be converted once.
    std::vector<ImageSource> sources;
    std::map<std::pair<std::string, const uint8_t*>, size_t> sourceIndex;
    std::vector<size_t> sourceOf;
    for (const ToConvert& image : toConvert_) {
        auto key = std::make_pair(image.source.path, image.source.bytes.data());
        auto [at, added] = sourceIndex.emplace(key, sources.size());
        if (added)
            sources.push_back(image.source);
        sourceOf.push_back(at->second);
    }
    env_.report.BeginStep("Converting textures", sources.size());
    std::vector<TextureConversion> conversions =
        ConvertTextureImages(sources, env_.resizeTextures, env_.report.Progress());
    std::vector<std::shared_ptr<const ConvertedTexture>> converted(sources.size());
    for (size_t i = 0; i < toConvert_.size(); ++i) {
        if (env_.report.Stopped())
            break;
        ToConvert& image = toConvert_[i];
        TextureConversion& conversion = conversions[sourceOf[i]];
        std::shared_ptr<const ConvertedTexture>& shared = converted[sourceOf[i]];
        Material& material = *image.material;
        if (!conversion.texture && shared == nullptr) {
            ReportConversionProblem(material, conversion, UnusableTail(image.exists));
            DropUnusable(material, image.exists);
            continue;
        }
        if (shared == nullptr) {
            shared = std::make_shared<const ConvertedTexture>(std::move(*conversion.texture));
            ReportConverted(material, conversion, *shared);
        }
        image.pending.converted = shared;
        Queue(image.id, std::move(image.pending));
    }
    toConvert_.clear();
}

void TextureScan::ReportConverted(const Material& material, const TextureConversion& conversion,
                                  const ConvertedTexture& converted) {
    if (conversion.resized)
        report_.Log("  Resized texture: %s from %dx%d to %dx%d\n", material.texture.c_str(),
                    conversion.width, conversion.height, converted.bitmap.width,
                    converted.bitmap.height);
    report_.Log("  Converted texture: %s (%dx%d, %d colours%s, colour error %.1f)\n",
                material.texture.c_str(), converted.bitmap.width, converted.bitmap.height,
                converted.bitmap.paletteCount,
                converted.transparent ? " with transparent entry 0" : "", converted.colourError);
}

// An opacity map that is there but cannot be read leaves its texture as it is, with palette
// entry 0 still the transparent colour; the user hears of it before the save question.
void TextureScan::CheckOpacityMap(const std::string& path) {
    if (std::string reason = NotAFileReason(path); !reason.empty()) {
        report_.Problem({ProblemCode::TextureOpacityUnreadable, ObjectKind::File, path},
                        "      WARNING: opacity map \"%s\" %s.\n", path.c_str(), reason.c_str());
        return;
    }
    if (CanOpen(path, "r") && !LoadBitmap8(path, env_.diagnostics))
        report_.Problem({ProblemCode::TextureOpacityUnreadable, ObjectKind::File, path},
                        "      WARNING: opacity map \"%s\" is not a valid 8bit palette BMP "
                        "file.\n",
                        path.c_str());
}

void TextureScan::Visit(const Mesh& mesh, Material& material) {
    if (material.texture.empty())
        return;
    const TextureId id = MaterialTextureId(mesh, material);
    const bool exists = levelIds_.contains(id);
    if (exists && replace_ == ReplaceMode::Ask) {
        BoxAnswer answer = env_.ui.ShowMessageBox(
            BoxOwner::MessageWindow, "Ardunel",
            "Some textures already exist in level, replace them?", BoxButtons::YesNoDefaultNo);
        replace_ = answer == BoxAnswer::Yes ? ReplaceMode::Always : ReplaceMode::Never;
    }

    const std::string_view textureFile = FileNameOf(material.texture);
    PendingTexture pending;
    // A model's map path, found, is the bitmap its modeller saw; one not found leaves the
    // texture directory to look in, as for any other material.
    const TextureSource* source = SourceNamed(textureFile);
    pending.path = source != nullptr && !source->found.empty()
                       ? source->found
                       : textureDirectory_ + std::string(textureFile);
    if (!material.opacity.empty()) {
        const std::string_view opacityFile = FileNameOf(material.opacity);
        const TextureSource* opacity = SourceNamed(opacityFile);
        pending.opacityPath = opacity != nullptr && !opacity->found.empty()
                                  ? opacity->found
                                  : textureDirectory_ + std::string(opacityFile);
    }
    pending.replaced = exists;
    pending.occlusion = EqualsIgnoringCase(textureFile, kOccluderFileName);

    if (exists && replace_ == ReplaceMode::Never) {
        if (report_.Detailed())
            report_.Log("  Skipped existing texture: %s\n", std::string(textureFile).c_str());
        return;
    }
    // An image the model file holds is the texture its modeller saw, whatever the texture
    // directory has under that name.
    if (const EmbeddedImage* image = EmbeddedImageNamed(textureFile)) {
        pending.path = image->modelPath + "/" + std::string(textureFile);
        toConvert_.push_back({&material, id, exists, std::move(pending), {{}, image->bytes}});
        return;
    }
    switch (Check(material, pending.path, exists, source)) {
    case Verdict::Unusable:
        return;
    case Verdict::ToConvert: {
        ImageSource source{pending.path, {}};
        toConvert_.push_back({&material, id, exists, std::move(pending), std::move(source)});
        return;
    }
    case Verdict::Usable:
        break;
    }
    Queue(id, std::move(pending));
}

void TextureScan::Queue(TextureId id, PendingTexture&& pending) {
    if (report_.Detailed()) {
        report_.Log("  Texture: %s %s %s\n", pending.path.c_str(),
                    Flag(!pending.mipmaps, "[Mipmaps=false]"),
                    Flag(pending.occlusion, "[Occlusion=true]"));
        if (!pending.opacityPath.empty()) {
            report_.Log(CanOpen(pending.opacityPath, "r") ? "  Opacity: %s\n"
                                                          : "  Opacity (file not found): %s\n",
                        pending.opacityPath.c_str());
        }
    }
    if (!pending.opacityPath.empty())
        CheckOpacityMap(pending.opacityPath);
    // A later material with the same texture wins.
    pending_[id] = std::move(pending);
}

} // namespace

PendingTextures CollectLevelTextures(const TextureAddEnvironment& env, const LevelFiles& level,
                                     const std::string& textureDirectory, ReplaceMode replace,
                                     const std::vector<Mesh*>& meshes) {
    env.report.Log("\nLoading textures...\n");
    TextureScan scan(env, level.pidPath, textureDirectory, replace);
    env.report.BeginStep("Scanning textures", meshes.size());
    for (Mesh* mesh : meshes) {
        if (!env.report.Proceed())
            return {};
        if (mesh == nullptr)
            continue;
        for (Material& material : mesh->materials)
            scan.Visit(*mesh, material);
    }
    scan.ConvertImages();
    return scan.TakePending();
}

} // namespace ardunel
