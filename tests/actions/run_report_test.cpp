#include "actions/run_report.h"
#include "base/report.h"
#include "support/report_check.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ardunel {
namespace {

// Names in a level are bytes, often Latin-1: the report stays valid JSON whatever they hold, and
// keeps valid UTF-8 as it is.
TEST(RunReport, AnyBytesGiveValidJson) {
    ProblemRecords problems;
    const std::string name = std::string("Caf\xe9 \xc3\xa9 \"q\" \\ \t\x01\x7f \xf0\x9f\x99\x82 "
                                         "\xed\xa0\x80 \xc3");
    problems.Add({ProblemCode::VerifyMeshUnused, ObjectKind::Mesh, name, "a.grf"},
                 "NOTE: Mesh " + name + " is not used\n  more\n");
    LevelFiles level{"caf\xe9", "caf\xe9.scn", "caf\xe9.grf", "caf\xe9-130.pid", "", ""};
    RunReport report{"verify", &level, {}, &problems, 0, "nothing changed"};

    nlohmann::json json = nlohmann::json::parse(ReportJson(report), nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << ReportJson(report);
    EXPECT_EQ(test::SchemaViolations(json, test::ReportSchema()), std::vector<std::string>{});
    EXPECT_EQ(json["problems"][0]["object"]["name"],
              "Caf\xef\xbf\xbd \xc3\xa9 \"q\" \\ \t\x01\x7f \xf0\x9f\x99\x82 "
              "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd \xef\xbf\xbd");
    EXPECT_EQ(json["problems"][0]["detail"], nlohmann::json::array({"  more"}));
    EXPECT_EQ(json["level"]["files"]["swp"], nullptr);
    EXPECT_EQ(json["level"]["counts"]["meshes"], nullptr);
}

} // namespace
} // namespace ardunel
