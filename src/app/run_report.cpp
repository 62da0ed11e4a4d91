/*
 * Turns the record of one run into a JSON document with the action, the level and its figures, the
 * problems, the outcome and the exit code. ReportJson builds the top level and calls the helpers
 * for the level and for each listed problem. The ordered JSON type keeps keys in the order they
 * are first assigned, so moving a statement moves its key in the output. Missing paths, figures
 * and objects are written as null, which keeps their keys present.
 */
#include "app/run_report.h"

#include "base/version.h"

namespace ardunel {

namespace {

using Json = nlohmann::ordered_json;

// A path as written; null for a file the level does not have.
Json PathOrNull(const std::string& path) {
    return path.empty() ? Json(nullptr) : Json(path);
}

Json LevelJson(const LevelFiles& level, const LevelFigures& figures) {
    Json json;
    json["name"] = level.name;
    json["files"] = {{"scn", PathOrNull(level.scnPath)}, {"grf", PathOrNull(level.grfPath)},
                     {"pid", PathOrNull(level.pidPath)}, {"swp", PathOrNull(level.swpPath)},
                     {"spz", PathOrNull(level.spzPath)}};
    // Each count starts as null and is overwritten only when its figures are present, so a count
    // that was not taken differs from a count of zero.
    Json counts = {{"meshes", nullptr}, {"instances", nullptr}, {"faces", nullptr},
                   {"textures", nullptr}};
    if (figures.geometry) {
        counts["meshes"] = figures.geometry->meshes;
        counts["instances"] = figures.geometry->instances;
        counts["faces"] = figures.geometry->faces;
    }
    Json textureSpace = nullptr;
    Json palettes = nullptr;
    if (figures.textures) {
        counts["textures"] = figures.textures->textures;
        textureSpace = {{"used", figures.textures->spaceUsed},
                        {"free", figures.textures->spaceFree}};
        palettes = {{"used", figures.textures->palettesUsed},
                    {"free", figures.textures->palettesFree}};
    }
    json["counts"] = counts;
    json["textureSpaceBytes"] = textureSpace;
    json["palettes"] = palettes;
    return json;
}

Json ProblemJson(const ProblemRecord& record) {
    Json json;
    json["severity"] = SeverityName(record.severity);
    json["code"] = ProblemCodeId(record.code);
    if (record.kind == ObjectKind::None)
        json["object"] = nullptr;
    else
        json["object"] = {{"kind", ObjectKindName(record.kind)}, {"name", record.name}};
    json["file"] = PathOrNull(record.file);
    json["text"] = record.text;
    json["detail"] = record.detail;
    return json;
}

} // namespace

nlohmann::ordered_json ReportJson(const RunReport& report) {
    Json json;
    json["program"] = std::string("Ardunel ") + kArdunelVersion;
    json["action"] = report.action;
    json["level"] = report.level != nullptr ? LevelJson(*report.level, report.figures) : nullptr;
    // Unlike the level, the problems are dereferenced without a test, so the caller must always
    // set them.
    const ProblemRecords& problems = *report.problems;
    json["summary"] = {{"errors", problems.Count(Severity::Error)},
                       {"warnings", problems.Count(Severity::Warning)},
                       {"notes", problems.Count(Severity::Note)},
                       {"ignored", problems.IgnoredCount()},
                       {"unlisted", problems.UnlistedCount()}};
    // An explicit array makes a run without listed problems give [], where a default-constructed
    // value would give null.
    Json list = Json::array();
    for (const ProblemRecord& record : problems.Listed())
        list.push_back(ProblemJson(record));
    json["problems"] = std::move(list);
    json["outcome"] = report.outcome;
    json["exitCode"] = report.exitCode;
    return json;
}

} // namespace ardunel
