// The write-back of a data-quality run: errors of features without a usable shape written as new
// rows of the object error table, each through an insert cursor of its own and so each in a
// transaction of its own, against prepared SQLite inserts of the same rows, one transaction each.

#include <sqlite3.h>

#include <string>
#include <vector>

#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/rows/feature.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/quality/engine/validation_engine.h"
#include "support/bare_sqlite.h"
#include "support/comparison.h"
#include "support/quality_rules.h"
#include "support/quality_staging.h"
#include "support/temp_folder.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

constexpr int32_t kErrors = 100'000;
constexpr int kRuns = 2;
// Folds a table into one line, to which the table name is appended. Two rows of class 3 with
// object ids 1 and 2, the message 'Too many parts', status 1, phase 2 and no exception give
// 2:6:3:28:6. Global ids and dates are left out because they differ between the two sides.
constexpr char kCount[] =
    "SELECT count(*) || ':' || sum(FeatureClassID) || ':' || sum(FeatureObjectID) || ':' || "
    "sum(length(ErrorMessage)) || ':' || "
    "sum(ErrorStatus + ErrorPhase + IsException) FROM ";

/// Roads with one part-count rule, an engine loaded over them, and the errors of 100,000 roads.
struct ErrorsToWrite {
  ErrorsToWrite() {
    const IFeatureClassPtr roads = CreateTrackedClass(
        workspace, u"Roads",
        {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
         MakeField(u"Editor", qeltFieldTypeString, {.length = 255}),
         MakeGeometryField(u"Shape", qeltGeometryPolyline, MakeSpatialReference(3857), false)});
    const auto rule = MakeQualityRule(u"Parts",
                                      {
                                          {u"VettorRuleType", Variant(String(u"12"))},
                                          {u"evaluationgoal", Variant(String(u"is greater than"))},
                                          {u"partcountvaluelimit", Variant(String(u"1"))},
                                          {u"partcountlowerlimit", Variant(String(u"0"))},
                                          {u"partcountupperlimit", Variant(String(u"0"))},
                                          {u"unused", Variant(String(u"x"))},
                                      },
                                      21, u"Too many parts");
    // Fills in ruleId, which the description and every error entry below refer to, so the rule has
    // to be added first.
    RequireOk(IAttributeRulesPtr(roads)->AddAttributeRule(rule, &ruleId));
    std::vector<IDatasetPtr> datasets{IDatasetPtr(roads)};
    RequireOk(engine.LoadRules(datasets, MakeEnvelope({-1e7, -1e7, 1e7, 1e7}), nullptr));
    descriptions[u"Roads"] = {{ruleId, qeltARTValidation, u"Parts", u"At most one part", 2}};
    // Errors and descriptions are both keyed by the class name, here Roads.
    auto& features = errors[u"Roads"];
    for (int32_t i = 0; i < kErrors; ++i) {
      // A new id per pass gives each road an entry of its own, with object ids 1 to 100,000. The
      // entries only name the roads; no road rows are inserted here.
      VettorErrorEntry& entry = features[NewGuid()];
      entry.objectId = i + 1;
      AppendCheckError(entry.errors, ruleId, 21, u"Too many parts", nullptr);
    }
  }

  // The result is a constant, the same as in BareErrors::Write; what was written is compared
  // through Written instead. The exceptions start out empty on each call.
  uint64_t Write() {
    VettorExceptionResults exceptions;
    RequireOk(engine.WriteFeatureErrors(workspace, descriptions, errors, exceptions));
    return 1;
  }

  std::string Written() const {
    return workspace.PlainSql(std::string(kCount) + "KIV_ValidationObjectErrors");
  }

  TempWorkspace workspace{SchemaForm::kCatalog};
  int32_t ruleId = -1;
  VettorValidationEngine engine;
  VettorValidationEngine::RuleDescriptions descriptions;
  VettorErrorResults errors;
};

