// A validation run over a class of which one feature in ten fails its rule. The yardstick is our
// own run over a tenth of the features: a feature costs the same however many the class has, with
// the errors that they leave in the shared error tables.

#include <string>

#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/rows/feature.h"
#include "morvath/platform/com/class_registry.h"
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

}  // namespace
}  // namespace morvath
