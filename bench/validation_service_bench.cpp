// A validation run over a class of which one feature in ten fails its rule, and a review that
// marks errors as exceptions. Each yardstick is our own run over a tenth of the rows: a feature
// validated, or an error reviewed, costs the same however many errors the shared tables hold.

#include <cstdio>
#include <string>
#include <vector>

#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/rules/validation_error_tables.h"
#include "morvath/rules/validation_status.h"
#include "morvath/workspace/fdb_workspace.h"
#include "support/comparison.h"
#include "support/geometries.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

constexpr int32_t kLarge = 200'000;
constexpr int32_t kSmall = kLarge / 10;
constexpr int32_t kSide = 500;
/// The field order: OBJECTID, GlobalID, Depth, Editor, Shape.
constexpr int32_t kDepth = 2;

/// Wells whose depth is `i % 100`, and a validation rule that fails for the deepest tenth.
struct Wells {
  explicit Wells(int32_t count) : count(count) {
    IFeatureClassPtr features;
    RequireOk(workspace.Features()->CreateFeatureClass(
        u"Wells",
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                    MakeField(u"Depth", qeltFieldTypeInteger),
                    MakeField(u"Editor", qeltFieldTypeString, {.length = 255}),
                    MakeGeometryField(u"Shape", qeltGeometryPoint, MakeSpatialReference(32633))}),
        MakeUID(kFeatureClass), nullptr, qeltFTSimple, u"Shape", {}, &features));
    RequireOk(IClassSchemaEdit4Ptr(features)->put_EditorFieldName(u"Editor"));
    Fill(features);
    const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
    Require(rule != nullptr, "an attribute rule");
    rule->put_Name(u"Shallow");
    rule->put_Type(qeltARTValidation);
    rule->put_Batch(VARIANT_TRUE);
    rule->put_ScriptExpression(u"return $feature.Depth < 90");
    rule->put_Severity(1);
    rule->put_ErrorNumber(1);
    rule->put_ErrorMessage(u"Too deep");
    int32_t id = -1;
    RequireOk(IAttributeRulesPtr(features)->AddAttributeRule(rule, &id));
  }

  void Fill(IFeatureClass* features) const {
    IFeatureBufferPtr buffer;
    IFeatureCursorPtr cursor;
    RequireOk(features->CreateFeatureBuffer(&buffer));
    RequireOk(features->Insert(VARIANT_TRUE, &cursor));
    const IPointPtr point = MakePoint(0, 0, MakeSpatialReference(32633));
    for (int32_t i = 0; i < count; ++i) {
      point->PutCoords(i % kSide + 0.5, i / kSide + 0.5);
      RequireOk(buffer->put_Value(kDepth, Variant(i % 100)));
      RequireOk(buffer->putref_Shape(point));
      Variant id;
      RequireOk(cursor->InsertFeature(buffer, &id));
    }
    RequireOk(cursor->Flush());
  }

  /// Validates every feature, and tells whether the run found the errors that it should.
  uint64_t Validate() {
    auto* base = dynamic_cast<FdbWorkspace*>(workspace.Get());
    Require(base != nullptr, "a workspace of the library");
    IPropertySetPtr result;
    RequireOk(base->EvaluateAttributeRulesInValidationService(
        VARIANT_FALSE, MakeLongArray(std::vector<int32_t>{2}), nullptr, nullptr, nullptr,
        VARIANT_FALSE, nullptr, &result));
    const bool evaluated = PropertyOf(result, u"rowsEvaluated").AsInt32() == count;
    const bool found = PropertyOf(result, u"errorsIdentified").AsInt32() == count / 10;
    const bool stored =
        std::stoi(workspace.PlainSql("SELECT COUNT(*) FROM KIV_ValidationPointErrors")) ==
        count / 10;
    return evaluated && found && stored ? 1 : 0;
  }

  TempWorkspace workspace{SchemaForm::kCatalog};
  int32_t count;
};

const bool kValidationGrowth = RegisterComparison("validation-growth", 1.3, [](Comparison& run) {
  Wells large(kLarge);
  Wells small(kSmall);
  run.Ours([&] { return large.Validate(); }, kLarge);
  run.Yardstick([&] { return small.Validate(); }, kSmall);
});

/// Parcels with two open errors each, "High" and "Wide", in the object error table. The review
/// marks the "High" errors of the first parcels as exceptions, and so asks for each whether the
/// parcel has another open error: every other parcel has not, as its "Wide" error is an exception.
struct ReviewedParcels {
  static constexpr int32_t kReviewed = 1'000;

