/*
 * Checks how geometric networks are looked up, listed and deleted in the catalog tables. The
 * fixture seeds two networks with their logical networks, classes and rules, so that each deletion
 * can be judged both by what goes and by what stays with the other network. Geometric and logical
 * networks have separate IDs and share only the name: O'Hara is 4 in one table and 12 in the
 * other. The tests run once for each value of kCacheStates.
 */
#include <gtest/gtest.h>

#include "catalog/per_kind/per_kind_fixture.h"
#include "morvath/catalog/controllers/logical_network_tables.h"
#include "morvath/catalog/per_kind/classes/class_metadata.h"
#include "morvath/catalog/per_kind/classes/feature_class_records.h"
#include "morvath/catalog/per_kind/controllers/controller_names.h"
#include "morvath/catalog/per_kind/controllers/network_deletion.h"
#include "morvath/catalog/per_kind/controllers/network_lookups.h"
#include "morvath/model/errors/object_classes.h"

namespace morvath::KivCoreUtil {
namespace {

using Names = std::vector<String>;

/// The geometric network O'Hara, whose logical network is 12, and the network Gas beside it.
class NetworkRecords : public PerKindTest {
 protected:
  void SetUp() override {
    SeedRows("KIV_GeomNetworks", "ID, Name, DatasetID", "(4, 'O''Hara', 7), (5, 'Gas', 8)");
    SeedRows("KIV_Networks", "ID, Name", "(12, 'O''Hara'), (13, 'Gas')");
    SeedRows("KIV_NetClasses", "NetworkID", "(12), (13)");
    SeedRows("KIV_NetWeights", "NetworkID, WeightID", "(12, 1), (12, 5), (13, 1)");
    SeedRows("KIV_NetWeightAsocs", "NetworkID", "(12), (13)");
    SeedRows("KIV_ObjectClasses", "ID, Name, CLSID",
             "(1, 'Pipes', 'edge'), (2, 'O''Hara_Junctions', 'junction'), (3, 'Mains', 'edge'), "
             "(4, 'Lots', 'plain'), (5, 'Owners', 'row')");
    SeedRows("KIV_FeatureClasses", "ObjectClassID, FeatureType, GeomNetworkID",
             "(1, 8, 4), (2, 7, 4), (3, 8, 5), (4, 1, NULL)");
    // The attribute rule 4 is of the class that has the network's id.
    SeedRows("KIV_ValidRules", "ID, RuleType, ClassID",
             "(1, 2, 4), (2, 3, 4), (3, 3, 5), (4, 1, 4)");
    // Connectivity rules have a second row here, keyed by RuleID, and their ClassID holds the ID
    // of a network. Rules 1 and 2 thus belong to O'Hara and rule 3 to Gas.
    SeedRows("KIV_EdgeConnRules", "RuleID", "(1)");
    SeedRows("KIV_JnConnRules", "RuleID", "(2), (3)");
  }

  // Gives the sorted values as one text, empty if there are no rows. The table argument is placed
  // before ORDER BY, so it may bring its own WHERE clause.
  std::string Column(const std::string& column, const std::string& table) const {
    return Sql("SELECT coalesce(group_concat(" + column + "), '') FROM (SELECT * FROM " + table +
               " ORDER BY " + column + ")");
  }

