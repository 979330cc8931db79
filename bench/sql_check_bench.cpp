// The unique-value and domain checks of a table, against the same SQL run on the same staged
// table with SQLite called directly.

#include <string>
#include <unordered_set>
#include <vector>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/quality/checks/sql_check.h"
#include "support/bare_sqlite.h"
#include "support/comparison.h"
#include "support/quality_rules.h"
#include "support/quality_staging.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

constexpr int kRuns = 3;
constexpr int32_t kFew = 100'000;
constexpr int32_t kMany = 200'000;

/// A table of `count` permits with a code, of which one in ten is shared with the next permit,
/// and a class of the domain Classes (1 to 5), of which one in ten is 9; staged for a unique-value
/// rule on the code and a domain rule.
struct Permits {
  explicit Permits(int32_t count) : count(count) {
    permits = workspace.CreateTable(
        u"Permits",
        {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
         MakeField(u"CODE", qeltFieldTypeString, {.length = 16}),
         MakeField(u"CLASS", qeltFieldTypeInteger),
         MakeField(u"Editor", qeltFieldTypeString, {.length = 40})},
        kObjectClass);
    RequireOk(IClassSchemaEdit4Ptr(permits)->put_EditorFieldName(u"Editor"));
    const auto domain = CreateObject<IDomain>(kCodedValueDomainClass);
    domain->put_Name(u"Classes");
    domain->put_FieldType(qeltFieldTypeInteger);
    for (int32_t code = 1; code <= 5; ++code) {
      ICodedValueDomainPtr(domain)->AddCode(Variant(code), u"Class");
    }
    const IWorkspaceDomainsPtr domains(workspace.Get());
    int32_t domainId = -1;
    RequireOk(domains->AddDomain(domain, &domainId));
    IDomainPtr stored;
    RequireOk(domains->get_DomainByName(u"Classes", &stored));
    RequireOk(IClassSchemaEditPtr(permits)->AlterDomain(u"CLASS", stored));
    unique = MakeQualityRule(u"Unique", {{u"VettorRuleType", Variant(u"11")},
                                         {u"compareattributes", Variant(u"CODE")},
                                         {u"unused", Variant(u"x")}});
    domainRule = MakeQualityRule(u"Domain", {{u"VettorRuleType", Variant(u"20")},
                                             {u"ignoreattributes", Variant(u"CODE")},
                                             {u"searchnullvalues", Variant(false)},
                                             {u"unused", Variant(u"x")}});
    int32_t id = -1;
    RequireOk(IAttributeRulesPtr(permits)->AddAttributeRule(unique, &id));
    RequireOk(IAttributeRulesPtr(permits)->AddAttributeRule(domainRule, &id));

    IRowBufferPtr buffer;
    ICursorPtr cursor;
    RequireOk(permits->CreateRowBuffer(&buffer));
    RequireOk(permits->Insert(VARIANT_TRUE, &cursor));
    int32_t code = -1, kind = -1;
    permits->FindField(u"CODE", &code);
    permits->FindField(u"CLASS", &kind);
    for (int32_t i = 0; i < count; ++i) {
      const int32_t shared = i % 10 == 1 ? i - 1 : i;
      buffer->put_Value(code, Variant(u"P-" + FromUtf8(std::to_string(shared))));
      buffer->put_Value(kind, Variant(i % 10 == 7 ? 9 : 1 + i % 5));
      Variant row;
      RequireOk(cursor->InsertRow(buffer, &row));
    }
    RequireOk(cursor->Flush());

    StageClasses(manager, {permits}, MakeEnvelope({-1, -1, 1, 1}));
    // Staged before the runs, so that both sides read the same staged table.
    unique->get_ID(&id);
    ReadStaged(manager, u"Permits", {id});
    table = ToUtf8(manager.GetSQLiteTableName(BString(u"Permits")).View());
  }

