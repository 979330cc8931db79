/*
 * Fills the per-kind system tables with rows by SQL, calls the functions that read or delete class
 * metadata, and compares the results with what SQL finds afterwards. Most tests run once for each
 * cache state, so the cached and the uncached path must agree. Behaviour that belongs to the
 * uncached path alone sits in a derived suite that runs with the parameter false. Some seeded
 * names contain an apostrophe or differ only in case, to exercise quoting and comparison.
 */
#include <gtest/gtest.h>
#include <filesystem>

#include "catalog/per_kind/per_kind_fixture.h"
#include "morvath/catalog/per_kind/classes/attribute_rule_records.h"
#include "morvath/catalog/per_kind/classes/class_metadata.h"
#include "morvath/catalog/per_kind/classes/feature_dataset_records.h"
#include "morvath/catalog/per_kind/classes/field_records.h"
#include "morvath/catalog/per_kind/classes/raster_catalog_records.h"
#include "morvath/catalog/per_kind/replica_references.h"
#include "morvath/catalog/per_kind/toolbox_records.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/workspaces/object_class_lookups.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/workspace/workspace_replicas.h"

namespace morvath::KivCoreUtil {
namespace {

class ClassMetadataRecords : public PerKindTest {
 protected:
  /// Class 1 has the attribute rules 1 to 3, and class 2 the rule 4. Rule 5 is of another kind.
  void SeedRules() {
    // Rule 5 belongs to class 1 but has rule type 5 instead of 1, so it shows whether a deletion
    // looks at the type as well as the class. It has no row in the second table.
    SeedRows("KIV_ValidRules", "ID, RuleType, ClassID",
             "(1, 1, 1), (2, 1, 1), (3, 1, 1), (4, 1, 2), (5, 5, 1)");
    SeedRows("KIV_AttrRules", "RuleID, FieldName, DomainName",
             "(1, 'O''Size', 'Sizes'), (2, 'o''size', 'SIZES'), (3, 'Kind', 'Kinds'), (4, "
             "'O''Size', 'Widths')");
  }

  // Gives the ids left in both tables as one line, with a bar between them. After seeding it would
  // hold 1 to 5 on the left and 1 to 4 on the right.
  std::string RulesLeft() const {
    return Sql(
        "SELECT (SELECT group_concat(ID) FROM KIV_ValidRules), (SELECT group_concat(RuleID) FROM "
        "KIV_AttrRules)");
  }

