#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/services.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/scripting/script_engine.h"
#include "morvath/platform/services/service_locator.h"
#include "morvath/rules/scripting/script_fields.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using TamzoKivUtils::FieldNames;

class ScriptFields : public testing::Test {
 protected:
  ScriptFields() {
    IFeatureClassPtr wells;
    EXPECT_EQ(workspace_.Features()->CreateFeatureClass(
                  u"Wells",
                  MakeFields(
                      {MakeOIDField(u"OBJECTID"), MakeField(u"Depth", qeltFieldTypeInteger),
                       MakeField(u"ShapeNote", qeltFieldTypeString),
                       MakeField(u"Photo", qeltFieldTypeBlob),
                       MakeGeometryField(u"Shape", qeltGeometryPoint, MakeSpatialReference(4326))}),
                  nullptr, nullptr, qeltFTSimple, u"Shape", {}, &wells),
              S_OK);
    wells_ = ITablePtr(wells);
  }

  FieldNames Query(const FieldNames& requested, TextView expression) {
    FieldNames names;
    EXPECT_EQ(TamzoKivUtils::QueryFieldsForTamzo(requested, wells_, expression, names), S_OK);
    return names;
  }

  TempWorkspace workspace_{SchemaForm::kCatalog};
  ITablePtr wells_;
};

TEST_F(ScriptFields, FetchWhatTheFunctionsAndTheRequestsNeed) {
  EXPECT_EQ(Query({}, u"return Area($feature)"), (FieldNames{u"OBJECTID", u"Shape"}));
  EXPECT_EQ(Query({}, u"return myarea  ($feature)"), (FieldNames{u"OBJECTID", u"Shape"}));
  EXPECT_EQ(Query({}, u"return $feature.Depth"), (FieldNames{u"OBJECTID"}));
  EXPECT_EQ(Query({u"*"}, u"1"), (FieldNames{u"OBJECTID", u"Depth", u"ShapeNote"}));
  EXPECT_EQ(Query({u"shape*"}, u"1"), (FieldNames{u"OBJECTID", u"ShapeNote"}));
  EXPECT_EQ(Query({u"objectid", u"Missing"}, u"1"), (FieldNames{u"OBJECTID", u"Missing"}));

  FieldNames withoutTable;
  TamzoKivUtils::QueryFieldsForTamzo({u"A", u"B*"}, nullptr, u"Area(x)", withoutTable);
  EXPECT_EQ(withoutTable, (FieldNames{u"A"}));
}

TEST_F(ScriptFields, FilterAsksForTheSameFields) {
  IQueryFilterPtr filter;
  ASSERT_OK(TamzoKivUtils::SetupQueryFilterForTamzo({u"Depth"}, wells_, &filter, u"Buffer(x, 1)"));
  BString subFields;
  ASSERT_OK(filter->get_SubFields(&subFields));
  EXPECT_EQ(ToUtf8(subFields.View()), "OBJECTID,Shape,Depth");
  EXPECT_EQ(TamzoKivUtils::SetupQueryFilterForTamzo({}, nullptr, &filter, u""), E_POINTER);
  EXPECT_FALSE(filter);
}

TEST_F(ScriptFields, ListTheFieldsThatTheScriptReads) {
  const auto factory = MivCore::FindService<ITamzoEngineFactory>(kTamzoEngineFactoryService);
  ITamzoScriptEnginePtr engine;
  ASSERT_TRUE(factory && SUCCEEDED(factory->CreateEngine(0, &engine)));
  ASSERT_OK(
      engine->LoadScript(u"return $feature.shapenote + $originalFeature.Depth + $feature.Depth"));
  FieldNames names = {u"left over"};
  ASSERT_OK(AttributeRuleUtil::GetFieldsFromAttributeRule(engine, wells_, names));
  EXPECT_EQ(names, (FieldNames{u"Depth", u"ShapeNote"}));
}

TEST(ScriptDictionaries, NameTheAttributesOfAnInnerDictionary) {
  const auto set = MakePropertySet(
      {{u"attributes", Variant(MakePropertySet({{u"A", Variant(1)}, {u"B", Variant(2)}}))},
       {u"plain", Variant(3)}});
  FieldNames names;
  ASSERT_OK(TamzoKivUtils::GetAttributesFromPropertySet(set, u"attributes", names));
  ASSERT_OK(TamzoKivUtils::GetAttributesFromPropertySet(set, u"plain", names));
  EXPECT_EQ(names, (FieldNames{u"A", u"B"}));
  EXPECT_EQ(TamzoKivUtils::GetAttributesFromPropertySet(nullptr, u"attributes", names), E_POINTER);
}

}  // namespace
}  // namespace morvath
