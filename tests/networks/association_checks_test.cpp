// The checks that come before associations are made or features deleted, and the cascade delete of
// a container's children through a network of the network module.

#include "morvath/networks/associations/association_checks.h"

#include <gtest/gtest.h>

#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/queries/bind_cursor.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "support/association_tables.h"
#include "support/geometries.h"
#include "support/network_elements.h"

namespace morvath {
namespace {

using namespace UtilityNetworkAssociationsUtil;

// The id and the name are the same for every source made here, so the permission checks can differ
// by usage type alone.
INetworkSourcePtr SourceOfUsage(qeltUtilityNetworkFeatureClassUsageType usage) {
  return MakeNetworkSourceElement({.id = 3, .name = u"S", .usage = usage});
}

TEST(AssociationChecks, AskThePermissionTablesByUsageType) {
  const auto device = SourceOfUsage(qeltUNFCUTDevice);
  const auto assembly = SourceOfUsage(qeltUNFCUTAssembly);
  const auto line = SourceOfUsage(qeltUNFCUTLine);
  const auto subnetLine = SourceOfUsage(qeltUNFCUTSubnetLine);
  const auto structureJunction = SourceOfUsage(qeltUNFCUTStructureJunction);
  const auto structureLine = SourceOfUsage(qeltUNFCUTStructureLine);
  // The first source is the container and the second the content: an assembly may contain a
  // device, but not the other way round.
  EXPECT_FALSE(IsValidAssociation(qeltUNATContainment, device, assembly));
  EXPECT_TRUE(IsValidAssociation(qeltUNATContainment, assembly, device));
  EXPECT_TRUE(IsValidAssociation(qeltUNATJunctionJunctionConnectivity, device, device));
  EXPECT_FALSE(IsValidAssociation(qeltUNATContainment, subnetLine, device));
  EXPECT_TRUE(IsValidAssociation(qeltUNATJunctionEdgeMidspanConnectivity, device, line));
  // A missing source is answered with false and not with a failure.
  EXPECT_FALSE(IsValidAssociation(qeltUNATContainment, nullptr, device));
  EXPECT_TRUE(IsValidConnectivity(line, device));
  EXPECT_TRUE(IsValidConnectivity(structureJunction, structureLine));
  EXPECT_FALSE(IsValidConnectivity(line, line));
  // Whether a source can be a parent depends on the association type too. Junction-junction
  // connectivity refuses even an assembly, which is accepted as a container above.
  EXPECT_FALSE(CanBeParentAssociation(qeltUNATAttachment, structureLine));
  EXPECT_TRUE(CanBeParentAssociation(qeltUNATAttachment, structureJunction));
  EXPECT_FALSE(CanBeParentAssociation(qeltUNATJunctionJunctionConnectivity, assembly));
}

/// A statement on the association table, run as a search whose where clause gets the values bound
/// in place of its parameters.
class TableStatement final : public Implements<IBindCursorImpl> {
 public:
  TableStatement(ITable* table, String where, std::vector<String> names)
      : table_(table), where_(std::move(where)), names_(std::move(names)) {}

  // Takes either a name such as ":toGlobalID" or a position counted from 1 as text, and stores the
  // value under the name in both cases: "2" becomes names_[1]. A position past the list throws
  // from at().
  HRESULT Bind(TextView parameter, const VARIANT& value) override {
    String name(parameter);
    if (!name.starts_with(u":")) name = names_.at(std::stoi(ToUtf8(name)) - 1);
    const Variant held(value);
    // Texts are quoted for the where clause. Numbers go through double, so 5 becomes 5.000000,
    // which still compares equal to an integer column.
    bound_[name] = held.vt == VT_BSTR ? u"'" + String(BstrView(held.bstrVal)) + u"'"
                                      : String(FromUtf8(std::to_string(held.AsDouble())));
    return S_OK;
  }
  HRESULT Execute() override {
    String where = where_;
    // Plain text replacement, so no parameter name may be the beginning of another: the map would
    // visit the shorter name first and cut into the longer one. A bound value whose name is not in
    // the clause changes nothing.
    for (const auto& [name, text] : bound_) where.Replace(name, text);
    return table_->Search(MakeQueryFilter(where), VARIANT_FALSE, &cursor_);
  }
  HRESULT get_Cursor(ICursor** cursor) override { return Answer(cursor, cursor_); }
  // The same statement serves many checks in a row, so both the bound texts and the cursor of the
  // last search must go before the next one.
  HRESULT Reset() override {
    bound_.clear();
    cursor_ = nullptr;
    return S_OK;
  }