  TempWorkspace workspace;
  ITablePtr permits;
  IGPAttributeRulePtr unique;
  IGPAttributeRulePtr domainRule;
  VettorDataManager manager;
  std::string table;
  int32_t count;
};

/// The errors and passes, as one number.
uint64_t Digest(uint64_t errors, uint64_t passes) { return errors * 1'000'003 + passes; }

/// The maps of a run, which belong to the engine and its caller: they are emptied between runs,
/// outside the time.
struct Results {
  void Clear() {
    errors.clear();
    composites.clear();
    passed.clear();
  }
  VettorErrorResults errors;
  VettorCompositeResults composites;
  VettorPassedResults passed;
};

uint64_t CheckByUs(Permits& permits, Results& results) {
  VettorExecuteSQLCheck check;
  check.SetDataManager(&permits.manager);
  Require(check.AddRule(u"Permits", permits.unique), "the unique rule");
  Require(check.AddRule(u"Permits", permits.domainRule), "the domain rule");
  auto& [errors, composites, passed] = results;
  RequireOk(check.Execute(errors, composites, passed));
  uint64_t passCount = 0;
  for (const auto& [globalId, entry] : passed[u"Permits"]) passCount += entry.ruleIds.size();
  return Digest(CountErrors(errors), passCount);
}

/// The check's own queries, run on the staged table: every row, and the ids that each where
/// clause selects, with the duplicated code.
uint64_t CheckDirectly(Permits& permits, const std::vector<std::string>& clauses) {
  BareSqlite database(ToUtf8(permits.manager.DatabasePath()));
  std::vector<std::unordered_set<int64_t>> failing(clauses.size());
  uint64_t errors = 0;
  for (size_t k = 0; k < clauses.size(); ++k) {
    const auto select =
        database.Prepare("SELECT objectid, code FROM " + permits.table + " WHERE " + clauses[k]);
    std::string value;
    while (sqlite3_step(select.get()) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 1));
      value = text ? text : "";
      if (failing[k].insert(sqlite3_column_int64(select.get(), 0)).second) ++errors;
    }
  }
  uint64_t passes = 0;
  const auto all = database.Prepare("SELECT objectid, GlobalID FROM " + permits.table);
  while (sqlite3_step(all.get()) == SQLITE_ROW) {
    const int64_t id = sqlite3_column_int64(all.get(), 0);
    for (const auto& ids : failing) passes += !ids.contains(id);
  }
  return Digest(errors, passes);
}

std::vector<std::string> ClausesOf(Permits& permits) {
  VettorExecuteSQLCheck check;
  check.SetDataManager(&permits.manager);
  check.AddRule(u"Permits", permits.unique);
  check.AddRule(u"Permits", permits.domainRule);
  std::vector<std::string> clauses;
  for (const VettorSQLCheckQuery& query : *check.QueriesOf(u"Permits")) {
    clauses.push_back(ToUtf8(query.sql));
  }
  Require(clauses.size() == 2, "a query for each rule");
  return clauses;
}

const bool kSqlCheck = RegisterComparison("sql-check", 1.3, [](Comparison& run) {
  Permits permits(kMany);
  const auto clauses = ClausesOf(permits);
  Results results;
  for (int i = 0; i < kRuns; ++i) {
    results.Clear();
    run.Ours([&] { return CheckByUs(permits, results); });
    run.Yardstick([&] { return CheckDirectly(permits, clauses); });
  }
});

// Ours at 200,000 rows against ours at 100,000, per row: doubling the rows at most doubles the
// time.
const bool kSqlCheckGrowth = RegisterComparison("sql-check-growth", 1.0, [](Comparison& run) {
  Permits many(kMany);
  Permits few(kFew);
  Results results;
  for (int i = 0; i < kRuns; ++i) {
    results.Clear();
    run.Ours([&] { return CheckByUs(many, results) != 0; }, kMany);
    results.Clear();
    run.Yardstick([&] { return CheckByUs(few, results) != 0; }, kFew);
  }
});

}  // namespace
}  // namespace morvath
