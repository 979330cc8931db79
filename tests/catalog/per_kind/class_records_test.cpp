/*
 * Writes rows to the per-kind system tables through the record functions, reads them back through
 * the lookups and checks the end state with SQL. The records build on each other: a spatial
 * reference gives the id for a feature dataset, the dataset gives one for an object class, and the
 * class gives one for its feature class row. The suite runs for each cache state, apart from one
 * test that alters a table's layout and makes its own workspace. The return codes are part of what
 * is checked, above all the difference between S_FALSE, for something absent, and an error.
 */
#include "morvath/catalog/per_kind/classes/class_lookups.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "morvath/catalog/per_kind/classes/feature_class_records.h"
#include "morvath/catalog/per_kind/classes/feature_dataset_records.h"
#include "morvath/catalog/per_kind/classes/field_records.h"
#include "morvath/catalog/per_kind/extension_records.h"
#include "morvath/catalog/per_kind/object_names.h"
#include "morvath/catalog/per_kind/user_metadata.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/streams/persist_stream_init.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/xml/xml_property_set.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/bytes/persistence.h"

#include "catalog/per_kind/per_kind_fixture.h"

namespace morvath::KivCoreUtil {
namespace {

using ClassRecords = PerKindTest;
INSTANTIATE_TEST_SUITE_P(Caches, ClassRecords, kCacheStates);

TEST_P(ClassRecords, AFeatureClassIsRecordedRenamedAndDeleted) {
  const ISpatialReferencePtr reference = MakeSpatialReference(4326);
  int32_t srid = 0, datasetId = 0, id = 0;
  // The order of the writes matters, as each one yields the id that the next one stores: the
  // reference for the dataset, the dataset for the class, the class for the feature class row.
  ASSERT_OK(workspace_.As<IFeatureWorkspaceImpl>()->CreateSpatialReference(reference, &srid));
  ASSERT_OK(WriteFeatureDatasetsRecord(workspace_, u"Town", srid, &datasetId));
  ASSERT_OK(WriteObjectClassesRecord(workspace_, u"O'Hara", MakeUID(kFeatureClass),
                                     MakeUID(kRowClass), MakePropertySet({{u"Depth", 7}}),
                                     datasetId, &id));
  ASSERT_OK(WriteFeatureClassesRecord(workspace_, id, qeltFTSimple, qeltGeometryPoint, u"T.SHAPE",
                                      -1, 4));
  // Reopening makes the reads below depend on what was stored, not on what the workspace still had
  // in memory from the writes.
  Reopen();

  int32_t foundId = 0, foundDataset = 0, networkId = 0, graphId = 0;
  Variant classId, extension, stored;
  BString alias, name, shapeField;
  // The name is matched without regard to case, and null may be passed for values that are not
  // wanted.
  ASSERT_EQ(ReadObjectClassesRecord(workspace_, u"o'hara", &foundId, &classId, &extension, &stored,
                                    nullptr, &alias, nullptr, &foundDataset),
            S_OK);
  EXPECT_EQ(foundId, id);
  EXPECT_EQ(foundDataset, datasetId);
  EXPECT_EQ(classId, Variant(GuidToText(kFeatureClass)));
  EXPECT_EQ(extension, Variant(GuidToText(kRowClass)));
  // No alias was ever written, so it comes back as null and not as a copy of the class name.
  EXPECT_TRUE(alias.IsNull());
  IPropertySetPtr properties;
  // The extension's properties are kept as a serialized object. The column gives a stream, from
  // which a new property set is loaded.
  ASSERT_OK(LoadObject(ObjectOf<IStream>(stored), &properties));
  EXPECT_EQ(PropertyOf(properties, u"Depth"), Variant(7));

  qeltGeometryType shape{};
  ASSERT_EQ(
      ReadFeatureClassesRecord(workspace_, id, nullptr, &shape, &shapeField, &networkId, &graphId),
      S_OK);
  // The shape field was written as T.SHAPE and comes back as SHAPE, without its qualifier. The
  // network id of -1 and the graph id of 4 are returned as they were given.
  EXPECT_EQ(std::tuple(shape, String(shapeField), networkId, graphId),
            std::tuple(qeltGeometryPoint, String(u"SHAPE"), -1, 4));
  EXPECT_EQ(GetParentFeatureDataset(workspace_, u"O'Hara", &name), S_OK);
  EXPECT_EQ(name, u"Town");
  ISpatialReferencePtr foundReference;
  ASSERT_EQ(ReadFeatureDatasetSRID(workspace_, datasetId, &srid), S_OK);
  ASSERT_OK(workspace_.As<IFeatureWorkspaceImpl>()->ReadSpatialReference(srid, &foundReference));
  EXPECT_TRUE(AreEqualObjects(reference, foundReference));

  ASSERT_OK(RenameObjectClassesRecord(workspace_, u"D'Arcy", id));
  // A dataset id of -1 takes the class out of its dataset. The parent lookup then finds nothing
  // and gives S_FALSE, while the plain id lookup succeeds and returns the stored -1.
  ASSERT_OK(AlterObjectClassesRecord_DatasetID(workspace_, id, -1));
  EXPECT_EQ(GetKivObjectNameFromID(workspace_, c_tnObjectClasses, id, &name), S_OK);
  EXPECT_EQ(name, u"D'Arcy");
  EXPECT_EQ(GetParentFeatureDataset(workspace_, u"D'Arcy", &name), S_FALSE);
  EXPECT_EQ(GetObjectClassFeatureDatasetID(workspace_, u"D'Arcy", &foundDataset), S_OK);
  EXPECT_EQ(foundDataset, -1);

  // An id of -1 is refused before any row is touched.
  EXPECT_EQ(DeleteObjectClassesRecord(workspace_, -1), E_UNEXPECTED);
  ASSERT_OK(DeleteObjectClassesRecord(workspace_, id));
  ASSERT_OK(DeleteFeatureClassesRecord(workspace_, id));
  ASSERT_OK(DeleteFeatureDatasetsRecord(workspace_, datasetId));
  EXPECT_EQ(ReadFeatureClassesRecord(workspace_, id, nullptr, &shape, nullptr, nullptr, nullptr),
            S_FALSE);
  // A dataset that is gone gives S_FALSE when looked up by name, but E_FAIL when looked up by id.
  EXPECT_EQ(GetFeatureDatasetID(workspace_, u"Town", &datasetId), S_FALSE);
  EXPECT_EQ(GetFeatureDatasetByID(workspace_, datasetId, &name), E_FAIL);
  // The three selects are joined into one list, so the empty result proves that all three tables
  // are empty.
  EXPECT_EQ(Sql("SELECT ID FROM KIV_ObjectClasses UNION ALL SELECT ID FROM KIV_FeatureDataset "
                "UNION ALL SELECT ObjectClassID FROM KIV_FeatureClasses"),
            "");
}

TEST(FeatureClassTable, OnlyTheValuesAskedForAreRead) {
  TempWorkspace workspace(SchemaForm::kPerKind);
  ASSERT_OK(
      WriteFeatureClassesRecord(workspace, 3, qeltFTSimple, qeltGeometryPolygon, u"SHAPE", -1, -1));
  // As in a table of a layout that has no graphs.
  workspace.PlainSql(
      "DROP INDEX \"KIV_FeatureClasses$FeatureClassByGraphID\"; "
      "ALTER TABLE KIV_FeatureClasses DROP COLUMN GraphID");
  workspace.Reopen();

  qeltGeometryType shape{};
  // Leaving out the pointer for the graph id keeps its column out of the query, so the row can be
  // read although the column does not exist.
  EXPECT_EQ(ReadFeatureClassesRecord(workspace, 3, nullptr, &shape, nullptr, nullptr, nullptr),
            S_OK);
  EXPECT_EQ(shape, qeltGeometryPolygon);
  // With no value asked for at all, the call still tells whether the row exists: S_OK for class 3
  // and S_FALSE for class 4.
  EXPECT_EQ(ReadFeatureClassesRecord(workspace, 3, nullptr, nullptr, nullptr, nullptr, nullptr),
            S_OK);
  EXPECT_EQ(ReadFeatureClassesRecord(workspace, 4, nullptr, nullptr, nullptr, nullptr, nullptr),
            S_FALSE);
  int32_t graphId = 0;
  // Asking for the graph id brings in the dropped column, and the failure is reported instead of a
  // default value.
  EXPECT_TRUE(
      FAILED(ReadFeatureClassesRecord(workspace, 3, nullptr, nullptr, nullptr, nullptr, &graphId)));
  TakeErrorText();
}

TEST_P(ClassRecords, ASpatialReferenceIsKeptOnce) {
  const auto storage = workspace_.As<IFeatureWorkspaceImpl>();
  ISpatialReferencePtr reference;
  EXPECT_EQ(storage->ReadSpatialReference(1, &reference), kErrorNoSpatialReference);
  TakeErrorText();
  std::vector<int32_t> ids;
  for (const int32_t code : {4326, 3857, 4326}) {
    // The ids are 1, 2 and 1 again: the third call finds an equal reference already stored and
    // returns its id without adding a row.
    ASSERT_OK(storage->CreateSpatialReference(MakeSpatialReference(code), &ids.emplace_back()));
  }
  EXPECT_EQ(ids, (std::vector{1, 2, 1}));
}

TEST_P(ClassRecords, ANameComesBackAsItIsStoredOrAsItWasGiven) {
  const int32_t id = AddClass(u"Roads");
  BString name;
  int32_t found = 0;
  // A name that is found comes back in its stored spelling, so ROADS gives Roads.
  EXPECT_EQ(GetKivObjectInfo(workspace_.Features(), c_tnObjectClasses, {}, {}, {}, {}, u"ROADS",
                             &name, &found),
            S_OK);
  EXPECT_EQ(name, u"Roads");
  EXPECT_EQ(found, id);
  // A name that is not found comes back as it was given, with S_FALSE. The same holds for a table
  // that does not exist, so its absence is no error.
  for (const TextView table : {TextView(c_tnObjectClasses), TextView(u"KIV_Absent")}) {
    EXPECT_EQ(GetKivObjectName(workspace_.Features(), table, u"lanes", &name), S_FALSE);
    EXPECT_EQ(name, u"lanes");
  }
  EXPECT_EQ(GetKivObjectID(workspace_, c_tnObjectClasses, u"roads", &found), S_OK);
  // The class was added without a dataset, and the lookup says so with S_FALSE. That differs from
  // a class whose dataset id was explicitly set to -1, for which it gives S_OK.
  EXPECT_EQ(GetObjectClassFeatureDatasetID(workspace_, u"roads", &found), S_FALSE);
}

TEST_P(ClassRecords, ClassIdsMustNameClassesThatCanBeMade) {
  const int32_t id = AddClass(u"Roads");
  // A new GUID has no registered class behind it, so no object can be made from it.
  const IUIDPtr unknown = MakeUID(NewGuid());
  // Gives 1 for each column that is null: first the extension's class id, then its properties.
  const std::string state = "SELECT EXTCLSID IS NULL, EXTPROPS IS NULL FROM KIV_ObjectClasses";
  EXPECT_EQ(AlterObjectClassesRecord_CLSID(workspace_, id, unknown),
            kErrorInstanceClassUnavailable);
  EXPECT_EQ(AlterObjectClassesRecord_EXTCLSID(workspace_, id, unknown, nullptr),
            kErrorClassExtensionCreateFailed);
  // No class has this id, so nothing is changed and the answer is S_FALSE.
  EXPECT_EQ(AlterObjectClassesRecord_EXTCLSID(workspace_, id + 1, nullptr, nullptr), S_FALSE);

  const IPropertySetPtr properties = MakePropertySet({{u"Depth", 7}});
  ASSERT_OK(AlterObjectClassesRecord_EXTCLSID(workspace_, id, MakeUID(kRowClass), properties));
  EXPECT_EQ(Sql(state), "0|0");
  // Properties mean nothing without an extension. Clearing the class id also clears them, even
  // though a property set is passed.
  ASSERT_OK(AlterObjectClassesRecord_EXTCLSID(workspace_, id, nullptr, properties));
  EXPECT_EQ(Sql(state), "1|1");
  ASSERT_OK(AlterObjectClassesRecord_EXTCLSID(workspace_, id, MakeUID(kRowClass), properties));
  // Changing the class id of the class itself drops its extension and properties. To keep an
  // extension, set it after this call, not before.
  ASSERT_OK(AlterObjectClassesRecord_CLSID(workspace_, id, MakeUID(kFeatureClass)));
  EXPECT_EQ(Sql(state), "1|1");
}

TEST_P(ClassRecords, CopyingADescriptionNeverClearsTheTarget) {
  const int32_t source = AddClass(u"Source");
  const int32_t target = AddClass(u"Target");
  // Source ends up with a model name but a null alias, because NULLIF turns its own name into
  // null. Target gets both values.
  Seed("UPDATE KIV_ObjectClasses SET ModelName = Name, AliasName = NULLIF(Name, 'Source')");
  const std::string state =
      "SELECT AliasName, ModelName, length(CLSID) FROM KIV_ObjectClasses WHERE Name = 'Target'";
  // A missing source or a missing target fails the call, and the check below shows the target's
  // row unchanged.
  EXPECT_EQ(UpdateObjectClassInfo(workspace_, workspace_, 99, target), E_FAIL);
  EXPECT_EQ(UpdateObjectClassInfo(workspace_, workspace_, source, 99), E_FAIL);
  EXPECT_EQ(Sql(state), "Target|Target|38");
  ASSERT_OK(UpdateObjectClassInfo(workspace_, workspace_, source, target));
  // The model name was copied over. The source's alias is null, so the target keeps its own. The
  // class id is still a text of 38 characters, the length of a GUID in braces with its hyphens.
  EXPECT_EQ(Sql(state), "Target|Source|38");

  int32_t id = 0;
  // Both classes now have the model name Source, and a lookup that must return a single class
  // fails. The lookup for a list of names returns both.
  EXPECT_EQ(GetClassByModelName(workspace_, u"Source", &id), E_FAIL);
  EXPECT_EQ(GetClassByModelName(workspace_, u"Target", &id), S_FALSE);
  // When no class has the model name, the id is set to -1.
  EXPECT_EQ(id, -1);
  StringArray names;
  ASSERT_OK(GetClassNamesForModelName(workspace_, u"Source", &names));
  EXPECT_EQ(names.size(), 2u);
}

TEST_P(ClassRecords, ListsClassesAndFindsParents) {
  int32_t town = 0;
  ASSERT_OK(WriteFeatureDatasetsRecord(workspace_, u"Town", 1, &town));
  const int32_t roads = AddClass(u"Roads", town);
  AddClass(u"Owners");
  // The two rows are seeded with dataset id 1, so the parent lookups below find Town only because
  // it is the first dataset written and has that id.
  Seed("INSERT INTO KIV_GeomNetworks (Name, NetworkType, DatasetID) VALUES ('Water', 1, 1)");
  Seed("INSERT INTO KIV_Topologies (Name, DatasetID, Properties) VALUES ('Plots', 1, x'00')");

  // The entry already in the list shows the difference between the two calls. The first appends to
  // the names, while the second replaces them, so Earlier is gone afterwards.
  StringArray names = {u"Earlier"}, models;
  BaseArray<int32_t> ids;
  ASSERT_OK(GetFeatureClassNames(workspace_, town, &names, &ids));
  EXPECT_EQ(names, (StringArray{u"Earlier", u"Roads"}));
  EXPECT_EQ(ids, (BaseArray<int32_t>{roads}));
  ASSERT_OK(GetObjectClassesInfo(workspace_, names, models, ids));
  // The order of the returned classes is not part of the check, so they are sorted before the
  // comparison.
  std::ranges::sort(names);
  EXPECT_EQ(names, (StringArray{u"Owners", u"Roads"}));

  BString parent;
  EXPECT_EQ(GetParentFeatureDatasetForGN(workspace_, u"Water", &parent), S_OK);
  EXPECT_EQ(GetParentFeatureDatasetForT(workspace_, u"PLOTS", &parent), S_OK);
  EXPECT_EQ(parent, u"Town");
}

TEST_P(ClassRecords, ALogicalNetworkKeepsItsNameWhenTheNewOneIsTaken) {
  Seed(
      "INSERT INTO KIV_Networks (Name, NetworkType, IndexType, Normalized) "
      "VALUES ('Gas', 1, 1, 0), ('Water', 1, 1, 0)");
  // Water already exists as the second network, so the first one cannot take its name and remains
  // Gas until the next rename.
  EXPECT_EQ(RenameLogicalNetworksRecord(workspace_, u"Water", 1, VARIANT_TRUE),
            kErrorDatasetNameTaken);
  ASSERT_OK(RenameLogicalNetworksRecord(workspace_, u"Oil", 1, VARIANT_TRUE));
  EXPECT_EQ(Sql("SELECT Name FROM KIV_Networks ORDER BY ID"), "Oil\nWater");
}

TEST_P(ClassRecords, FieldsShareTheirDomainsAndLoseTheirDefaults) {
  Seed(
      "INSERT INTO KIV_FieldInfo (ClassID, FieldName, ModelName, DefaultDomainName) VALUES "
      "(1, 'A', 'M', 'Sizes'), (1, 'B', NULL, 'SIZES'), (1, 'C', NULL, NULL), (2, 'A', NULL, 'X')");
  Seed(
      "INSERT INTO KIV_DefaultValues (ClassID, FieldName, Subtype) VALUES "
      "(1, 'A', 1), (1, 'A', 2), (1, 'B', 1), (1, 'B', 2), (2, 'A', 1)");
  StringArray domains, fields;
  BaseArray<int32_t> positions;
  // Each domain is listed once, and positions gives for each field the index of its domain in that
  // list. A and B use Sizes in different case, so both have position 0. Field C has no domain and
  // is left out.
  ASSERT_OK(GetDomainsFromFieldInfo(workspace_, 1, domains, fields, positions));
  EXPECT_EQ(domains, (StringArray{u"Sizes"}));
  EXPECT_EQ(positions, (BaseArray<int32_t>{0, 0}));
  // The same positions are used in reverse to write names back. Both fields point to entry 0 and
  // get It's, while entry 1 is never used. The field of class 2 keeps X.
  ASSERT_OK(UpdateFieldInfoDomains(workspace_, 1, {u"It's", u"Unused"}, {u"a", u"b"}, positions));
  EXPECT_EQ(Sql("SELECT DefaultDomainName FROM KIV_FieldInfo ORDER BY ClassID, FieldName"),
            "It's\nIt's\nNULL\nX");
  // The field that is asked about does not count against itself. A already has the model name M
  // and may keep it, but B may not take it.
  EXPECT_EQ(IsFieldModelNameUnique(workspace_, 1, u"a", u"M"), S_OK);
  EXPECT_EQ(IsFieldModelNameUnique(workspace_, 1, u"B", u"M"), S_FALSE);

  // The three deletions differ in reach: one subtype of a field, all subtypes of a field, and a
  // whole class. Of the five rows only field A with subtype 1 of class 1 is left.
  ASSERT_OK(DeleteDefaultValue(workspace_, 1, u"a", 2));
  ASSERT_OK(DeleteDefaultValues(workspace_, 1, u"b"));
  ASSERT_OK(DeleteMetadataForDefaultValues(workspace_, 2));
  EXPECT_EQ(Sql("SELECT ClassID, FieldName, Subtype FROM KIV_DefaultValues"), "1|A|1");
}

TEST_P(ClassRecords, OnlyFieldsWithSomethingToTellGetARow) {
  const IFieldEditPtr named = MakeField(u"Named", qeltFieldTypeInteger);
  named->put_AliasName(u"It's named");
  // Plain has nothing beyond its name and type, so no row is written for it. The alias is what
  // earns Named its row.
  const IFieldsEditPtr fields = MakeFields({MakeField(u"Plain", qeltFieldTypeInteger), named});
  ASSERT_OK(WriteFieldInfoRecords(workspace_, 3, fields));
  EXPECT_EQ(Sql("SELECT ClassID, FieldName, AliasName FROM KIV_FieldInfo"), "3|Named|It's named");
  ASSERT_OK(DeleteMetadataForFieldInfo(workspace_, 3));
  EXPECT_EQ(Sql("SELECT ClassID FROM KIV_FieldInfo"), "");
}

TEST_P(ClassRecords, ExtensionsAreRemovedByClassId) {
  int32_t id = 0;
  ASSERT_OK(WriteKivExtensionsRecord(workspace_, u"First", MakeUID(kRowClass), &id));
  // The second write overwrites id, so the expected row below is built from the id of Second, the
  // extension that has to remain.
  ASSERT_OK(WriteKivExtensionsRecord(workspace_, u"Second", MakeUID(kObjectClass), &id));
  ASSERT_OK(DeleteKivExtensionsRecord(workspace_, MakeUID(kRowClass)));
  EXPECT_EQ(Sql("SELECT ID, Name FROM KIV_Extensions"), std::to_string(id) + "|Second");
}

TEST_P(ClassRecords, ADatasetHasOneMetadataDocument) {
  IPropertySetPtr document;
  // Captures document by reference and changes it in place, so the read that fills it has to come
  // before the first call.
  const auto write = [&](TextView title) {
    IXmlPropertySetPtr(document)->SetPropertyX(u"title", Variant(title));
    return WriteUserMetadata(workspace_, u"O'Hara", qeltDTTable, document);
  };
  // Even when there is no stored document, the call hands out one that can be filled in. Only the
  // S_FALSE tells the caller that it is new.
  ASSERT_EQ(ReadUserMetadata(workspace_, u"O'Hara", qeltDTTable, &document), S_FALSE);
  ASSERT_OK(write(u"First"));
  ASSERT_OK(write(u"Second"));

  // Without its unique index the table would take a second document for the dataset.
  Sql("DROP INDEX \"KIV_UserMetadata$UserMetadataByName\"; "
      "DROP INDEX \"KIV_UserMetadata$UserMetadataByName$nulls\"");
  // The trigger makes the removal of the old row fail. The write then has to report the failure
  // and leave one row, not add a second document beside the first.
  Sql("CREATE TRIGGER keep BEFORE DELETE ON KIV_UserMetadata BEGIN SELECT RAISE(ABORT, 'no'); END");
  EXPECT_TRUE(FAILED(write(u"Third")));
  TakeErrorText();
  EXPECT_EQ(Sql("SELECT count(*) FROM KIV_UserMetadata"), "1");
  Sql("DROP TRIGGER keep");

  // The old name is matched without regard to case. The owner in the new name is not stored:
  // ann.Plots becomes a null owner with the name Plots.
  ASSERT_OK(RenameUserMetadata(workspace_, u"O'HARA", qeltDTTable, u"ann.Plots"));
  EXPECT_EQ(Sql("SELECT Owner, Name FROM KIV_UserMetadata"), "NULL|Plots");
  // The dataset type is part of the key, so the document of a table is not found for a feature
  // class of the same name.
  EXPECT_EQ(ReadUserMetadata(workspace_, u"plots", qeltDTFeatureClass, &document), S_FALSE);
  ASSERT_EQ(ReadUserMetadata(workspace_, u"plots", qeltDTTable, &document), S_OK);
  BString xml;
  ASSERT_OK(IXmlPropertySet2Ptr(document)->GetXml(u"", &xml));
  // The text is still that of the second write, so the failed third one left nothing behind.
  EXPECT_TRUE(Contains(xml, u"Second")) << xml;

  ASSERT_OK(WriteUserMetadata(workspace_, u"Roads", qeltDTTable, document));
  ASSERT_OK(WriteUserMetadata(workspace_, u"any", qeltDTContainer, document));
  // For a container the name is not compared: the document written for any is removed by a call
  // that names other. For tables the name decides, so Roads stays when PLOTS is deleted.
  ASSERT_OK(DeleteUserMetadata(workspace_, u"other", qeltDTContainer));
  ASSERT_OK(DeleteUserMetadata(workspace_, u"PLOTS", qeltDTTable));
  EXPECT_EQ(Sql("SELECT Name, DatasetType FROM KIV_UserMetadata"), "Roads|10");
}

}  // namespace
}  // namespace morvath::KivCoreUtil