 private:
  // Not counted as a reference: the table must outlive the statement, as the test's own table
  // variable does.
  ITable* table_;
  const String where_;
  const std::vector<String> names_;
  std::map<String, String> bound_;
  ICursorPtr cursor_;
};

TEST(AssociationChecks, FindDuplicatesThroughPreparedStatements) {
  TempWorkspace workspace;
  const ITablePtr table = CreateAssociationTable(workspace);
  InsertAssociation(table, {.type = qeltUNATJunctionJunctionConnectivity, .from = 1, .to = 2});
  InsertAssociation(table, {.type = qeltUNATContainment, .from = 3, .to = 4});
  InsertAssociation(table, {.type = qeltUNATJunctionEdgeFromConnectivity, .from = 5, .to = 6});
  InsertAssociation(
      table,
      {.type = qeltUNATJunctionEdgeMidspanConnectivity, .from = 7, .to = 8, .percentAlong = 0.5});
  // The order matters for positional binding, where the check passes just numbers: parameter 3 has
  // to mean the association type.
  const std::vector<String> five = {u":fromGlobalID", u":toGlobalID", u":associationTypeID",
                                    u":fromTerminalID", u":toTerminalID"};
  const auto statement = [&](const char16_t* where, std::vector<String> names) {
    return MakeObject<TableStatement>(table, where, std::move(names));
  };
  // Either order of the two ends is the same connectivity.
  const auto junctions = statement(
      u"ASSOCIATIONTYPE = :associationTypeID AND ((FROMGLOBALID = :fromGlobalID AND TOGLOBALID = "
      u":toGlobalID) OR (FROMGLOBALID = :toGlobalID AND TOGLOBALID = :fromGlobalID))",
      five);
  // Takes the same five names although the clause has no terminals; the terminal values are bound
  // and then find nothing to replace.
  const auto sameEnds = statement(
      u"ASSOCIATIONTYPE = :associationTypeID AND FROMGLOBALID = :fromGlobalID AND TOGLOBALID = "
      u":toGlobalID",
      five);
  // Leaves out the from end, so it finds a row at this edge end whichever junction it starts from.
  const auto edgeEnd =
      statement(u"ASSOCIATIONTYPE = :associationTypeID AND TOGLOBALID = :toGlobalID",
                {u":associationTypeID", u":toGlobalID"});
  const auto midspan = statement(
      u"ASSOCIATIONTYPE = 5 AND TOGLOBALID = :toGlobalID AND PERCENTALONG BETWEEN "
      u":percentAlongMin AND :percentAlongMax",
      {u":toGlobalID", u":percentAlongMin", u":percentAlongMax"});
  // The slots are told apart by position, and one statement may fill several of them. The order
  // has to match the one that VerifyDuplicateAssociationsDoNotExist expects.
  const AssociationStatements statements = {junctions, junctions, sameEnds, edgeEnd,
                                            midspan,   sameEnds,  sameEnds};
  // Both terminals are 0 throughout; the low and high bounds matter to the midspan check and stay
  // 0 for the others.
  const auto verify = [&](bool positional, qeltUtilityNetworkAssociationType type, uint32_t from,
                          uint32_t to, bool flag = false, double low = 0, double high = 0) {
    return VerifyDuplicateAssociationsDoNotExist(positional, type, statements, TestGuid(from), 0,
                                                 flag, TestGuid(to), 0, false, low, high);
  };
  for (const bool positional : {false, true}) {
    // The same row 1 to 2 gives three answers: one error for the same direction, another when the
    // flag is set, and a third when the ends are swapped. The clause matches both directions, so
    // the check has to look at the row it found to tell them apart.
    SCOPED_TRACE(positional);
    EXPECT_EQ(verify(positional, qeltUNATJunctionJunctionConnectivity, 1, 2),
              kErrorJunctionConnectivityExists);
    EXPECT_EQ(verify(positional, qeltUNATJunctionJunctionConnectivity, 1, 2, true),
              kErrorAssociationAlreadyExists);
    EXPECT_EQ(verify(positional, qeltUNATJunctionJunctionConnectivity, 2, 1),
              kErrorAssociationExistsWithOther);
    // S_FALSE means that no duplicate was found. It is a success code, so a caller has to compare
    // with it and not just test for failure.
    EXPECT_EQ(verify(positional, qeltUNATJunctionJunctionConnectivity, 1, 9), S_FALSE);
    EXPECT_EQ(verify(positional, qeltUNATContainment, 3, 4), kErrorAssociationAlreadyExists);
    EXPECT_EQ(verify(positional, qeltUNATAttachment, 3, 4), S_FALSE);
    // The stored row runs from 5 to 6. Asking from 9 still collides, because the edge end 6 is
    // already taken by an association of this type.
    EXPECT_EQ(verify(positional, qeltUNATJunctionEdgeFromConnectivity, 9, 6),
              kErrorEdgeEndAssociationExists);
    EXPECT_EQ(verify(positional, qeltUNATJunctionEdgeToConnectivity, 9, 6), S_FALSE);
    // The stored row lies at 0.5, inside 0.4 to 0.6 and outside 0.6 to 0.7. Its junction is 7 and
    // not 9, so the position on the edge decides, whatever the junction.
    EXPECT_EQ(verify(positional, qeltUNATJunctionEdgeMidspanConnectivity, 9, 8, false, 0.4, 0.6),
              kErrorMidspanAssociationExists);
    EXPECT_EQ(verify(positional, qeltUNATJunctionEdgeMidspanConnectivity, 9, 8, false, 0.6, 0.7),
              S_FALSE);
  }
  // A zero GUID for an end is refused as an argument and does not count as an end without
  // duplicates.
  EXPECT_EQ(VerifyDuplicateAssociationsDoNotExist(false, qeltUNATContainment, statements, GUID{}, 0,
                                                  false, TestGuid(1), 0, false, 0, 0),
            E_INVALIDARG);
  EXPECT_EQ(VerifyCoincidentJunctionEdgeMidspanAssociationsDoNotExist(false, midspan, GUID{}, 0, 1),
            E_INVALIDARG);
}

// Runs the same checks against statements that the table prepares itself, where the placeholders
// are bound by the store and not replaced as text.
TEST(AssociationChecks, FindDuplicatesThroughTheTablesOwnPreparedStatements) {
  TempWorkspace workspace;
  const ITablePtr table = CreateAssociationTable(workspace);
  InsertAssociation(table, {.type = qeltUNATContainment, .from = 3, .to = 4});
  InsertAssociation(table, {.type = qeltUNATJunctionEdgeFromConnectivity, .from = 5, .to = 6});
  InsertAssociation(
      table,
      {.type = qeltUNATJunctionEdgeMidspanConnectivity, .from = 7, .to = 8, .percentAlong = 0.5});
  // Asserts that preparing works, naming the clause on failure, and returns the interface through
  // which the checks bind their values.
  const auto prepare = [&](const char16_t* where) {
    IUnknownPtr prepared;
    EXPECT_EQ(ITableBindCursorPtr(table)->PrepareBindCursor(MakeQueryFilter(where), VARIANT_TRUE,
                                                            &prepared),
              S_OK)
        << ToUtf8(where);
    return IBindCursorImplPtr(prepared);
  };
  for (const bool positional : {false, true}) {
    SCOPED_TRACE(positional);
    // The values come in the order that each check binds them.
    const auto sameEnds = prepare(positional ? u"FROMGLOBALID = ? AND TOGLOBALID = ? AND "
                                               u"ASSOCIATIONTYPE = ?"
                                             : u"ASSOCIATIONTYPE = :associationTypeID AND "
                                               u"FROMGLOBALID = :fromGlobalID AND TOGLOBALID = "
                                               u":toGlobalID");
    // The question marks must stand in the order in which the check binds its values: from, to,
    // type, from terminal. The named clauses may order their conditions differently, as the two
    // forms of the edge-end statement do.
    const auto edge = prepare(positional ? u"FROMGLOBALID = ? AND TOGLOBALID = ? AND "
                                           u"ASSOCIATIONTYPE = ? AND FROMTERMINALID = ?"
                                         : u"FROMGLOBALID = :fromGlobalID AND TOGLOBALID = "
                                           u":toGlobalID AND ASSOCIATIONTYPE = :associationTypeID "
                                           u"AND FROMTERMINALID = :fromTerminalID");
    const auto edgeEnd =
        prepare(positional ? u"ASSOCIATIONTYPE = ? AND TOGLOBALID = ?"
                           : u"TOGLOBALID = :toGlobalID AND ASSOCIATIONTYPE = :associationTypeID");
    const auto midspan = prepare(positional ? u"ASSOCIATIONTYPE = 5 AND TOGLOBALID = ? AND "
                                              u"PERCENTALONG BETWEEN ? AND ?"
                                            : u"ASSOCIATIONTYPE = 5 AND TOGLOBALID = :toGlobalID "
                                              u"AND PERCENTALONG BETWEEN :percentAlongMin AND "
                                              u":percentAlongMax");
    // The first two slots stay null, because no call below asks about junction-junction
    // connectivity.
    const AssociationStatements statements = {nullptr, nullptr,  edge,    edgeEnd,
                                              midspan, sameEnds, sameEnds};
    const auto verify = [&](qeltUtilityNetworkAssociationType type, uint32_t from, uint32_t to,
                            double low = 0, double high = 0) {
      return VerifyDuplicateAssociationsDoNotExist(positional, type, statements, TestGuid(from), 0,
                                                   false, TestGuid(to), 0, false, low, high);
    };
    EXPECT_EQ(verify(qeltUNATContainment, 3, 4), kErrorAssociationAlreadyExists);
    // Containment has a direction: with the ends swapped, the row from 3 to 4 is no duplicate.
    EXPECT_EQ(verify(qeltUNATContainment, 4, 3), S_FALSE);
    EXPECT_EQ(verify(qeltUNATAttachment, 3, 4), S_FALSE);
    // With the stored junction 5 the whole association exists already; with junction 9 in the next
    // call just the edge end is taken, which is a different error.
    EXPECT_EQ(verify(qeltUNATJunctionEdgeFromConnectivity, 5, 6), kErrorAssociationAlreadyExists);
    EXPECT_EQ(verify(qeltUNATJunctionEdgeFromConnectivity, 9, 6), kErrorEdgeEndAssociationExists);
    EXPECT_EQ(verify(qeltUNATJunctionEdgeMidspanConnectivity, 9, 8, 0.4, 0.6),
              kErrorMidspanAssociationExists);
    EXPECT_EQ(verify(qeltUNATJunctionEdgeMidspanConnectivity, 9, 8, 0.6, 0.7), S_FALSE);
  }
}

TEST(AssociationChecks, ReadTheAssociationTable) {
  TempWorkspace workspace;
  const ITablePtr table = CreateAssociationTable(workspace);
  InsertAssociation(table, {.type = qeltUNATContainment, .from = 1, .to = 2});
  InsertAssociation(table, {.type = qeltUNATContainment, .from = 3, .to = 1});
  InsertAssociation(
      table,
      {.type = qeltUNATJunctionEdgeMidspanConnectivity, .from = 4, .to = 5, .fromTerminal = 7});
  const GUID row = InsertAssociation(
      table,
      {.type = qeltUNATAttachment, .from = 6, .to = 1, .status = 1});  // left out by the filter
  int32_t status = 0;
  // Feature 1 is the from end of the row to 2, which makes it a container and adds 1, and the to
  // end of the row from 3, which makes it content and adds 4.
  ASSERT_EQ(CalculateAssociationStatus(table, TestGuid(1), &status), S_OK);
  EXPECT_EQ(status, 1 + 4);
  // Feature 5 is the to end of the midspan row alone, which gives 32.
  ASSERT_EQ(CalculateAssociationStatus(table, TestGuid(5), &status), S_OK);
  EXPECT_EQ(status, 32);
  ASSERT_EQ(CalculateAssociationStatus(table, TestGuid(99), &status), S_OK);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(CalculateAssociationStatus(table, GUID{}, &status), E_INVALIDARG);
  // On a bad argument the output is set to -1, so it cannot be taken for the 0 of a feature
  // without associations.
  EXPECT_EQ(status, -1);

  // Feature 2 is in the table as the to end of a containment row. The last argument chooses the
  // end to search: false finds it there, and true does not, as no row starts from it.
  EXPECT_TRUE(GetAssociationsExist(table, TestGuid(2), qeltUNATContainment, false));
  EXPECT_FALSE(GetAssociationsExist(table, TestGuid(2), qeltUNATContainment, true));
  EXPECT_FALSE(GetAssociationsExist(table, TestGuid(2), qeltUNATAttachment, false));

  // The row was stored with from terminal 7, while the call asks with terminals 0 and 9.
  EXPECT_NE(GetAssociationRecordID(table, qeltUNATJunctionEdgeMidspanConnectivity,
                                   {3, TestGuid(4), 0}, {4, TestGuid(5), 9}, true),
            GUID{})
      << "a midspan row matches whatever its terminals";
  // The attachment row has status 1. It is found when the last argument is false and passed over
  // when it is true, so that argument turns the status filter on.
  EXPECT_EQ(GetAssociationRecordID(table, qeltUNATAttachment, {3, TestGuid(6), 0},
                                   {4, TestGuid(1), 0}, false),
            row);
  EXPECT_EQ(GetAssociationRecordID(table, qeltUNATAttachment, {3, TestGuid(6), 0},
                                   {4, TestGuid(1), 0}, true),
            GUID{});
}

/// A utility network of the module whose source "Vaults" (3) holds containers that delete their
/// content in cascade (group 1, type 1) or restrict deletion (group 1, type 2), and whose source
/// "Devices" (4) holds the content.
class CascadeDelete : public testing::Test {
 protected:
  CascadeDelete() {
    IFeatureDatasetPtr dataset;
    EXPECT_EQ(workspace.Features()->CreateFeatureDataset(u"Electric", MakeSpatialReference(4326),
                                                         &dataset),
              S_OK);
    // A function and not a shared list, so each of the three tables gets field objects of its own.
    const auto fields = [] {
      return std::vector<IFieldPtr>{MakeOIDField(u"OBJECTID"),
                                    MakeField(u"GLOBALID", qeltFieldTypeGlobalID),
                                    MakeField(u"ASSETTYPE", qeltFieldTypeInteger)};
    };
    vaults = workspace.CreateTable(u"Vaults", fields());
    devices = workspace.CreateTable(u"Devices", fields());
    others = workspace.CreateTable(u"Others", fields());

    const auto element = CreateObject<IDEUtilityNetwork>(kDEUtilityNetworkClass);
    IDataElementPtr(element)->put_Name(u"Net");
    IDEBaseNetworkPtr(element)->put_SchemaGeneration(5);
    // The ids 3 and 4 given here are the ones that the association rows and records below must use
    // for the vaults and the devices.
    IDEBaseNetworkPtr(element)->putref_Sources(MakeArray(std::vector<IUnknownPtr>{
        MakeNetworkSourceElement(
            {.id = 3,
             .name = u"Vaults",
             .usage = qeltUNFCUTAssembly,
             .groups = {{1,
                         u"Vault",
                         {{1, u"Cascading", qeltARTContainer, qeltADTCascade},
                          {2, u"Restricting", qeltARTContainer, qeltADTRestricted}}}}}),
        MakeNetworkSourceElement({.id = 4, .name = u"Devices"})}));
    IFeatureDatasetPtr electric;
    EXPECT_EQ(workspace.Features()->OpenFeatureDataset(u"Electric", &electric), S_OK);
    // The network is not made by the workspace but by the utility network extension of the feature
    // dataset, from the data element filled above.
    IFeatureDatasetExtensionPtr extension;
    EXPECT_EQ(IFeatureDatasetExtensionContainerPtr(electric)->FindExtension(qeltDTUtilityNetwork,
                                                                            &extension),
              S_OK);
    IDatasetPtr made;
    EXPECT_EQ(
        IExtensionDatasetContainerPtr(extension)->CreateDataset(IDEDatasetPtr(element), &made),
        S_OK);
    network = IBaseNetworkPtr(made);
  }