  /// Makes reading the table fail at its first row, after the query was accepted.
  void BreakRowsOf(const std::string& table, const std::string& columns) {
    Sql("DROP TABLE " + table);
    // This is the lowest 64-bit integer, which has no positive counterpart, so SQLite's abs raises
    // an integer overflow when it evaluates it. Preparing the query still succeeds, and the error
    // comes only when a row is fetched.
    Sql("CREATE TABLE Lowest AS SELECT -9223372036854775808 AS n");
    std::string values = "abs(n)";
    // The view needs as many values as names, so each comma adds one more. The list "ReplicaID,
    // DatasetID, DatasetType" has two commas and gets three values.
    for (const char each : columns) values += each == ',' ? ", abs(n)" : "";
    Sql("CREATE VIEW " + table + " (" + columns + ") AS SELECT " + values + " FROM Lowest");
  }
};
INSTANTIATE_TEST_SUITE_P(Caches, ClassMetadataRecords, kCacheStates);

TEST_P(ClassMetadataRecords, AttributeRulesGoByFieldOrByClass) {
  SeedRules();
  // The list starts with a name to show that found domains are added to it without regard to case.
  // Class 1 has Sizes, SIZES and Kinds; Kinds is already there as KINDS and SIZES repeats Sizes,
  // so only Sizes is added.
  std::vector<String> domains = {u"KINDS"};
  EXPECT_OK(GetDomainNamesFromAttributeRules(workspace_, 1, domains));
  EXPECT_EQ(domains, (std::vector<String>{u"KINDS", u"Sizes"}));

  // A call without a field name must not be taken as a call for every field: rule 3 is still there
  // afterwards. The second call removes rules 1 and 2, whose field names differ only in case.
  EXPECT_OK(DeleteAttributeRulesForField(workspace_, 1, {}));
  EXPECT_OK(DeleteAttributeRulesForField(workspace_, 1, u"O'SIZE"));
  EXPECT_EQ(RulesLeft(), "3,4,5|3,4");
  EXPECT_OK(DeleteAttributeRules(workspace_, 1));
  // A class without rules is no error.
  EXPECT_OK(DeleteAttributeRules(workspace_, 9));
  EXPECT_EQ(RulesLeft(), "4,5|4");

  domains.clear();
  EXPECT_OK(GetDomainNamesFromAttributeRules(workspace_, 1, domains));
  EXPECT_TRUE(domains.empty());
}

TEST_P(ClassMetadataRecords, EveryRowOfAClassGoes) {
  SeedRules();
  SeedRows("KIV_ObjectClasses", "ID, Name", "(1, 'O''Hara'), (2, 'Lots')");
  SeedRows("KIV_FeatureClasses", "ObjectClassID", "(1), (2)");
  SeedRows("KIV_UserMetadata", "Name, DatasetType", "('O''Hara', 5), ('Lots', 5)");
  const std::string byClass[] = {"KIV_Subtypes", "KIV_DefaultValues", "KIV_FieldInfo"};
  for (const std::string& table : byClass) SeedRows(table, "ClassID", "(1), (2)");
  VARIANT_BOOL hasSubtypes = VARIANT_FALSE;
  EXPECT_OK(CheckClassForSubtypes(workspace_, 1, &hasSubtypes));
  EXPECT_TRUE(hasSubtypes);

  ASSERT_EQ(DeleteFeatureClassMetadata(workspace_, u"O'Hara"), S_OK);
  for (const std::string& table : byClass) EXPECT_EQ(Sql("SELECT ClassID FROM " + table), "2");
  // The three tables are joined without a condition, so a single row comes back only if each of
  // them has exactly one row left.
  EXPECT_EQ(Sql("SELECT c.Name, m.Name, ObjectClassID FROM KIV_ObjectClasses c, KIV_UserMetadata "
                "m, KIV_FeatureClasses"),
            "Lots|Lots|2");
  // Rule 5 survives although its class is gone, since only the attribute rules are deleted with
  // the class.
  EXPECT_EQ(RulesLeft(), "4,5|4");
  EXPECT_OK(CheckClassForSubtypes(workspace_, 1, &hasSubtypes));
  EXPECT_FALSE(hasSubtypes);

  int32_t id = 0;
  // Deleting a class that is no longer there gives S_FALSE and sets the id to -1.
  EXPECT_EQ(DeleteFeatureClassMetadata(workspace_, u"O'Hara", &id, true), S_FALSE);
  EXPECT_EQ(id, -1);
}

TEST_P(ClassMetadataRecords, AFeatureDatasetIsFoundWithItsRelationshipClasses) {
  SeedRows("KIV_FeatureDataset", "ID, Name, SRID", "(7, 'Town', 3), (8, 'Country', 4)");
  SeedRows("KIV_RelClasses", "Name, DatasetID", "('Owns', 7)");
  int32_t id = 0, srid = 0;
  EXPECT_EQ(IsQELTDataset(workspace_, u"town", &id, &srid), S_OK);
  EXPECT_EQ(std::pair(id, srid), std::pair(7, 3));
  EXPECT_EQ(IsQELTDataset(workspace_, u"Sea", &id, &srid), S_FALSE);
  for (const int32_t dataset : {7, 8}) {
    // The value 1 is neither VARIANT_TRUE, which is -1, nor VARIANT_FALSE, so the comparison shows
    // that the function wrote the flag in both cases.
    VARIANT_BOOL found = 1;
    EXPECT_OK(CheckClassesForRelationships(workspace_, dataset, &found));
    EXPECT_EQ(found, dataset == 7 ? VARIANT_TRUE : VARIANT_FALSE);
  }
}

TEST_P(ClassMetadataRecords, ARasterCatalogIsRecordedAndDeleted) {
  EXPECT_EQ(WriteRasterCatalogsRecord(workspace_, 3, {}, true), E_INVALIDARG);
  // A name of 65 characters is refused as well, not cut to fit.
  EXPECT_TRUE(FAILED(WriteRasterCatalogsRecord(workspace_, 3, std::u16string(65, u'x'), true)));
  TakeErrorText();
  ASSERT_OK(WriteRasterCatalogsRecord(workspace_, 3, u"Image", false));
  // This row has no field name and a flag of 2. It must read as an empty name, replacing the Image
  // left from the earlier read, and any flag other than zero counts as true.
  SeedRows("KIV_RasterCatalogs", "ObjectClassID, IsRasterDataset", "(4, 2)");

  BString field;
  bool isDataset = true;
  ASSERT_OK(ReadRasterCatalogsRecord(workspace_, 3, &field, &isDataset));
  EXPECT_EQ(field, u"Image");
  EXPECT_FALSE(isDataset);
  ASSERT_OK(ReadRasterCatalogsRecord(workspace_, 4, &field, &isDataset));
  EXPECT_TRUE(field.empty());
  EXPECT_TRUE(isDataset);

  EXPECT_EQ(DeleteRasterCatalogsRecord(workspace_, -1), E_UNEXPECTED);
  EXPECT_OK(DeleteRasterCatalogsRecord(workspace_, 3));
  // Reading a row that is missing is a failure here, not S_FALSE, and the name pointer may be
  // null.
  EXPECT_EQ(ReadRasterCatalogsRecord(workspace_, 3, nullptr, &isDataset), E_FAIL);
}

TEST_P(ClassMetadataRecords, ReplicasKnowADatasetByTypeAndId) {
  SeedRows("KIV_ReplicaDatasets", "ReplicaID, DatasetType, DatasetID",
           "(20, 5, 1), (21, 5, 1), (22, 10, 2)");
  ILongArrayPtr replicas;
  ASSERT_EQ(GetReplicasByDataset(workspace_, qeltDTFeatureClass, 1, &replicas), S_OK);
  std::vector<int32_t> ids;
  ASSERT_OK(ReadAll(replicas, ids));
  EXPECT_EQ(ids, (std::vector{20, 21}));
  // Type and id must match together. There are rows for id 1, but with type 5, and the only table
  // row has id 2.
  EXPECT_EQ(GetReplicasByDataset(workspace_, qeltDTTable, 1, &replicas), S_FALSE);
  VARIANT_BOOL isReferenced = VARIANT_FALSE;
  EXPECT_OK(workspace_.As<IWorkspaceReplicasAdmin3>()->get_IsReferencedByReplica(qeltDTTable, 2,
                                                                                 &isReferenced));
  EXPECT_TRUE(isReferenced);
  EXPECT_EQ(IsReferencedByReplica(workspace_, qeltDTFeatureClass, 2), S_FALSE);
  // Sync replicas are not supported in this layout. The answer is an error, so callers can tell it
  // from a dataset that is simply not referenced.
  EXPECT_EQ(IsReferencedBySyncReplica(workspace_, qeltDTTable, 2), kErrorNotSupported);
  EXPECT_EQ(GetSyncReplicasByDataset(workspace_, qeltDTTable, 2, &replicas), kErrorNotSupported);
}

/// What only the tables' own path does.
class UncachedRecords : public ClassMetadataRecords {};
INSTANTIATE_TEST_SUITE_P(NoCaches, UncachedRecords, testing::Values(false));

TEST_P(UncachedRecords, AMissingOwnerMatchesNullOrAnything) {
  SeedRows("KIV_FeatureDataset", "ID, Owner, Name",
           "(1, 'ann', 'Town'), (2, NULL, 'Sea'), (3, NULL, 'SEA')");
  SeedRows("KIV_Toolboxes", "ID, Owner, Name", "(6, 'ann', 'Tools')");
  int32_t id = 0, srid = 0;
  // For feature datasets a name without an owner matches only rows whose owner is null. Town
  // belongs to ann, so it is found only when she is named.
  EXPECT_EQ(IsQELTDataset(workspace_, u"Town", &id, &srid), S_FALSE);
  EXPECT_EQ(IsQELTDataset(workspace_, u"ANN.Town", &id, &srid), S_OK);
  // Sea and SEA both have no owner and match the name alike, so the lookup fails instead of
  // picking one.
  EXPECT_EQ(IsQELTDataset(workspace_, u"sea", &id, &srid), E_FAIL);
  // For toolboxes a name without an owner matches any owner, and the name is compared with regard
  // to case, so tools does not find Tools.
  EXPECT_EQ(GetToolBoxID(workspace_, u"Tools", &id), S_OK);
  EXPECT_EQ(id, 6);
  EXPECT_EQ(GetToolBoxID(workspace_, u"bob.Tools", &id), S_FALSE);
  EXPECT_EQ(GetToolBoxID(workspace_, u"tools", &id), S_FALSE);
}

TEST_P(UncachedRecords, ARowThatCannotBeReadIsNotNoRow) {
  const auto expectFailure = [&](HRESULT result) {
    EXPECT_TRUE(FAILED(result));
    EXPECT_NE(TakeErrorText().find("overflow"), std::string::npos);
    // BreakRowsOf creates this table anew on each use, so it has to go before the next call.
    Sql("DROP TABLE Lowest");
  };
  VARIANT_BOOL found = VARIANT_FALSE;
  BreakRowsOf("KIV_ReplicaDatasets", "ReplicaID, DatasetID, DatasetType");
  expectFailure(IsReferencedByReplica(workspace_, qeltDTTable, 1));
  BreakRowsOf("KIV_Subtypes", "ClassID");
  expectFailure(CheckClassForSubtypes(workspace_, 1, &found));
  BreakRowsOf("KIV_RelClasses", "DatasetID");
  expectFailure(CheckClassesForRelationships(workspace_, 1, &found));
  BreakRowsOf("KIV_FieldInfo", "ClassID, FieldName, ModelName");
  expectFailure(IsFieldModelNameUnique(workspace_, 1, u"A", u"M"));
}

TEST(ImageDirectory, LiesBesideTheWorkspaceOrOneLevelUp) {
  const TempFolder folder;
  const auto name = CreateObject<IWorkspaceName>(kWorkspaceNameClass);
  BString result;
  // The name object has no path yet, so there is no place to derive the directory from.
  EXPECT_EQ(CreateImageDirectory(name, &result), E_INVALIDARG);

  const String& root = folder.Path();
  name->put_PathName(root + u"/data/city");
  ASSERT_OK(CreateImageDirectory(name, &result));
  // The workspace is data/city. No commondata folder lies beside it in data, so the result is one
  // level up. Once data/commondata exists, the same call chooses that one.
  EXPECT_EQ(String(result), root + u"/commondata/raster_data");
  std::filesystem::create_directories(ToUtf8(root) + "/data/commondata");
  ASSERT_OK(CreateImageDirectory(name, &result));
  EXPECT_EQ(String(result), root + u"/data/commondata/raster_data");
}

}  // namespace
}  // namespace morvath::KivCoreUtil