  // The flag starts out set, so a call that left it alone would be noticed. An unknown class must
  // still give S_OK.
  bool IsInNetwork(TextView className) {
    VARIANT_BOOL inNetwork = 1;
    EXPECT_EQ(ClassInNetwork(workspace_, className, &inNetwork), S_OK);
    return inNetwork;
  }
};
INSTANTIATE_TEST_SUITE_P(Caches, NetworkRecords, kCacheStates);

TEST_P(NetworkRecords, ANameMustFitOneRow) {
  SeedRows("KIV_GeomNetworks", "ID, Owner, Name, DatasetID",
           "(6, 'ann', 'Roads', 1), (7, 'bob', 'ROADS', 2)");
  // Names are compared without regard to case. Roads alone fits rows 6 and 7, which is an error,
  // while BOB.roads fits only row 7. A name that fits no row gives S_FALSE. In both failures the
  // ID becomes -1 and the dataset ID keeps its 99.
  const struct {
    TextView name;
    HRESULT result;
    int32_t id, datasetId;
  } cases[] = {{u"o'hara", S_OK, 4, 7},
               {u"BOB.roads", S_OK, 7, 2},
               {u"Roads", E_FAIL, -1, 99},
               {u"cy.Roads", S_FALSE, -1, 99},
               {u"db.ann.Roads", S_FALSE, -1, 99}};
  for (const auto& expected : cases) {
    SCOPED_TRACE(ToUtf8(expected.name));
    int32_t id = 99, datasetId = 99;
    EXPECT_EQ(GetGeometricNetworkId(workspace_, expected.name, &id, &datasetId), expected.result);
    EXPECT_EQ(id, expected.id);
    EXPECT_EQ(datasetId, expected.datasetId);
  }
  int32_t datasetId = 0;
  EXPECT_EQ(GetGeometricNetworkFeatureDatasetID(workspace_, u"Gas", &datasetId), S_OK);
  EXPECT_EQ(datasetId, 8);
}

TEST_P(NetworkRecords, NamesThePrivateTables) {
  StringArray names;
  EXPECT_EQ(GetLogicalNetworkTableNames(workspace_, u"Water", names, true), S_FALSE);
  EXPECT_EQ(GetLogicalNetworkTableNames(workspace_, u"o'hara", names, true), S_OK);
  EXPECT_OK(GetNetWeightTableNames(workspace_, 12, names, false));
  // The tables are named after the logical network, 12, and not after the geometric one, 4. Each
  // weight gives a J and an E table, with weight 5 before weight 1.
  EXPECT_EQ(names, (Names{u"N_12_Topology", u"N_12_J5", u"N_12_E5", u"N_12_J1", u"N_12_E1"}));
}

TEST_P(NetworkRecords, ListsNetworksAndTheirClasses) {
  // The calls add to the same array, so the comparison also shows that none of them clears it and
  // that the unknown network Water adds nothing.
  StringArray names;
  EXPECT_OK(GetGeometricNetworkNames(workspace_, 8, names));
  EXPECT_OK(GetGeometricNetworkFeatureClassNames(workspace_, u"O'Hara", names));
  EXPECT_OK(GetGeometricNetworkFeatureClassNames(workspace_, u"Water", names));
  EXPECT_OK(GetUtilityNetworkNames(workspace_, 8, names));
  EXPECT_EQ(names, (Names{u"Gas", u"Pipes", u"O'Hara_Junctions"}));

  EXPECT_TRUE(IsInNetwork(u"Pipes"));
  // Lots has a feature class row without a network, Owners has no such row, and Absent has no
  // class at all.
  for (const TextView name : {u"Lots", u"Owners", u"Absent"}) EXPECT_FALSE(IsInNetwork(name));
}

TEST_P(NetworkRecords, TheReleaseDecidesWhereNetworkDatasetsAreListed) {
  SeedRows("KIV_ExtensionDatasets", "Name, DatasetID, DatasetType",
           "('Streets', 7, 19), ('Hills', 7, 20), ('Rails', 8, 19)");
  Seed(
      "CREATE TABLE KIV_NetDatasets (ID INTEGER PRIMARY KEY, DatabaseName TEXT, Owner TEXT, Name "
      "TEXT, DatasetID INTEGER)");
  SeedRows("KIV_NetDatasets", "Name, DatasetID", "('Lanes', 7)");
  // Both tables are filled throughout, and only the release changes. Release 2.3.0 reads
  // KIV_ExtensionDatasets, where Hills drops out by its type and Rails by its dataset; 2.0.1 reads
  // KIV_NetDatasets; 2.0.0 lists nothing.
  for (const auto& [release, expected] :
       {std::pair("(2, 3, 0)", Names{u"Streets"}), std::pair("(2, 0, 1)", Names{u"Lanes"}),
        std::pair("(2, 0, 0)", Names{})}) {
    Seed(std::string("UPDATE KIV_Release SET (Major, Minor, Bugfix) = ") + release);
    StringArray names;
    EXPECT_OK(GetNetworkDatasetNames(workspace_, 7, names));
    EXPECT_EQ(names, expected);
  }
}

TEST_P(NetworkRecords, DeletingANetworkLeavesPlainClassesAndTheOtherNetwork) {
  for (const std::string table : {"O'Hara_Junctions", "O'Hara_BUILDERR", "N_12_Props", "N_12_Desc",
                                  "N_12_J5", "N_12_E1", "N_13_Props", "Pipes"}) {
    Sql("CREATE TABLE \"" + table + "\" (n INTEGER)");
  }
  // The tables go first, while the rows that link the name O'Hara to the logical network 12 are
  // still there.
  ASSERT_EQ(DeleteGeometricNetworkTables(workspace_, u"O'Hara"), S_OK);
  ASSERT_EQ(DeleteGeometricNetworkMetadata(workspace_, u"O'Hara"), S_OK);

  // The pattern keeps to names that begin with N, O or P, which leaves out the catalog's own
  // tables.
  EXPECT_EQ(Column("name", "sqlite_master WHERE type = 'table' AND name GLOB '[NOP]*'"),
            "N_13_Props,Pipes");
  // Rule 4 stays although its ClassID is 4 as well, because it is an attribute rule and that 4 is
  // the class Lots.
  const struct {
    const char *table, *column, *left;
  } cases[] = {{"KIV_GeomNetworks", "ID", "5"},           {"KIV_Networks", "ID", "13"},
               {"KIV_NetClasses", "NetworkID", "13"},     {"KIV_NetWeights", "NetworkID", "13"},
               {"KIV_NetWeightAsocs", "NetworkID", "13"}, {"KIV_ValidRules", "ID", "3,4"},
               {"KIV_JnConnRules", "RuleID", "3"},        {"KIV_EdgeConnRules", "RuleID", ""}};
  for (const auto& [table, column, left] : cases) EXPECT_EQ(Column(column, table), left) << table;
  // Pipes outlives its network as a simple feature class with a new CLSID and no network. The
  // class of the junctions is gone, and Mains still belongs to Gas.
  EXPECT_EQ(
      Sql("SELECT Name, CLSID, FeatureType, GeomNetworkID FROM KIV_ObjectClasses c, "
          "KIV_FeatureClasses WHERE c.ID = ObjectClassID ORDER BY c.ID"),
      "Pipes|{52353152-891A-11D0-BEC6-00805F7C4268}|1|NULL\nMains|edge|8|5\nLots|plain|1|NULL");
  EXPECT_EQ(DeleteGeometricNetworkMetadata(workspace_, u"O'Hara"), S_FALSE);
}

TEST_P(NetworkRecords, AClassThatOnlyHasTheJunctionsNameIsKept) {
  Seed("CREATE TABLE Gas_Junctions (n INTEGER)");
  // This class isn't linked to the network Gas, unlike O'Hara_Junctions, which has the ID of its
  // network in KIV_FeatureClasses. The name alone must not get its table dropped.
  AddClass(u"Gas_Junctions");
  ASSERT_OK(DeleteGeometricNetworkTables(workspace_, u"Gas"));
  EXPECT_EQ(Column("name", "sqlite_master WHERE name LIKE 'Gas%'"), "Gas_Junctions");
}

TEST_P(NetworkRecords, ANetworkWithoutALogicalOneIsForgottenAtOnce) {
  Seed("DELETE FROM KIV_Networks");
  qeltFeatureType type = qeltFTSimple;
  const auto readType = [&] {
    return ReadFeatureClassesRecord(workspace_, 3, &type, nullptr, nullptr, nullptr, nullptr);
  };
  ASSERT_OK(readType());
  // Makes sure that Mains isn't simple beforehand, or the check after the deletion would prove
  // nothing.
  ASSERT_NE(type, qeltFTSimple);

  ASSERT_EQ(DeleteGeometricNetworkMetadata(workspace_, u"Gas"), S_OK);
  ASSERT_OK(readType());
  EXPECT_EQ(type, qeltFTSimple);
  StringArray names;
  EXPECT_OK(GetGeometricNetworkFeatureClassNames(workspace_, u"Gas", names));
  EXPECT_TRUE(names.empty());
}

TEST_P(NetworkRecords, AStatementThatFailsEndsTheDeletion) {
  // SQLite fires such a trigger for each row touched, so a later round can fail as planned only if
  // the earlier ones left its rows in place. The logical networks have to be there after every
  // round.
  for (const std::string change : {"UPDATE ON KIV_FeatureClasses", "DELETE ON KIV_JnConnRules",
                                   "DELETE ON KIV_GeomNetworks"}) {
    Seed("CREATE TRIGGER refuse BEFORE " + change + " BEGIN SELECT RAISE(ABORT, 'no'); END");
    EXPECT_TRUE(FAILED(DeleteGeometricNetworkMetadata(workspace_, u"O'Hara"))) << change;
    TakeErrorText();
    EXPECT_EQ(Column("ID", "KIV_Networks"), "12,13") << change;
    Sql("DROP TRIGGER refuse");
  }
}

TEST_P(NetworkRecords, AClassOfANetworkKeepsItsMetadataOnRequest) {
  int32_t id = 0;
  // With the last argument true, a class that belongs to a network is refused and keeps its rows.
  // Lots belongs to none, so it is deleted and its ID, 4, is returned.
  EXPECT_EQ(DeleteFeatureClassMetadata(workspace_, u"Pipes", &id, true),
            kErrorClassInGeometricNetwork);
  EXPECT_EQ(DeleteFeatureClassMetadata(workspace_, u"Lots", &id, true), S_OK);
  EXPECT_EQ(id, 4);
  EXPECT_EQ(Column("ID", "KIV_ObjectClasses"), "1,2,3,5");
}

}  // namespace
}  // namespace morvath::KivCoreUtil