  // The row is inserted without a global id, so the store assigns one. It is read back here,
  // because the associations refer to features by it.
  GUID Insert(ITable* table, int32_t assetType) {
    const int64_t id = InsertRow(table, {{u"ASSETTYPE", Variant(assetType)}});
    IRowPtr row;
    EXPECT_EQ(table->GetRow(id, &row), S_OK);
    return ParseGuid(BstrView(ValueNamed(row, u"GLOBALID").bstrVal)).value_or(GUID{});
  }

  // Uses source id 3 for whatever table it gets, so it suits features of the vaults.
  SourceFeature Feature(ITable* table, const GUID& id) {
    IRowPtr row;
    ICursorPtr cursor;
    EXPECT_EQ(table->Search(MakeQueryFilter(u"GLOBALID = '" + GuidToText(id) + u"'"), VARIANT_FALSE,
                            &cursor),
              S_OK);
    EXPECT_EQ(cursor->NextRow(&row), S_OK);
    SourceFeature feature;
    EXPECT_EQ(feature.InitFromRow(row, 3), S_OK);
    return feature;
  }

  /// Every row of every table but the devices.
  std::string Snapshot() const {
    // The network's own tables carry its dataset id in their names, so the prefix is known only
    // once the network exists.
    const std::string prefix =
        "UN_" + std::to_string(ValueOf(IDatasetImplPtr(network), &IDatasetImpl::get_ID, -1)) + "_";
    std::string all;
    // The devices are left out because the cascade is expected to change them; their number is
    // checked separately.
    for (const std::string& name :
         {std::string("Vaults"), std::string("Others"), prefix + "Associations",
          prefix + "DirtyAreas", prefix + "Subnetworks"}) {
      // Sorting by the first column keeps the text the same between two snapshots of unchanged
      // tables.
      all += workspace.PlainSql("SELECT * FROM " + name + " ORDER BY 1") + "\n";
    }
    return all;
  }

