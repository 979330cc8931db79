/*
 * Checks that data elements built from plain arguments give those arguments back, and that
 * elements can be reduced to records and restored from them. The builder tests go from argument
 * list to element to extracted properties, with refusals checked along the way. The record tests
 * go from an element to a record, in some cases through XML, and then join the record to a list of
 * columns again. Most of them start from the same parcel fields, so a change to that list shifts
 * the counts and index names expected further down. The last test needs a real workspace, because
 * ids in rule scripts are looked up in its catalog.
 */
#include <gtest/gtest.h>

#include "morvath/catalog/elements/definition_fields.h"
#include "morvath/catalog/elements/element_builders.h"
#include "morvath/catalog/elements/element_extractors.h"
#include "morvath/catalog/elements/element_info.h"
#include "morvath/catalog/elements/field_infos.h"
#include "morvath/catalog/items/item_placement.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/names/catalog_path.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/timestamps.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/data_elements/raster_elements.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/names/dataset_columns.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/implements.h"
#include "support/errors.h"
#include "support/round_trip.h"
#include "support/temp_workspace.h"

namespace morvath::KivCoreUtil {
namespace {

IFieldsPtr ParcelFields() {
  // The first test reads the 8 back as a 64-bit object id and the true as a shape with Z. Key is a
  // plain GUID column beside the real GlobalID, so code that confuses the two types would pick the
  // wrong field.
  return MakeFields({MakeOIDField(u"OBJECTID", 8),
                     MakeGeometryField(u"Shape", qeltGeometryPolygon, nullptr, true),
                     MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                     MakeField(u"Key", qeltFieldTypeGUID),
                     MakeField(u"Name", qeltFieldTypeString)});
}

// Everything but the shape field's name is fixed, so a refusal can be put down to that one
// argument.
HRESULT BuildParcels(TextView shapeField, IDEFeatureClass** element) {
  return DEFeatureClassFromArgumentList(u"\\Land", u"Parcels", ParcelFields(), nullptr, nullptr,
                                        qeltFTSimple, shapeField, u"FAST", element);
}

IDETablePtr Parcels() {
  IDEFeatureClassPtr element;
  // The lower-case name must still find the field "Shape". A non-fatal check is used because
  // googletest's fatal ones return without a value, which a function with a result does not allow.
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
  // The element is given a wrong shape type first. The extraction must still answer polygon, which
  // shows that it goes by the geometry field in the list and not by this property.
  element->put_ShapeType(qeltGeometryPoint);
  ASSERT_OK(ExtractDEFeatureClassProperties(element, &path, &name, &fields, &classId, &extensionId,
                                            &geometryType, &featureType, &shapeField, &keyword));
  EXPECT_EQ(path, u"\\Land\\Parcels");
  EXPECT_EQ(keyword, u"FAST");
  // No class id was passed in, so this one is the default for feature classes. The extension id
  // has no such default and stays null.
  EXPECT_EQ(GuidOf(classId), kFeatureClass);
  EXPECT_FALSE(extensionId);
  EXPECT_EQ(geometryType, qeltGeometryPolygon);

  IDEFeatureClassPtr refused;
  // Three different refusals: no field has the name, the field exists but is a string without a
  // geometry definition, and no name is given at all. None of them may leave an element behind.
  EXPECT_EQ(BuildParcels(u"Other", &refused), kErrorShapeFieldNotFound);
  EXPECT_EQ(BuildParcels(u"Name", &refused), kErrorFieldNoGeometryDef);
  EXPECT_EQ(BuildParcels(nullptr, &refused), E_POINTER);
  EXPECT_FALSE(refused);
}

/// A class id that some other component made, holding an object instead of a text.
class ObjectUID final : public Implements<IUID> {
 public:
  // Callers that expect a text here get a variant holding an object. They have to look at the
  // variant's type before they use it.
  HRESULT get_Value(VARIANT* value) override {
    return Answer(value, Variant(CreateObject<IUnknown>(kUIDClass)));
  }
  HRESULT put_Value(const VARIANT&) override { return E_NOTIMPL; }
  HRESULT Compare(IUID*, VARIANT_BOOL* equal) override { return Answer(equal, false); }
};

TEST(ElementBuilders, PathsJoinWithOneSeparator) {
  // A separator is added just where the parent has none at its end. An empty parent gives a bare
  // name, and a forward slash counts as a separator too: "a/" and "T" make "a/T".
  const std::pair<TextView, TextView> cases[] = {
      {u"", u"T"}, {u"\\", u"\\T"}, {u"\\Land", u"\\Land\\T"}, {u"a/", u"a/T"}};
  for (const auto& [parent, path] : cases) EXPECT_EQ(MakePath(parent, u"T"), path);
}

TEST(ElementBuilders, TablesTakeOnlyTextClassIdsAndMarkDetailedAttachments) {
  const std::vector<IFieldPtr> attachment{
      MakeOIDField(u"ATTACHMENTID"), MakeField(c_fnAttachmentTableContentType, qeltFieldTypeString),
      MakeField(c_fnAttachmentTableName, qeltFieldTypeString),
      MakeField(c_fnAttachmentTableData, qeltFieldTypeBlob),
      MakeField(c_fnAttachmentTableSize, qeltFieldTypeInteger)};
  // The detailed list is the plain one plus two columns, 7 instead of 5. The loop below tells the
  // two apart by that size.
  std::vector<IFieldPtr> detailed = attachment;
  detailed.push_back(MakeField(c_fnAttachmentTableKeywords, qeltFieldTypeString));
  detailed.push_back(MakeField(c_fnAttachmentTableExifInfo, qeltFieldTypeBlob));
  const IUIDPtr objectId = MakeObject<ObjectUID>();

  IDETablePtr table;
  // The object-valued id stands in the place of the class id here, and in the place of the
  // extension id in the feature class call below. A missing field list is refused with the same
  // code.
  EXPECT_EQ(
      DETableFromArgumentList(u"\\", u"A", MakeFields(detailed), objectId, nullptr, {}, &table),
      E_INVALIDARG);
  EXPECT_FALSE(table);
  EXPECT_EQ(DETableFromArgumentList(u"\\", u"A", nullptr, nullptr, nullptr, {}, &table),
            E_INVALIDARG);
  IDEFeatureClassPtr features;
  EXPECT_EQ(DEFeatureClassFromArgumentList(u"\\", u"P", ParcelFields(), nullptr, objectId,
                                           qeltFTSimple, u"Shape", {}, &features),
            E_INVALIDARG);

  for (const auto& fields : {attachment, detailed}) {
    ASSERT_OK(DETableFromArgumentList(u"\\", u"A", MakeFields(fields), nullptr,
                                      MakeUID(kFeatureClass), u"K", &table));
    BString path, name, keyword;
    IFieldsPtr read;
    IUIDPtr classId, extension;
    ASSERT_OK(ExtractDETableProperties(table, &path, &name, &read, &classId, &extension, &keyword));
    EXPECT_FALSE(classId);  // none given, and a table has no default
    EXPECT_EQ(GuidOf(extension), kFeatureClass);
    EXPECT_EQ(keyword, u"K");
    // For the plain list 5 == 7 is false, so no details are expected; for the detailed list 7 == 7
    // is true. The flag thus has to come from the columns, as no argument states it.
    EXPECT_EQ(FlagOf(IDEAttachmentTablePtr(table), &IDEAttachmentTable::get_HasAttachmentDetails),
              fields.size() == detailed.size());
  }
}

TEST(ElementBuilders, RastersComeBackOut) {
  IDERasterCatalogPtr catalog;
  DERasterCatalogFromArgumentList(
      u"\\", u"Images",
      MakeFields({MakeOIDField(u"OID"),
                  MakeGeometryField(u"Footprint", qeltGeometryPolygon, nullptr),
                  MakeField(u"Raster", qeltFieldTypeRaster)}),
      u"Footprint", u"Raster", u"IMG", &catalog);
  // The builder's result code is not looked at, so this check is what keeps the calls below from
  // using a null element.
  ASSERT_TRUE(catalog);
  EXPECT_TRUE(SurvivesCopying(catalog));
  BString path, name, shapeField, rasterField, keyword;
  IFieldsPtr fields;
  IUIDPtr classId, extension;
  qeltGeometryType geometryType{};
  qeltFeatureType featureType{};
  ASSERT_OK(ExtractDERasterCatalogProperties(catalog, &path, &name, &fields, &classId, &extension,
                                             &geometryType, &featureType, &shapeField, &rasterField,
                                             &keyword));
  EXPECT_EQ(path, u"\\Images");
  // Neither the class id nor the feature type was an argument: both are fixed for raster catalogs.
  EXPECT_EQ(GuidOf(classId), kRasterCatalogItemClass);
  EXPECT_EQ(featureType, qeltFTRasterCatalogItem);
  EXPECT_EQ(geometryType, qeltGeometryPolygon);
  EXPECT_EQ(shapeField, u"Footprint");
  EXPECT_EQ(rasterField, u"Raster");
  EXPECT_EQ(keyword, u"IMG");
  EXPECT_TRUE(FlagOf(IDETablePtr(catalog), &IDETable::get_HasOID));

  const auto extent = CreateObject<IEnvelope>(kEnvelopeClass);
  extent->PutCoords(1, 2, 3, 4);
  IDERasterDatasetPtr raster;
  // The parent path and the name are separate arguments and must come back joined as one catalog
  // path.
  DERasterDatasetFromArgumentList(u"\\Images", u"Tile", 3, nullptr, nullptr, extent, &raster);
  ASSERT_TRUE(raster);
  EXPECT_EQ(ValueOf(raster, &IDERasterDataset::get_BandCount), 3);
  EXPECT_EQ(TextOf(IDataElementPtr(raster), &IDataElement::get_CatalogPath), u"\\Images\\Tile");
  EXPECT_TRUE(
      AreEqualObjects(ObjectOf(IDEGeoDatasetPtr(raster), &IDEGeoDataset::get_Extent), extent));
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
  // The ninth text starts with a value of its own because the last key was given as empty. The
  // extraction leaves that output alone, so "kept" must still be there afterwards.
  texts.emplace_back(u"kept");
  qeltRelCardinality cardinality{};
  qeltRelNotification notification{};
  VARIANT_BOOL composite = 0, attributed = 0, attachment = 0;
  // The same extraction runs twice, before and after the element is changed. The texts are indexed
  // inside the lambda, so each run writes to the vector's current elements.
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
  // The extraction has one output for the origin class. A second name can't be reported, so the
  // call must fail instead of dropping it.
  ObjectOf(element, &IDERelationshipClass::get_OriginClassNames)->Add(u"Firms");
  EXPECT_EQ(extract(), E_FAIL);
}

TEST(ElementBuilders, TheKeysOfARelationshipClassNameItsTablesIds) {
  // The second case has a plain GUID column, which must not pass for a global id. The third has
  // its object id last, so the ids have to be found by field type and not by position.
  const struct {
    std::vector<IFieldPtr> fields;
    const char16_t* globalId;  // null for none
  } cases[] = {
      {{MakeOIDField(u"RID"), MakeField(u"Since", qeltFieldTypeInteger)}, nullptr},
      {{MakeOIDField(u"RID"), MakeField(u"Parent", qeltFieldTypeGUID)}, nullptr},
      {{MakeField(u"Since", qeltFieldTypeInteger), MakeField(u"RelGlobalID", qeltFieldTypeGlobalID),
        MakeOIDField(u"RID")},
       u"RelGlobalID"},
  };
  for (const auto& [fields, globalId] : cases) {
    IDERelationshipClassEx2Ptr element;
    ASSERT_OK(CreateObject(kDERelationshipClassClass, &element));
    // The two OBJECTID arguments name keys in the related tables. The element's own id field must
    // still be RID, taken from the field list.
    ASSERT_OK(UpdateDERelationshipClass(element, MakeFields(fields), u"OBJECTID", u"OBJECTID",
                                        u"LotID", u"ParcelID"));
    const IDEKivTablePtr table(element);
    EXPECT_TRUE(FlagOf(table, &IDEKivTable::get_HasOID));
    EXPECT_EQ(TextOf(table, &IDEKivTable::get_OIDFieldName), u"RID");
    EXPECT_EQ(FlagOf(table, &IDEKivTable::get_HasGlobalID), globalId != nullptr);
    EXPECT_EQ(TextOf(table, &IDEKivTable::get_GlobalIDFieldName), globalId ? globalId : u"");
  }
}

TEST(DefinitionFields, AFieldIsReplacedInTheListAndInTheDefaultIndexes) {
  const IDETablePtr element = Parcels();
  // The indexes have to exist before the field is replaced, or there would be nothing in them to
  // update.
  ASSERT_OK(AddDefaultIndexes(element));
  IFieldPtr old;
  ASSERT_OK(
      KivCatalogUtil::UpdateFieldInDefinition(element, MakeOIDField(u"ID"), u"objectid", &old));
  EXPECT_EQ(NameOf(old), u"OBJECTID");
  EXPECT_EQ(IndexOfField(ObjectOf(element, &IDETable::get_Fields), u"ID"), 0);
  // No old name is passed this time, and the list no longer has a field called OBJECTID, so the
  // field can't be placed.
  EXPECT_EQ(KivCatalogUtil::UpdateFieldInDefinition(element, old), kErrorFieldNotFound);

  const IIndexesPtr indexes = ObjectOf(element, &IDETable::get_Indexes);
  String summary;
  IIndexPtr index;
  // The loop ends when get_Index fails past the last index. Each index adds its name, "!" if
  // unique or ":" if not, and its first field.
  for (int32_t i = 0; SUCCEEDED(indexes->get_Index(i, &index)); ++i) {
    summary += NameOf(index) + (FlagOf(index, &IIndex::get_IsUnique) ? u"!" : u":") +
               NameOf(FieldAt(ObjectOf(index, &IIndex::get_Fields), 0)) + u" ";
  }
  // The first index keeps the name made from OBJECTID although its field is now ID: replacing a
  // field does not rename the index.
  EXPECT_EQ(summary, u"FDO_OBJECTID!ID FDO_Shape:Shape FDO_GlobalID!GlobalID ");
}

TEST(FieldInfos, DefaultsKeepTheTypeOfTheirField) {
  // Each value is one that a careless trip through text could change. 9007199254740993 is 2^53 +
  // 1, which a double can't hold and would turn into 9007199254740992; the string is a single
  // space, which XML handling may strip.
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
    // Both fields are alike except that just the first gets a default, so whatever default the
    // second ends up with came through the record.
    const IFieldEditPtr field = MakeField(u"F", type), bare = MakeField(u"F", type);
    ASSERT_OK(field->put_DefaultValue(value));
    IGPFieldInfoExPtr info;
    ASSERT_OK(FieldInfoFromField(field, {}, &info));
    ASSERT_OK(AugmentField(bare, IGPFieldInfoExPtr(ThroughXml(info)), nullptr));
    Variant restored;
    bare->get_DefaultValue(&restored);
    // The variant type is compared by itself: a small integer that came back as a wider one would
    // have the same number but not the type of its field.
    EXPECT_EQ(restored.vt, value.vt);
    EXPECT_TRUE(AreEqualObjects(bare, field)) << type;
  }
}

TEST(ElementInfo, KeepsWhatTheColumnsDoNotTell) {
  const IDEKivTable3Ptr element(Parcels());
  IFieldEditPtr(FieldNamed(ObjectOf(element, &IDETable::get_Fields), u"Name"))
      ->put_AliasName(u"Title");
  const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
  // The quoted name is not an id, and no workspace is passed below, so the rule has to come back
  // unchanged.
  rule->put_ScriptExpression(u"FeatureSetByName($datastore, 'NoItemId')");
  ObjectOf(element, &IDEKivTable3::get_AttributeRules)->Add(rule);

  IDETableInfoPtr record;
  ASSERT_OK(DataElementInfoFromDataElement(element, &record));
  record = IDETableInfoPtr(ThroughXml(record));
  // The record has no field list of its own. It keeps infos for the fields that need one, and the
  // columns are supplied again when the element is restored.
  EXPECT_FALSE(ObjectOf(IDETablePtr(record), &IDETable::get_Fields));
  EXPECT_EQ(CountOf(ObjectOf(record, &IDETableInfo::get_FieldInfos)), 4);  // none for "Key"

  // The column is in capitals while the record knows "Name", so the two must be matched without
  // regard to case.
  const IFieldsPtr columns = MakeFields({MakeField(u"NAME", qeltFieldTypeString)});
  // With onlyExisting the result has the one column that was passed in. Without it, the other
  // three recorded fields are added after that column, which makes 4.
  for (const bool onlyExisting : {true, false}) {
    IDETablePtr full;
    ASSERT_OK(DataElementFromDataElementInfo(record, nullptr, columns, nullptr, onlyExisting,
                                             nullptr, nullptr, &full));
    const IFieldsPtr fields = ObjectOf(full, &IDETable::get_Fields);
    EXPECT_EQ(TextOf(FieldAt(fields, 0), &IField::get_AliasName), u"Title");
    EXPECT_EQ(FieldCountOf(fields), onlyExisting ? 1 : 4);
    // With onlyExisting there is no GlobalID field to find, and the expected flag is then false.
    EXPECT_EQ(FlagOf(FieldNamed(fields, u"GlobalID"), &IField::get_Required), !onlyExisting);
    EXPECT_TRUE(AreEqualObjects(ObjectOf(IDEKivTable3Ptr(full), &IDEKivTable3::get_AttributeRules),
                                ObjectOf(element, &IDEKivTable3::get_AttributeRules)));
    IDETablePtr again;
    // A restored element is no longer a record, so restoring it again must be refused.
    EXPECT_EQ(DataElementFromDataElementInfo(IDETableInfoPtr(full), nullptr, &again), E_UNEXPECTED);
  }
  // The caller's own column still has its old alias: the recorded properties go onto a copy, not
  // onto the fields passed in.
  EXPECT_EQ(TextOf(FieldAt(columns, 0), &IField::get_AliasName), u"NAME");
}

/// The id of a new catalog item for a table of that name.
GUID AddItem(IWorkspace* workspace, TextView name) {
  IDETablePtr element;
  EXPECT_OK(DETableFromArgumentList(u"\\", name, MakeFields({MakeOIDField(u"ID")}), nullptr,
                                    nullptr, {}, &element));
  ICatalogItemPtr item;
  EXPECT_OK(KivCatalogUtil::AddDataElementToCatalog(workspace, IDataElementPtr(element), name,
                                                    VARIANT_TRUE, GUID{}, &item));
  return ValueOf(item, &ICatalogItem::get_UUID);
}

TEST(ElementInfo, NamesTheItemsThatRuleScriptsReferTo) {
  const TempWorkspace workspace(SchemaForm::kCatalog);
  const String owners = GuidToText(AddItem(workspace, u"Owners"));
  const String deeds = GuidToText(AddItem(workspace, u"Deeds"));
  // The id is well formed, but no item here was added under it, so a lookup finds nothing.
  const String unknown = u"{0A1B2C3D-0000-4000-8000-00000000ABCD}";
  // Each script holds one id in a call by table name and one in a call by relationship class. The
  // two kinds are replaced in separate passes, and one pass finding nothing must not undo the
  // other.
  const auto script = [](TextView byName, TextView byRelationship) {
    return String(u"var o = FeatureSetByName($datastore, '") + byName +
           u"');\nreturn FeatureSetByRelationshipClass($feature, '" + byRelationship + u"')";
  };
  const struct {
    String given, named;
  } cases[] = {
      {script(owners, deeds), script(u"Owners", u"Deeds")},
      {script(owners, unknown), script(u"Owners", unknown)},  // the second pass fails
      {script(unknown, deeds), script(unknown, u"Deeds")},    // the first pass fails
      {script(unknown, unknown), script(unknown, unknown)},
  };
  for (const auto& [given, named] : cases) {
    const IDEKivTable3Ptr element(Parcels());
    const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
    rule->put_ScriptExpression(given);
    ObjectOf(element, &IDEKivTable3::get_AttributeRules)->Add(rule);
    IDETableInfoPtr record;
    ASSERT_OK(DataElementInfoFromDataElement(element, &record));

    IDETablePtr full;
    ASSERT_OK(DataElementFromDataElementInfo(record, workspace, ParcelFields(), nullptr, true,
                                             nullptr, nullptr, &full));
    IUnknownPtr read;
    ASSERT_OK(
        ObjectOf(IDEKivTable3Ptr(full), &IDEKivTable3::get_AttributeRules)->get_Element(0, &read));
    const IGPAttributeRulePtr stored(read);
    EXPECT_EQ(TextOf(stored, &IGPAttributeRule::get_ScriptExpression), named) << ToUtf8(given);
    // The text with ids is kept just when something was replaced. With a known owner and an
    // unknown deed the script differs from the given one, so the given text is expected here; with
    // two unknown ids nothing changes and this stays empty.
    EXPECT_EQ(TextOf(stored, &IGPAttributeRule::get_ScriptExpressionWithIds),
              named == given ? String() : given)
        << ToUtf8(given);
  }
}

}  // namespace
}  // namespace morvath::KivCoreUtil
