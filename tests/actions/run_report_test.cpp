#include "actions/run_report.h"
#include "base/report.h"
#include "support/report_check.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ardunel {
namespace {

// Names in a level are bytes in the game's code page: the report stays valid JSON whatever they
// hold, shows them as the game does and gives their bytes; paths keep valid UTF-8 as it is.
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
              "Caf\u00e9 \u00c3\u00a9 \"q\" \\ \t\x01\x7f \u00f0\u0178\u2122\u201a "
              "\u00ed\u00a0\u20ac \u00c3");
    EXPECT_EQ(json["problems"][0]["object"]["nameBytes"],
              "436166e920c3a920227122205c2009017f20f09f998220eda08020c3");
    EXPECT_EQ(json["level"]["name"], "caf\u00e9");
    EXPECT_EQ(json["problems"][0]["detail"], nlohmann::json::array({"  more"}));
    EXPECT_EQ(json["level"]["files"]["swp"], nullptr);
    EXPECT_EQ(json["level"]["counts"]["meshes"], nullptr);
}

} // namespace
} // namespace ardunel