/// The same rows through a prepared insert into a table of the same make, in a file of its own.
struct BareErrors {
  // Needs a fully built ErrorsToWrite: it copies the table's schema from that workspace and takes
  // over the class id, rule id and errors, so that both sides write equal values.
  explicit BareErrors(ErrorsToWrite& ours)
      : database(ToUtf8(folder.Path()) + "/errors.sqlite"),
        classId(ours.engine.DataManager().GetDatasetClassId(BString(u"Roads"))) {
    database.Execute("PRAGMA journal_mode = WAL");
    UseOurSettings(database);
    // The table with its index on the features' global ids, which the write-back searches.
    std::string schema = ours.workspace.PlainSql(
        "SELECT sql FROM sqlite_master WHERE tbl_name = 'KIV_ValidationObjectErrors' AND sql IS "
        "NOT NULL ORDER BY type DESC");
    // In descending order of type, 'table' comes before 'index', so the table exists when its
    // index is created. Turning line breaks into semicolons makes one script of the result, which
    // relies on each statement taking a single line.
    for (char& c : schema) {
      if (c == '\n') c = ';';
    }
    database.Execute(schema);
    Require(database.Query("SELECT count(*) FROM sqlite_master WHERE type = 'index'") == "1",
            "the yardstick's table has the same index");
    for (const auto& [globalId, entry] : ours.errors.at(u"Roads")) {
      // The row's own global id is made here, ahead of time, so generating it is not part of the
      // timed insert.
      rows.push_back({GuidToText(globalId), GuidToText(NewGuid()), entry.objectId});
    }
    ruleId = ours.ruleId;
  }

  // Prepares the statement once and opens no transaction, so SQLite commits each insert by itself.
  // The literals repeat what ErrorsToWrite puts into its rule, description and errors; a change
  // there has to be made here too.
  uint64_t Write() {
    const auto insert = database.Prepare(
        "INSERT INTO KIV_ValidationObjectErrors (FeatureClassID, FeatureObjectID, "
        "FeatureGlobalID, ErrorNumber, ErrorMessage, RuleType, RuleName, RuleID, RuleDescription, "
        "Severity, IsException, ErrorStatus, ErrorPhase, CREATIONDATE, CREATOR, LASTUPDATE, "
        "UPDATEDBY, GlobalID) VALUES (?, ?, ?, 21, 'Too many parts', 2, 'Parts', ?, "
        "'At most one part', 2, 0, 1, 2, julianday('now'), 'bench', julianday('now'), 'bench', "
        "?)");
    sqlite3_stmt* statement = insert.get();
    for (const Row& row : rows) {
      const std::string feature = ToUtf8(row.featureGlobalId);
      const std::string own = ToUtf8(row.globalId);
      sqlite3_bind_int(statement, 1, classId);
      sqlite3_bind_int(statement, 2, static_cast<int>(row.objectId));
      // SQLITE_TRANSIENT makes SQLite take its own copy of the text, and -1 has it measure the
      // length up to the terminating zero.
      sqlite3_bind_text(statement, 3, feature.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(statement, 4, ruleId);
      sqlite3_bind_text(statement, 5, own.c_str(), -1, SQLITE_TRANSIENT);
      database.Run(statement);
    }
    return 1;
  }

  std::string Written() {
    return database.Query(std::string(kCount) + "KIV_ValidationObjectErrors");
  }

  struct Row {
    String featureGlobalId;
    String globalId;
    int64_t objectId;
  };
  // Members are initialised in this order: the database path needs the folder. On destruction the
  // order is reversed, so the database goes before its folder.
  TempFolder folder;
  BareSqlite database;
  int32_t classId;
  int32_t ruleId = -1;
  std::vector<Row> rows;
};

const bool kWriteback = RegisterComparison("quality-writeback", 2.0, [](Comparison& run) {
  ErrorsToWrite ours;
  BareErrors bare(ours);
  for (int i = 0; i < kRuns; ++i) {
    // Both tables are emptied before each run, outside the timing. Otherwise the second run would
    // add to a table that already holds 100,000 rows.
    ours.workspace.PlainSql("DELETE FROM KIV_ValidationObjectErrors");
    run.Ours([&] { return ours.Write(); });
    bare.database.Execute("DELETE FROM KIV_ValidationObjectErrors");
    run.Yardstick([&] { return bare.Write(); });
    Require(ours.Written() == bare.Written(), "both wrote the same rows");
  }
});

}  // namespace
}  // namespace morvath