  // Declared first and so destroyed last: the tables and the network below are released while the
  // workspace still exists.
  TempWorkspace workspace{SchemaForm::kCatalog};
  ITablePtr vaults, devices, others;
  IBaseNetworkPtr network;
};

TEST_F(CascadeDelete, RemovesTheContainersChildrenAndNothingElse) {
  ASSERT_TRUE(network);
  ITablePtr associations;
  ASSERT_EQ(network->get_AssociationsTable(&associations), S_OK);
  const auto associate = [&](const GUID& from, const GUID& to) {
    InsertRow(associations, {{u"ASSOCIATIONTYPE", Variant(int32_t{qeltUNATContainment})},
                             {u"FROMNETWORKSOURCEID", Variant(int32_t{3})},
                             {u"FROMGLOBALID", Variant(GuidToText(from))},
                             {u"TONETWORKSOURCEID", Variant(int32_t{4})},
                             {u"TOGLOBALID", Variant(GuidToText(to))},
                             {u"ISCONTENTVISIBLE", Variant(int16_t{0})},
                             {u"STATUS", Variant(int32_t{0})}});
  };
  const ITransactionsPtr transactions = workspace.As<ITransactions>();
  ASSERT_EQ(transactions->StartTransaction(), S_OK);
  const GUID container = Insert(vaults, 1);
  const GUID other = Insert(vaults, 1);
  // Builds 2500 associated devices, then 10 without an association and 1 in the other container.
  // These 11 are the ones that the delete must leave alone.
  for (int32_t i = 0; i < 2500; ++i) associate(container, Insert(devices, 0));
  for (int32_t i = 0; i < 10; ++i) Insert(devices, 0);
  associate(other, Insert(devices, 0));
  Insert(others, 0);
  ASSERT_EQ(transactions->CommitTransaction(), S_OK);
  // Taken after the commit, so it holds every row made above and can be compared as a whole after
  // the delete.
  const std::string before = Snapshot();

  // The records of the other container first: the parent is the feature, not the first record's.
  std::vector<AssociationRecord> records;
  for (const GUID& parent : {other, container}) {
    ICursorPtr rows;
    ASSERT_EQ(GetAssociationsTableCursor(associations, parent, true, &rows, true), S_OK);
    AssociationFieldMap fields = GetAssociationTableFields(associations);
    // Ends on a null row as well as on a result other than S_OK, so a cursor that reports its end
    // in either way stops the loop.
    for (IRowPtr row; rows->NextRow(&row) == S_OK && row;) {
      records.push_back(GetAssociationRecord(row, fields));
    }
  }
  // One record of the other container and 2500 of the one to be deleted.
  ASSERT_EQ(records.size(), 2501u);

  const SourceFeature feature = Feature(vaults, container);
  EXPECT_EQ(feature.GetAssetGroupID(), 0) << "no subtypes: the class's default code";
  EXPECT_EQ(feature.GetAssetTypeID(), 1);
  // The table has no subtypes, so the feature's asset group is 0, where the network's is 1.
  struct Grouped : SourceFeature {
    // The group code is a protected member, so a derived type is needed to set it. Group 1 with
    // asset type 1 is the pair that the network defines as cascading.
    explicit Grouped(const SourceFeature& base) : SourceFeature(base) { assetGroupCode_ = 1; }
  };
  const Grouped cascading(feature);
  ASSERT_EQ(DeleteAssociatedChildFeatures(records, network, cascading), S_OK);
  // Of 2511 devices, 2500 are deleted. The device of the other container stays although its record
  // is in the list, so records are matched against the feature's global id.
  EXPECT_EQ(CountRows(devices), 11);
  // The snapshot includes the association table, so the delete takes the child features but leaves
  // their association rows for the next step.
  EXPECT_EQ(Snapshot(), before) << "nothing else changed";

  // The network removes the associations of the children.
  const IStringArrayPtr gone = MakeStringArray();
  for (const AssociationRecord& record : records) {
    if (record.fromFeature.globalID == container) gone->Add(GuidToText(record.globalID));
  }
  ASSERT_EQ(IAssociationDeleterByGlobalIDPtr(network)->DeleteAssociationsByGlobalID(gone), S_OK);
  // What is left is the association of the other container: 2501 minus 2500.
  EXPECT_EQ(CountRows(associations), 1);

  // S_FALSE says that there was nothing to delete, which sets it apart from the S_OK of a delete
  // that ran.
  EXPECT_EQ(DeleteAssociatedChildFeatures({}, network, cascading), S_FALSE);
  EXPECT_EQ(DeleteAssociatedChildFeatures(records, network, feature), S_FALSE)
      << "group 0 deletes nothing";
  EXPECT_EQ(DeleteAssociatedChildFeatures(records, nullptr, cascading), E_INVALIDARG);
}

TEST_F(CascadeDelete, RefusesToDeleteARestrictingContainer) {
  ASSERT_TRUE(network);
  IDataElementPtr element;
  ASSERT_EQ(IDatasetDefinitionElementPtr(network)->get_DataElement(&element), S_OK);
  // Asset type 2 is the one that the fixture defines with the restricted deletion type.
  const GUID container = Insert(vaults, 2);
  struct Grouped : SourceFeature {
    explicit Grouped(const SourceFeature& base) : SourceFeature(base) { assetGroupCode_ = 1; }
  };
  const Grouped restricting(Feature(vaults, container));
  // These records are made by hand and are not in the association table, so the check judges the
  // list it is given and does not search for rows.
  const std::vector<AssociationRecord> contains = {AssociationRecord(
      qeltUNATContainment, TestGuid(1), {3, container, 0}, {4, TestGuid(2), 0}, false, 0, 0)};
  const std::vector<AssociationRecord> connects = {
      AssociationRecord(qeltUNATJunctionJunctionConnectivity, TestGuid(1), {3, container, 0},
                        {4, TestGuid(2), 0}, false, 0, 0)};
  EXPECT_EQ(CheckForRestrictDeleteAssociations(contains, IDEBaseNetworkPtr(element), restricting),
            kErrorDeletionRestrictedByAssociation);
  // Connectivity does not hold back the delete of a restricting container; containment does. An
  // empty list gives S_FALSE, so a caller can tell nothing to check from checked and allowed.
  EXPECT_EQ(CheckForRestrictDeleteAssociations(connects, IDEBaseNetworkPtr(element), restricting),
            S_OK);
  EXPECT_EQ(CheckForRestrictDeleteAssociations({}, IDEBaseNetworkPtr(element), restricting),
            S_FALSE);

  const SourceAssociationInfo vaultTypes =
      GetNetworkSourceAssociationInfo(IUtilityNetworkCorePtr(network), 3);
  EXPECT_EQ(vaultTypes.networkSourceId, 3);
  EXPECT_EQ(vaultTypes.layerId, 30);
  EXPECT_EQ(vaultTypes.assets.size(), 2u);
  // The lookup goes by asset group and asset type together. The pair 5, 5 is not defined and
  // answers with no role and not with a failure.
  EXPECT_EQ(vaultTypes.GetRoleType(1, 2), qeltARTContainer);
  EXPECT_EQ(vaultTypes.GetRoleType(5, 5), qeltARTNone);
  EXPECT_EQ(vaultTypes.GetViewScale(1, 2), 1.0);
  EXPECT_EQ(GetNetworkSourceAssociationInfo(IUtilityNetworkCorePtr(network), 4).networkSourceId, -1)
      << "a source without asset types";
}

TEST(SourceFeatures, ReadTheirRowsAndTheirSourcesAssetTypes) {
  TempWorkspace workspace;
  const ITablePtr table = workspace.CreateTable(
      u"Devices", {MakeOIDField(u"OBJECTID"), MakeField(u"GLOBALID", qeltFieldTypeGlobalID),
                   MakeField(u"ASSOCIATIONSTATUS", qeltFieldTypeSmallInteger)});
  const int64_t id = InsertRow(table, {{u"ASSOCIATIONSTATUS", Variant(int16_t{4})}});
  IRowPtr row;
  ASSERT_EQ(table->GetRow(id, &row), S_OK);
  UtilityNetworkAssociationsUtil::AssociationSourceFeature feature;
  // A negative source id is refused, and the same object can then be initialized with a valid one.
  EXPECT_EQ(feature.InitFromRow(row, -1), E_INVALIDARG);
  ASSERT_EQ(feature.InitFromRow(row, 4), S_OK);
  // The status is read from the row's ASSOCIATIONSTATUS column. Its value 4 is the one that the
  // status calculation above gives to content, which is why IsContent holds.
  EXPECT_EQ(feature.GetAssociationStatus(), 4);
  EXPECT_TRUE(feature.IsContent());
  EXPECT_FALSE(feature.IsVisible());
  EXPECT_EQ(feature.GetObjectID(), id);
  EXPECT_NE(feature.GetGUID(), GUID{});
  BString label;
  // The number 4 comes back as the text "4". A field that the table does not have is an error of
  // its own, not an empty label.
  EXPECT_EQ(feature.GetDisplayLabelIfNotSubtypeField(row, u"ASSOCIATIONSTATUS", &label), S_OK);
  EXPECT_EQ(label, u"4");
  EXPECT_EQ(feature.GetDisplayLabelIfNotSubtypeField(row, u"NOSUCH", &label), kErrorFieldNotFound);
}

}  // namespace
}  // namespace morvath
