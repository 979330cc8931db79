// Points inserted under a calculation rule and a constraint rule, against the same inserts into a
// class without rules, which are given the calculated values directly.

#include <string>

#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/rows/feature.h"
#include "morvath/platform/com/class_registry.h"
#include "support/comparison.h"
#include "support/geometries.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

constexpr int32_t kPoints = 200'000;
// Points in one row of the grid; 200,000 points make 400 rows.
constexpr int32_t kSide = 500;
constexpr int kRounds = 3;

/// The field order of both classes: OBJECTID, GlobalID, Depth, Rank, Shape.
constexpr int32_t kDepth = 2;
constexpr int32_t kRank = 3;

// Depths run from 0 to 49, far below the 1000 of the constraint rule, so that rule is evaluated
// but refuses no point.
int32_t DepthOf(int32_t i) { return i % 50; }
// The same formula as in the script of the calculation rule, so the two have to change together.
// Depth 7 gives rank 15.
int32_t RankOf(int32_t depth) { return depth * 2 + 1; }

// Insert writes by position, so a field added ahead of Rank in this list would shift kDepth or
// kRank.
IFeatureClassPtr CreateWells(const TempWorkspace& workspace, TextView name) {
  IFeatureClassPtr wells;
  RequireOk(workspace.Features()->CreateFeatureClass(
      name,
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                  MakeField(u"Depth", qeltFieldTypeInteger),
                  MakeField(u"Rank", qeltFieldTypeInteger),
                  MakeGeometryField(u"Shape", qeltGeometryPoint, MakeSpatialReference(32633))}),
      MakeUID(kFeatureClass), nullptr, qeltFTSimple, u"Shape", {}, &wells));
  return wells;
}

// The rule is set to fire on inserts. A constraint passes an empty field name, as it judges the
// row and calculates no value for a field.
void AddRule(IFeatureClass* wells, TextView name, qeltAttributeRuleType type, TextView script,
             TextView field) {
  const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
  Require(rule != nullptr, "an attribute rule");
  rule->put_Name(name);
  rule->put_Type(type);
  rule->put_ScriptExpression(script);
  rule->put_FieldName(field);
  rule->put_TriggeringEvent(qeltARTEInsert, VARIANT_TRUE);
  if (type == qeltARTConstraint) {
    rule->put_ErrorNumber(1);
    rule->put_ErrorMessage(u"Too deep");
  }
  int32_t id = -1;
  RequireOk(IAttributeRulesPtr(wells)->AddAttributeRule(rule, &id));
}

/// Inserts the points; the rank is written here only when no rule calculates it.
uint64_t Insert(IFeatureClass* wells, bool writeRank) {
  // Both sides run this same loop with one buffer and one point, so they differ in the rules on
  // the class and in who supplies the rank.
  IFeatureBufferPtr buffer;
  IFeatureCursorPtr cursor;
  RequireOk(wells->CreateFeatureBuffer(&buffer));
  RequireOk(wells->Insert(VARIANT_TRUE, &cursor));
  const IPointPtr point = MakePoint(0, 0, MakeSpatialReference(32633));
  uint64_t idSum = 0;
  for (int32_t i = 0; i < kPoints; ++i) {
    // The division is between whole numbers: point 1234 lands at 234.5, 2.5.
    point->PutCoords(i % kSide + 0.5, i / kSide + 0.5);
    RequireOk(buffer->put_Value(kDepth, Variant(DepthOf(i))));
    if (writeRank) RequireOk(buffer->put_Value(kRank, Variant(RankOf(DepthOf(i)))));
    RequireOk(buffer->putref_Shape(point));
    Variant id;
    RequireOk(cursor->InsertFeature(buffer, &id));
    idSum += id.lVal;
  }
  // Belongs to the timed work: rows that the buffered cursor still holds are written here, before
  // SumOfRanks looks for them.
  RequireOk(cursor->Flush());
  return idSum;
}

/// The ranks that the class holds, which both sides must have written alike.
int64_t SumOfRanks(const TempWorkspace& workspace, const char* table) {
  // Asks the database by SQL instead of reading through the class, so the check rests on what was
  // stored.
  return std::stoll(workspace.PlainSql(std::string("SELECT SUM(Rank) FROM ") + table));
}

const bool kRuleInsert = RegisterComparison("rule-insert", 1.5, [](Comparison& run) {
  int64_t expected = 0;
  // The 50 depths give ranks 1, 3, up to 99, which add up to 2,500; 4,000 such cycles make
  // 10,000,000.
  for (int32_t i = 0; i < kPoints; ++i) expected += RankOf(DepthOf(i));
  for (int round = 0; round < kRounds; ++round) {
    {
      // Each side of each round gets a new workspace, so neither inserts into a table that has
      // already grown. The block lets go of this one before the yardstick's is made.
      const TempWorkspace workspace(SchemaForm::kCatalog);
      const IFeatureClassPtr wells = CreateWells(workspace, u"Wells");
      AddRule(wells, u"Rank", qeltARTCalculation, u"return $feature.Depth * 2 + 1", u"Rank");
      AddRule(wells, u"Shallow", qeltARTConstraint, u"return $feature.Depth < 1000", {});
      run.Ours([&] { return Insert(wells, false); });
      // Checked outside the timed lambda, so the query does not count as insert time.
      Require(SumOfRanks(workspace, "Wells") == expected, "the rule's ranks");
    }
    const TempWorkspace workspace(SchemaForm::kCatalog);
    const IFeatureClassPtr wells = CreateWells(workspace, u"Wells");
    run.Yardstick([&] { return Insert(wells, true); });
    Require(SumOfRanks(workspace, "Wells") == expected, "the written ranks");
  }
});

}  // namespace
}  // namespace morvath
