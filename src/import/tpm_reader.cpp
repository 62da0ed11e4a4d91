/*
 * Turns the lines of a text model into a scene. A loop over the lines looks for section headers
 * and hands what follows to the reader of that section, which, except for the script section,
 * stops at the next header and leaves it as the current line. Geometry lines fill lists of
 * positions, texture coordinates, normals and faces; object lines copy ranges of those faces into
 * meshes and place them as instances; the script section attaches values to meshes by name. Lines
 * refer back to what has been read, so geometry must come before the objects that use it, and
 * meshes before their instances.
 */
#include "import/tpm_reader.h"

#include "base/report.h"
#include "base/strings.h"
#include "formats/values/formatted_input.h"
#include "formats/values/value_file.h"
#include "platform/text_file.h"

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace ardunel {

namespace {

// Lines are read in pieces of this many bytes (a line of up to 1022 characters and its break).
constexpr size_t kLineBytes = 1023;

// By scanf's rules a "]" straight after "^" belongs to the set, so this set is everything but "]"
// and the space. "[ geometry ]" yields "geometry", "[my part]" yields "my", and the name counts as
// read even when no closing bracket follows.
constexpr const char* kHeaderPattern = " [ %[^] ]";
constexpr const char* kPositionPattern = " v = %f , %f , %f";
constexpr const char* kTexturePattern = " t = %f , %f";
constexpr const char* kNormalPattern = " n = %f , %f , %f";
constexpr const char* kFacePattern = " f = %d , %d , %d , %d , %d , %d , %d , %d , %d , %d";
// Twenty values: name, kind, four integers, nine floats, five integers. The number of fields read
// tells how far a line went: 15 ends with the last float, 17 includes both ends of the face range.
constexpr const char* kObjectPattern =
    " o = \"%[^\"]\" , %[^,] , %d , %d , %d , %d , %f , %f , %f , %f , %f , %f , %f , %f , %f , "
    "%d , %d , %d , %d , %d";

constexpr float kDegreesToRadians = 0.017453292f;
constexpr uint32_t kTpmFaceFlags = 4;

// Object line fields, counted from 0.
enum ObjectField {
    kName = 0,
    kKind = 1,
    kMeshOrdinal = 2,
    kPositionX = 6,
    kRotationX = 9,
    kScale = 12,
    kFirstFace = 15,
    kLastFace = 16,
    // The other two colour channels are fields 18 and 19.
    kRed = 17,
};

// Callers check the field count first, as the index is not checked here. The pattern must hold %d
// at this place, since std::get throws when the field has another type.
int32_t Int(const std::vector<ScanValue>& fields, size_t index) {
    return std::get<int32_t>(fields[index]);
}

float Float(const std::vector<ScanValue>& fields, size_t index) {
    return std::get<float>(fields[index]);
}

const std::string& Text(const std::vector<ScanValue>& fields, size_t index) {
    return std::get<std::string>(fields[index]);
}

// The entry an index of a face line names: counted from 1, clamped to the list. The list must
// not be empty.
size_t ClampIndex(int32_t oneBased, size_t listSize) {
    // Widened to 64 bits so that taking 1 from the smallest int32_t cannot overflow. In a list of
    // 3, index 0 gives entry 0, 2 gives entry 1 and 9 gives entry 2.
    int64_t index = int64_t{oneBased} - 1;
    if (index < 0)
        return 0;
    if (static_cast<uint64_t>(index) >= listSize)
        return listSize - 1;
    return static_cast<size_t>(index);
}

class TpmReader {
public:
    TpmReader(Reporter& report, std::string_view text, const std::string& path, size_t maxMeshFaces)
        : report_(report), lines_(text, kLineBytes), path_(path), maxMeshFaces_(maxMeshFaces),
          scene_(std::make_unique<Scene>()) {}

    // To be called once, as it gives the scene away.
    std::unique_ptr<Scene> Read();
    // Whether a section header was met: a text without one is no text model.
    bool SawSection() const { return sawSection_; }

private:
    bool NextLine();
    // The current line from its first character other than a space or tab.
    std::string_view Content() const;
    bool IsPassedOver() const;
    bool StartsSection() const;

    void GeometrySection();
    void GeometryLine();
    void FaceLine(const std::vector<ScanValue>& fields);
    void ObjectsSection();
    void ObjectLine(std::vector<Mesh*>& ordinals);
    Mesh* CreateMeshFromFaces(const std::vector<ScanValue>& fields);
    void KscriptsSection();
    void Unrecognised() { report_.Log("Unrecognised data in line %d\n", lineNumber_); }

    Reporter& report_;
    LineReader lines_;
    // Held by reference, so the caller's string must outlive the reader.
    const std::string& path_;
    size_t maxMeshFaces_;
    std::unique_ptr<Scene> scene_;

    std::string line_;
    int lineNumber_ = 0;
    bool sawSection_ = false;
    // Whether line_ holds a line not yet dealt with; false at the end of the text.
    bool haveLine_ = false;

    // These lists keep growing over all geometry sections of the text, so a second section
    // continues the numbering of the first.
    std::vector<Vector3> positions_;
    std::vector<Vector2> textureCoordinates_;
    std::vector<Vector3> normals_;
    std::vector<Vertex> faceVertices_;
    std::vector<Face> faces_;
    // Faces copied into meshes so far, never more than maxMeshFaces_.
    size_t meshFaces_ = 0;
};

// At the end of the text line_ keeps its old content, so callers test haveLine_ before they look
// at it.
bool TpmReader::NextLine() {
    std::string_view piece;
    haveLine_ = lines_.Next(piece);
    if (!haveLine_)
        return false;
    // Each piece of an overlong line counts as a line of its own, so the numbers logged after it
    // run ahead of the real ones.
    ++lineNumber_;
    if (!piece.empty() && piece.back() == '\n')
        piece.remove_suffix(1);
    // A NUL ends the line, as it ends a C string.
    piece = UpToNul(piece);
    // A "//" comment is cut only where it starts at the line's first "/".
    size_t slash = piece.find('/');
    // "x // y" is cut after "x ", but "a/b // c" stays whole, because its first slash is followed
    // by "b".
    if (slash != std::string_view::npos && slash + 1 < piece.size() && piece[slash + 1] == '/')
        piece = piece.substr(0, slash);
    line_.assign(piece);
    return true;
}

std::string_view TpmReader::Content() const {
    std::string_view content = line_;
    size_t first = content.find_first_not_of(" \t");
    return first == std::string_view::npos ? std::string_view() : content.substr(first);
}

bool TpmReader::IsPassedOver() const {
    std::string_view content = Content();
    return content.empty() || content.starts_with("//");
}

bool TpmReader::StartsSection() const {
    return Content().starts_with('[');
}

std::unique_ptr<Scene> TpmReader::Read() {
    NextLine();
    while (haveLine_) {
        auto header = ScanFormatted(line_, kHeaderPattern);
        // The bodies of fileinfo and unsupported sections are skipped here line by line. So is
        // "[]", which ends the section before it but names no new one.
        if (header.size() != 1) {
            NextLine();
            continue;
        }
        const std::string& name = Text(header, 0);
        sawSection_ = true;
        if (EqualsIgnoringCase(name, "fileinfo")) {
            NextLine();
        } else if (EqualsIgnoringCase(name, "geometry")) {
            NextLine();
            GeometrySection();
        } else if (EqualsIgnoringCase(name, "objects")) {
            NextLine();
            ObjectsSection();
        } else if (EqualsIgnoringCase(name, "kscripts")) {
            NextLine();
            KscriptsSection();
        } else {
            // Logged before moving on, so that the number is that of the header.
            report_.Log("Unsupported section '%s' in line %d\n", name.c_str(), lineNumber_);
            NextLine();
        }
    }
    return std::move(scene_);
}

void TpmReader::GeometrySection() {
    for (; haveLine_ && !StartsSection(); NextLine()) {
        if (!IsPassedOver())
            GeometryLine();
    }
}

void TpmReader::GeometryLine() {
    // A line counts only with all its numbers: "v = 1, 2" gives two fields, fails the other
    // patterns as well and is logged.
    if (auto v = ScanFormatted(line_, kPositionPattern); v.size() == 3) {
        positions_.push_back({Float(v, 0), Float(v, 1), Float(v, 2)});
    } else if (auto t = ScanFormatted(line_, kTexturePattern); t.size() == 2) {
        textureCoordinates_.push_back({Float(t, 0), Float(t, 1)});
    } else if (auto n = ScanFormatted(line_, kNormalPattern); n.size() == 3) {
        normals_.push_back({Float(n, 0), Float(n, 1), Float(n, 2)});
    } else if (auto f = ScanFormatted(line_, kFacePattern); f.size() == 10) {
        FaceLine(f);
    } else {
        Unrecognised();
    }
}

void TpmReader::FaceLine(const std::vector<ScanValue>& fields) {
    // A face needs an entry in each list to point to.
    if (positions_.empty() || textureCoordinates_.empty() || normals_.empty()) {
        Unrecognised();
        return;
    }
    // Corners are not shared: every face appends three vertices of its own, so face n, counted
    // from 0, uses vertices 3n to 3n + 2. Each corner can thus combine its position, texture
    // coordinates and normal freely.
    auto first = static_cast<uint32_t>(faceVertices_.size());
    Face face;
    face.a = first;
    face.b = first + 1;
    face.c = first + 2;
    // The material number is kept as it stands; meshes of text models have no material table.
    face.material = static_cast<uint32_t>(int64_t{Int(fields, 9)} - 1);
    face.flags = kTpmFaceFlags;
    faces_.push_back(face);
    for (size_t corner = 0; corner < 3; ++corner) {
        Vertex vertex;
        // Fields 0 to 2 index positions, 3 to 5 texture coordinates and 6 to 8 normals. They are
        // clamped to the entries read so far, so a face written above its points gets the last one
        // known at that moment.
        vertex.position = positions_[ClampIndex(Int(fields, corner), positions_.size())];
        vertex.uv =
            textureCoordinates_[ClampIndex(Int(fields, 3 + corner), textureCoordinates_.size())];
        vertex.normal = normals_[ClampIndex(Int(fields, 6 + corner), normals_.size())];
        faceVertices_.push_back(vertex);
    }
}

void TpmReader::ObjectsSection() {
    // Each objects section counts its object lines from 1.
    std::vector<Mesh*> ordinals;
    for (; haveLine_ && !StartsSection(); NextLine()) {
        if (!IsPassedOver())
            ObjectLine(ordinals);
    }
}

void TpmReader::ObjectLine(std::vector<Mesh*>& ordinals) {
    auto fields = ScanFormatted(line_, kObjectPattern);
    size_t count = fields.size();
    // A line takes its number as soon as its name is read, even if it is refused below; otherwise
    // the ordinals of the lines after it would shift.
    if (count >= 1)
        ordinals.push_back(nullptr);
    size_t ordinal = ordinals.size();
    if (count <= 2) {
        report_.Log("Unsupported object type in line %d\n", lineNumber_);
        return;
    }
    const std::string& kind = Text(fields, kKind);
    bool meshLine = EqualsIgnoringCase(kind, "mesh") || kind == "1";
    bool instanceLine = EqualsIgnoringCase(kind, "instance") || kind == "2";
    if (!meshLine && !instanceLine) {
        report_.Log("Unsupported object type in line %d\n", lineNumber_);
        return;
    }
    // Sixteen fields are a face range with a start but no end.
    if (count != 15 && count < 17) {
        Unrecognised();
        return;
    }

    Mesh* mesh = nullptr;
    // A mesh line with a face range makes a mesh and, further down, an instance of it. One with 15
    // fields has no range and, like an instance line, places the mesh its ordinal names.
    if (meshLine && count >= 17) {
        mesh = CreateMeshFromFaces(fields);
        if (mesh == nullptr)
            return;
        ordinals[ordinal - 1] = mesh;
    } else if (int32_t placed = Int(fields, kMeshOrdinal); placed > 0) {
        // An ordinal must name an object line of this section read so far.
        if (static_cast<size_t>(placed) > ordinals.size()) {
            Unrecognised();
            return;
        }
        // Null when the named line made no mesh, as with an instance line, a refused range or the
        // current line naming itself. The line is then dropped without a message.
        mesh = ordinals[static_cast<size_t>(placed) - 1];
    }
    if (mesh == nullptr)
        return;

    auto instance = std::make_unique<Instance>();
    instance->name = Text(fields, kName);
    instance->mesh = mesh;
    for (size_t axis = 0; axis < 3; ++axis) {
        instance->position[axis] = Float(fields, kPositionX + axis);
        instance->rotation[axis] = Float(fields, kRotationX + axis) * kDegreesToRadians;
    }
    instance->scale = Float(fields, kScale);
    scene_->instances.push_back(std::move(instance));
}

Mesh* TpmReader::CreateMeshFromFaces(const std::vector<ScanValue>& fields) {
    // The range is clamped to the faces read so far; it must hold at least one face.
    auto faceCount = static_cast<int64_t>(faces_.size());
    auto clamp = [faceCount](int64_t value) {
        return value < 1 ? 1 : (value > faceCount ? faceCount : value);
    };
    // With 10 faces read, the range 0 to 50 becomes 1 to 10, and 12 to 15 becomes 10 to 10, the
    // last face alone. A range of 5 to 3 is refused.
    int64_t first = clamp(Int(fields, kFirstFace));
    int64_t last = clamp(Int(fields, kLastFace));
    if (faceCount == 0 || last < first) {
        Unrecognised();
        return nullptr;
    }
    auto count = static_cast<size_t>(last - first + 1);
    // The subtraction cannot wrap, since meshFaces_ stays within the limit. Checking before the
    // mesh is created means that a refused range takes no memory and is not counted.
    if (count > maxMeshFaces_ - meshFaces_) {
        report_.Problem({ProblemCode::ImportTooManyFaces, ObjectKind::File, path_},
                        "      ERROR: too many faces in line %d. (skipping)\n", lineNumber_);
        return nullptr;
    }
    meshFaces_ += count;

    auto mesh = CreateMesh();
    mesh->name = Text(fields, kName);
    for (size_t channel = 0; channel < 3; ++channel) {
        size_t field = kRed + channel;
        // Channels missing at the end of the line are 0. Only the low byte is kept: 300 becomes 44
        // and -1 becomes 255.
        int32_t value = field < fields.size() ? Int(fields, field) : 0;
        mesh->colour[channel] = static_cast<uint8_t>(static_cast<uint32_t>(value) & 0xFF);
    }
    mesh->faces.reserve(count);
    mesh->vertices.reserve(count * 3);
    // The vertices are copied and renumbered from 0 for this mesh, so its third face uses 6, 7 and
    // 8 wherever the range began. Meshes with overlapping ranges share nothing.
    for (size_t k = 0; k < count; ++k) {
        const Face& source = faces_[static_cast<size_t>(first - 1) + k];
        auto base = static_cast<uint32_t>(3 * k);
        for (uint32_t corner : {source.a, source.b, source.c})
            mesh->vertices.push_back(faceVertices_[corner]);
        mesh->faces.push_back({base, base + 1, base + 2, source.material, kTpmFaceFlags});
    }
    scene_->meshes.push_back(std::move(mesh));
    // The scene holds each mesh through a pointer, so this address stays valid for ordinals and
    // instances while the list of meshes grows.
    return scene_->meshes.back().get();
}

void TpmReader::KscriptsSection() {
    // The section runs to the end of the file; a header in it is only text.
    std::string script;
    // The lines come from NextLine, with their "//" comments already cut. The loop leaves
    // haveLine_ false, which also ends the loop in Read.
    for (; haveLine_; NextLine()) {
        script += line_;
        script += '\n';
    }
    ValueTable table;
    ReadValueFile(report_, table, script, path_);
    for (auto& mesh : scene_->meshes) {
        // An entry leaves the table as it is attached, and a mesh that already has values keeps
        // them.
        if (!mesh->values && table.Find(mesh->name) != nullptr)
            mesh->values = table.Remove(mesh->name);
    }
}

} // namespace

std::unique_ptr<Scene> ReadTpmFile(Reporter& report, const std::string& path) {
    auto text = ReadTextFile(path);
    if (!text)
        return nullptr;
    TpmReader reader(report, *text, path, kMaxTpmMeshFaces);
    std::unique_ptr<Scene> scene = reader.Read();
    // An empty text is a model without objects; text without a section is no model at all.
    const bool blank = text->find_first_not_of(" \t\r\n") == std::string::npos;
    return reader.SawSection() || blank ? std::move(scene) : nullptr;
}

std::unique_ptr<Scene> ReadTpmText(Reporter& report, std::string_view text, const std::string& path,
                                   size_t maxMeshFaces) {
    // Unlike ReadTpmFile, this returns a scene even when the text has no section header; nothing
    // has been added to it then.
    return TpmReader(report, text, path, maxMeshFaces).Read();
}

} // namespace ardunel
