#include <gtest/gtest.h>

#include "morvath/catalog/elements/definition_fields.h"
#include "morvath/catalog/elements/element_builders.h"
#include "morvath/catalog/elements/element_extractors.h"
#include "morvath/catalog/elements/element_info.h"
#include "morvath/catalog/elements/field_infos.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/timestamps.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/errors/fields.h"
#include "support/errors.h"
#include "support/round_trip.h"

namespace morvath::KivCoreUtil {
namespace {

IFieldsPtr ParcelFields() {
  return MakeFields({MakeOIDField(u"OBJECTID", 8),
                     MakeGeometryField(u"Shape", qeltGeometryPolygon, nullptr, true),
                     MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                     MakeField(u"Key", qeltFieldTypeGUID),
                     MakeField(u"Name", qeltFieldTypeString)});
}

HRESULT BuildParcels(TextView shapeField, IDEFeatureClass** element) {
  return DEFeatureClassFromArgumentList(u"\\Land", u"Parcels", ParcelFields(), nullptr, nullptr,
                                        qeltFTSimple, shapeField, u"FAST", element);
}

IDETablePtr Parcels() {
  IDEFeatureClassPtr element;
  EXPECT_OK(BuildParcels(u"shape", &element));
  return IDETablePtr(element);
}

TEST(ElementBuilders, FeatureClassArgumentsComeBackOut) {
  const IDEFeatureClassPtr element(Parcels());
  EXPECT_TRUE(FlagOf(element, &IDEFeatureClass::get_HasZ));
  EXPECT_TRUE(FlagOf(IDETableOID64Ptr(element), &IDETableOID64::get_HasOID64));
  EXPECT_EQ(TextOf(IDEKivTablePtr(element), &IDEKivTable::get_GlobalIDFieldName), u"GlobalID");

  BString path, name, shapeField, keyword;
  IFieldsPtr fields;
  IUIDPtr classId, extensionId;
  qeltGeometryType geometryType{};
  qeltFeatureType featureType{};
  element->put_ShapeType(qeltGeometryPoint);
  ASSERT_OK(ExtractDEFeatureClassProperties(element, &path, &name, &fields, &classId, &extensionId,
                                            &geometryType, &featureType, &shapeField, &keyword));
  EXPECT_EQ(path, u"\\Land\\Parcels");
  EXPECT_EQ(keyword, u"FAST");
  EXPECT_EQ(GuidOf(classId), kFeatureClass);
  EXPECT_FALSE(extensionId);
  EXPECT_EQ(geometryType, qeltGeometryPolygon);

  IDEFeatureClassPtr refused;
  EXPECT_EQ(BuildParcels(u"Other", &refused), kErrorShapeFieldNotFound);
  EXPECT_EQ(BuildParcels(u"Name", &refused), kErrorFieldNoGeometryDef);
  EXPECT_EQ(BuildParcels(nullptr, &refused), E_POINTER);
  EXPECT_FALSE(refused);
}

TEST(ElementBuilders, RelationshipArgumentsComeBackOut) {
  IDERelationshipClassEx2Ptr element;
  DERelationshipClassFromArgumentList(u"\\", u"Owns", u"People", u"Parcels", u"owns", u"owned by",
                                      qeltRelCardinalityOneToMany, qeltRelNotificationBoth,
                                      VARIANT_TRUE, VARIANT_FALSE, VARIANT_TRUE, nullptr, u"ID",
                                      u"", u"OwnerID", u"", &element);
  EXPECT_TRUE(SurvivesCopying(element));
  EXPECT_EQ(CountOf(ObjectOf(element, &IDERelationshipClassEx::get_DestinationClassKeys)), 1);

  std::vector<BString> texts(8);
  texts.emplace_back(u"kept");
  qeltRelCardinality cardinality{};
  qeltRelNotification notification{};
  VARIANT_BOOL composite = 0, attributed = 0, attachment = 0;
  const auto extract = [&] {
    return ExtractDERelationshipClassProperties(nullptr, element, texts[0], texts[1], texts[2],
                                                texts[3], texts[4], cardinality, notification,
                                                composite, attributed, attachment, nullptr,
                                                texts[5], texts[6], texts[7], texts[8]);
  };
  ASSERT_OK(extract());
  EXPECT_EQ(Join(texts, u"|"), u"Owns|People|Parcels|owns|owned by|ID||OwnerID|kept");
  EXPECT_TRUE(composite && !attributed && attachment);
  EXPECT_EQ(notification, qeltRelNotificationBoth);
  ObjectOf(element, &IDERelationshipClass::get_OriginClassNames)->Add(u"Firms");
  EXPECT_EQ(extract(), E_FAIL);
}

TEST(DefinitionFields, AFieldIsReplacedInTheListAndInTheDefaultIndexes) {
  const IDETablePtr element = Parcels();
  ASSERT_OK(AddDefaultIndexes(element));
  IFieldPtr old;
  ASSERT_OK(
      KivCatalogUtil::UpdateFieldInDefinition(element, MakeOIDField(u"ID"), u"objectid", &old));
  EXPECT_EQ(NameOf(old), u"OBJECTID");
  EXPECT_EQ(IndexOfField(ObjectOf(element, &IDETable::get_Fields), u"ID"), 0);
  EXPECT_EQ(KivCatalogUtil::UpdateFieldInDefinition(element, old), kErrorFieldNotFound);

  const IIndexesPtr indexes = ObjectOf(element, &IDETable::get_Indexes);
  String summary;
  IIndexPtr index;
  for (int32_t i = 0; SUCCEEDED(indexes->get_Index(i, &index)); ++i) {
    summary += NameOf(index) + (FlagOf(index, &IIndex::get_IsUnique) ? u"!" : u":") +
               NameOf(FieldAt(ObjectOf(index, &IIndex::get_Fields), 0)) + u" ";
  }
  EXPECT_EQ(summary, u"FDO_OBJECTID!ID FDO_Shape:Shape FDO_GlobalID!GlobalID ");
}

TEST(FieldInfos, DefaultsKeepTheTypeOfTheirField) {
  const std::pair<qeltFieldType, Variant> cases[] = {
      {qeltFieldTypeSmallInteger, int16_t{3}},
      {qeltFieldTypeInteger, -4},
      {qeltFieldTypeBigInteger, int64_t{9007199254740993}},
      {qeltFieldTypeSingle, 0.1f},
      {qeltFieldTypeDateOnly, Variant::Date(45000)},
      {qeltFieldTypeString, u" "},
      {qeltFieldTypeXML, Variant::Bytes(std::vector<uint8_t>{'<'})},
      {qeltFieldTypeTimestampOffset, MakeTimestampOffset(45000.5, 120)},
  };
  for (const auto& [type, value] : cases) {
    const IFieldEditPtr field = MakeField(u"F", type), bare = MakeField(u"F", type);
    ASSERT_OK(field->put_DefaultValue(value));
    IGPFieldInfoExPtr info;
    ASSERT_OK(FieldInfoFromField(field, {}, &info));
    ASSERT_OK(AugmentField(bare, IGPFieldInfoExPtr(ThroughXml(info)), nullptr));
    Variant restored;
    bare->get_DefaultValue(&restored);
    EXPECT_EQ(restored.vt, value.vt);
    EXPECT_TRUE(AreEqualObjects(bare, field)) << type;
  }
}

TEST(ElementInfo, KeepsWhatTheColumnsDoNotTell) {
  const IDEKivTable3Ptr element(Parcels());
  IFieldEditPtr(FieldNamed(ObjectOf(element, &IDETable::get_Fields), u"Name"))
      ->put_AliasName(u"Title");
  const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
  rule->put_ScriptExpression(u"FeatureSetByName($datastore, 'NoItemId')");
  ObjectOf(element, &IDEKivTable3::get_AttributeRules)->Add(rule);

  IDETableInfoPtr record;
  ASSERT_OK(DataElementInfoFromDataElement(element, &record));
  record = IDETableInfoPtr(ThroughXml(record));
  EXPECT_FALSE(ObjectOf(IDETablePtr(record), &IDETable::get_Fields));
  EXPECT_EQ(CountOf(ObjectOf(record, &IDETableInfo::get_FieldInfos)), 4);  // none for "Key"

  const IFieldsPtr columns = MakeFields({MakeField(u"NAME", qeltFieldTypeString)});
  for (const bool onlyExisting : {true, false}) {
    IDETablePtr full;
    ASSERT_OK(DataElementFromDataElementInfo(record, nullptr, columns, nullptr, onlyExisting,
                                             nullptr, nullptr, &full));
    const IFieldsPtr fields = ObjectOf(full, &IDETable::get_Fields);
    EXPECT_EQ(TextOf(FieldAt(fields, 0), &IField::get_AliasName), u"Title");
    EXPECT_EQ(FieldCountOf(fields), onlyExisting ? 1 : 4);
    EXPECT_EQ(FlagOf(FieldNamed(fields, u"GlobalID"), &IField::get_Required), !onlyExisting);
    EXPECT_TRUE(AreEqualObjects(ObjectOf(IDEKivTable3Ptr(full), &IDEKivTable3::get_AttributeRules),
                                ObjectOf(element, &IDEKivTable3::get_AttributeRules)));
    IDETablePtr again;
    EXPECT_EQ(DataElementFromDataElementInfo(IDETableInfoPtr(full), nullptr, &again), E_UNEXPECTED);
  }
  EXPECT_EQ(TextOf(FieldAt(columns, 0), &IField::get_AliasName), u"NAME");
}

}  // namespace
}  // namespace morvath::KivCoreUtil