  explicit ReviewedParcels(int32_t count) : count(count) {
    const ITablePtr parcels = workspace.CreateTable(
        u"Parcels", {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID)},
        kObjectClass);
    RequireOk(AttributeRuleUtil::AddValidationStatusDomain(workspace.As<IWorkspaceDomains>()));
    RequireOk(AttributeRuleUtil::AddValidationStatusField(IClassPtr(parcels), qeltARTValidation));
    RequireOk(AttributeRuleUtil::CreateValidationErrorTables(workspace.Features(), false));
    const std::string classId =
        std::to_string(ValueOf(IObjectClassPtr(parcels), &IObjectClass::get_ObjectClassID, -1));
    workspace.PlainSql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                       std::to_string(count) +
                       ") INSERT INTO Parcels (OBJECTID, GlobalID, VALIDATIONSTATUS) "
                       "SELECT i, printf('{00000000-0000-0000-0000-%012d}', i), 1 FROM n");
    for (const char* rule : {"High", "Wide"}) {
      workspace.PlainSql(
          "INSERT INTO KIV_ValidationObjectErrors (FeatureClassID, FeatureObjectID, "
          "FeatureGlobalID, ErrorNumber, ErrorMessage, RuleType, RuleName, RuleID, IsException, "
          "CREATIONDATE, CREATOR, LASTUPDATE, UPDATEDBY, GlobalID) SELECT " +
          classId + ", OBJECTID, GlobalID, 1, 'm', 2, '" + rule + "', 1, 0, 0, 'c', 0, 'c', " +
          "printf('{" + (rule[0] == 'H' ? "1" : "2") +
          "0000000-0000-0000-0000-%012d}', OBJECTID) FROM Parcels");
    }
    const IArrayPtr features = MakeArray();
    for (int32_t id = 1; id <= kReviewed; ++id) {
      char key[64];
      std::snprintf(key, sizeof key, "{10000000-0000-0000-0000-%012d}", id);
      features->Add(MakePropertySet(
          {{u"GlobalID", Variant(FromUtf8(key))},
           {u"fields", Variant(MakePropertySet({{u"IsException", Variant(int16_t{1})}}))}}));
    }
    request = MakeArray(std::vector<IUnknown*>{
        MakePropertySet({{u"errorType", Variant(int32_t{0})}, {u"features", Variant(features)}})
            .Get()});
  }

  /// Every error open again, every other "Wide" error an exception, and every parcel marked.
  void Reset() const {
    workspace.PlainSql(
        "UPDATE KIV_ValidationObjectErrors SET IsException = "
        "CASE WHEN RuleName = 'Wide' AND FeatureObjectID % 2 = 0 THEN 1 ELSE 0 END");
    workspace.PlainSql("UPDATE Parcels SET VALIDATIONSTATUS = 1");
  }

  /// Tells whether the review cleared the marks of the even parcels reviewed, and only those.
  uint64_t Review() const {
    auto* base = dynamic_cast<FdbWorkspace*>(workspace.Get());
    Require(base != nullptr, "a workspace of the library");
    const IWorkspaceEditPtr edit(workspace.Get());
    RequireOk(edit->StartEditing(VARIANT_FALSE));
    RequireOk(edit->StartEditOperation());
    RequireOk(base->UpdateErrors(request));
    RequireOk(edit->StopEditOperation());
    RequireOk(edit->StopEditing(VARIANT_TRUE));
    const std::string cleared =
        workspace.PlainSql("SELECT COUNT(*) FROM Parcels WHERE VALIDATIONSTATUS = 0");
    const std::string oddCleared = workspace.PlainSql(
        "SELECT COUNT(*) FROM Parcels WHERE VALIDATIONSTATUS = 0 AND OBJECTID % 2 = 1");
    return std::stoi(cleared) == kReviewed / 2 && std::stoi(oddCleared) == 0 ? 1 : 0;
  }

  TempWorkspace workspace{SchemaForm::kCatalog};
  int32_t count;
  IArrayPtr request;
};

const bool kReviewGrowth = RegisterComparison("validation-review-growth", 1.3, [](Comparison& run) {
  const ReviewedParcels large(20'000);
  const ReviewedParcels small(2'000);
  for (int32_t round = 0; round < 3; ++round) {
    large.Reset();
    run.Ours([&] { return large.Review(); }, ReviewedParcels::kReviewed);
    small.Reset();
    run.Yardstick([&] { return small.Review(); }, ReviewedParcels::kReviewed);
  }
});

}  // namespace
}  // namespace morvath
