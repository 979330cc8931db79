// The containment associations of a utility network's line that has been split, in a network of
// the network module.

#include "morvath/networks/util/line_splits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "morvath/catalog/controllers/network_sources.h"
#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/memberships.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/networks/util/definition_lookups.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "support/association_tables.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/network_elements.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace UtilityNetworkUtil;

// Checks SplitForUtilityNetwork, which, once a caller has split a line, adjusts the line's
// containment rows and terminals to its two pieces. The fixture builds a network with extra
// sources, makes the classes, ties Lines to the network and reopens the workspace. A test then
// adds labelled rows and containments, lets SplitAt do the caller's part, closes the setup
// operation and calls the split within the edit session that is still open. Stored turns the
// association rows back into labels, so results compare as short strings. Whether content is
// shared, moved, copied or cut depends on its kind and on the line's asset type.
template <class Interface>
ComPtr<Interface> ElementAt(IArray* array, int32_t index) {
  IUnknownPtr element;
  if (array) array->get_Element(index, &element);
  return ComPtr<Interface>(element);
}

class LineSplits : public testing::Test {
 protected:
  LineSplits() {
    const IDEUtilityNetworkPtr element = MakeSampleUtilityNetwork(5);
    IArrayPtr sources;
    IDEBaseNetworkPtr(element)->get_Sources(&sources);
    const auto domain =
        ElementAt<IDomainNetwork>(ObjectOf(element, &IDEUtilityNetwork::get_DomainNetworks), 0);
    IArrayPtr domainSources;
    domain->get_Sources(&domainSources);
    // The numbers 7, 9, 10 and 11 are the source IDs that the tests pass to Contain, and the names
    // are those of the classes made later; the two have to agree. Each source goes into the
    // network's list and into that of its domain network. Boxes gets no asset groups.
    for (const SourceSpec& spec :
         {SourceSpec{
              7, u"JunctionObjects", 4, qeltUNFCUTJunctionObject, {{70, u"Box", {{1, u"Small"}}}}},
          SourceSpec{9, u"EdgeObjects", 5, qeltUNFCUTEdgeObject, {{80, u"Wire", {{1, u"Thin"}}}}},
          SourceSpec{10, u"Cables", 5, qeltUNFCUTLine, {{40, u"Cable", {{1, u"Buried"}}}}},
          SourceSpec{11, u"Boxes", 4, qeltUNFCUTJunctionObject}}) {
      const INetworkSourcePtr source = MakeNetworkSourceElement(spec);
      sources->Add(source);
      domainSources->Add(source);
    }
    IDEDomainNetworkEditPtr(domain)->putref_Sources(domainSources);
    // Lines of asset type 3 keep their content whole; those of type 1 split or copy it.
    INetworkSourcePtr lines;
    UtilityNetworkUtil::GetNetworkSourceFromID(element, 4, &lines);
    // Takes the first asset group of source 4, Lines, and adds type 3 to it. Add gives rows type 1
    // unless told otherwise, so a test that wants content kept whole has to set ASSETTYPE to 3.
    const auto conductor = ElementAt<IAssetGroup>(
        ObjectOf(IUtilityNetworkSourcePtr(lines), &IUtilityNetworkSource::get_AssetGroups), 0);
    IArrayPtr types;
    conductor->get_AssetTypes(&types);
    types->Add(MakeAssetTypeElement({3, u"Underground"}));

    EXPECT_EQ(workspace_.Features()->CreateFeatureDataset(u"Electric", reference_, &dataset_),
              S_OK);
    IFeatureDatasetExtensionPtr extension;
    IFeatureDatasetExtensionContainerPtr(dataset_)->FindExtension(qeltDTUtilityNetwork, &extension);
    IDatasetPtr made;
    EXPECT_EQ(
        IExtensionDatasetContainerPtr(extension)->CreateDataset(IDEDatasetPtr(element), &made),
        S_OK);
    // The classes come after the network because Join looks up the network's catalog item by name.
    // Only Lines is joined; LeaveOtherFeaturesAlone depends on Cables not being tied to the
    // network.
    MakeClass(u"Lines", qeltGeometryPolyline, true);
    MakeClass(u"Cables", qeltGeometryPolyline, false);
    MakeClass(u"Devices", qeltGeometryPoint, false);
    MakeClass(u"JunctionObjects", qeltGeometryNull, false);
    MakeClass(u"EdgeObjects", qeltGeometryNull, false);
    // A class opened again reads that it is a source of the network.
    dataset_ = nullptr;
    made = nullptr;
    extension = nullptr;
    workspace_.Reopen();
    edits_ = workspace_.As<IWorkspaceEdit>();
    lines_ = workspace_.OpenTable(u"Lines");
    cables_ = workspace_.OpenTable(u"Cables");
    devices_ = workspace_.OpenTable(u"Devices");
    junctionObjects_ = workspace_.OpenTable(u"JunctionObjects");
    edgeObjects_ = workspace_.OpenTable(u"EdgeObjects");
    IUtilityNetworkCorePtr network;
    // Finding the network from the reopened Lines class also proves that Join wrote what the
    // lookup needs.
    EXPECT_EQ(KivCoreUtil::GetUtilityNetworkForSource(lines_, &network), S_OK);
    network_ = IBaseNetworkPtr(network);
    // Without a network the failure is already recorded above; the guard only keeps the
    // constructor from calling through a null pointer.
    if (network_) network_->get_AssociationsTable(&associations_);
  }

  /// A feature class (a table for no geometry) with a global ID and an asset group and type;
  /// `member` makes it a source that the catalog ties to the network.
  ITablePtr MakeClass(TextView name, qeltGeometryType geometry, bool member) {
    std::vector<IFieldPtr> fields = {MakeOIDField(u"OBJECTID"),
                                     MakeField(u"GLOBALID", qeltFieldTypeGlobalID),
                                     MakeField(u"ASSETGROUP", qeltFieldTypeInteger),
                                     MakeField(u"ASSETTYPE", qeltFieldTypeInteger)};
    if (geometry == qeltGeometryNull) {
      return workspace_.CreateTable(name, fields, kObjectClass);
    }
    if (geometry == qeltGeometryPolyline) {
      // Only line classes have terminals, one for each end. The split clears the ones at the cut,
      // so the tests read these two fields back.
      fields.push_back(MakeField(u"FROMDEVICETERMINAL", qeltFieldTypeSmallInteger));
      fields.push_back(MakeField(u"TODEVICETERMINAL", qeltFieldTypeSmallInteger));
    }
    fields.push_back(MakeGeometryField(u"SHAPE", geometry, reference_));
    IFeatureClassPtr made;
    EXPECT_EQ(dataset_->CreateFeatureClass(name, MakeFields(fields), nullptr, nullptr, qeltFTSimple,
                                           u"SHAPE", {}, &made),
              S_OK);
    if (member) Join(name);
    // A feature class is not handed back, only a table is. The constructor ignores the result in
    // both cases and opens the classes by name after the reopening.
    return nullptr;
  }

  // Ties a class to the network in two places: a membership in the class's own definition, and a
  // catalog relationship that runs from the network to the class. The network and the class must
  // both be in the catalog already. A failed ASSERT_EQ leaves only this function, so the
  // constructor goes on after it.
  void Join(TextView name) {
    ICatalogSearchPtr search;
    ASSERT_EQ(KivCatalogUtil::GetCatalog(workspace_.Get(), &search), S_OK);
    ICatalogItemPtr item, networkItem;
    ASSERT_EQ(search->GetItemByName(kFeatureClassItemType, name, &item), S_OK);
    ASSERT_EQ(search->GetItemByName(kUtilityNetworkItemType, u"ElectricNetwork", &networkItem),
              S_OK);
    IUnknownPtr definition;
    item->get_Definition(&definition);
    const auto membership = CreateObject<IGPControllerMembership>(kGPUtilityNetworkMembershipClass);
    membership->put_ControllerName(u"ElectricNetwork");
    IDEKivTablePtr(definition)
        ->putref_ControllerMemberships(MakeArray(std::vector<IUnknownPtr>{membership}));
    item->putref_Definition(definition);
    ASSERT_EQ(ICatalogEditPtr(search)->UpdateItem(item), S_OK);
    const auto link = CreateObject<ICatalogItemRelationship>(kCatalogItemRelationshipClass);
    link->put_Type(kTableInUtilityNetworkRelationship);
    // The direction matters: the network is the origin and the class the destination.
    link->put_OriginID(ValueOf(networkItem, &ICatalogItem::get_UUID));
    link->put_DestinationID(ValueOf(item, &ICatalogItem::get_UUID));
    ICatalogItemRelationshipPtr stored;
    ASSERT_EQ(ICatalogEditPtr(search)->AddRelationship(link, &stored), S_OK);
  }

  /// A new row, named for the checks, with its global ID.
  String Add(ITable* table, TextView label, IGeometry* shape = nullptr,
             std::vector<NamedValue> values = {}) {
    // Tells whether the caller set a field, so that the defaults below fill gaps and never add a
    // second value for the same field. The values are a copy, so the caller's list is not changed.
    const auto given = [&](TextView field) {
      return std::ranges::any_of(values,
                                 [&](const NamedValue& value) { return value.first == field; });
    };
    if (!given(u"ASSETGROUP")) values.push_back({u"ASSETGROUP", Variant(int32_t{40})});
    if (!given(u"ASSETTYPE")) values.push_back({u"ASSETTYPE", Variant(int32_t{1})});
    if (shape) values.push_back({u"SHAPE", Variant(IUnknownPtr(shape).Get())});
    const int64_t id = InsertRow(table, values);
    IRowPtr row;
    EXPECT_EQ(table->GetRow(id, &row), S_OK);
    // The global ID is not among the values given, so it is read back from the stored row. It is
    // the key for labels_ and what Contain takes for either end.
    const String globalId(TextOf(ValueNamed(row, u"GLOBALID")));
    labels_[globalId] = ToUtf8(label);
    return globalId;
  }

  // The container is the from end and the content the to end, each with the ID of its network
  // source. A status other than 0 marks a row that the split is expected to pass over.
  void Contain(TextView container, int32_t containerSource, TextView content, int32_t contentSource,
               bool visible = false, int32_t status = 0) {
    InsertRow(associations_, {{u"ASSOCIATIONTYPE", Variant(int32_t{2})},
                              {u"FROMNETWORKSOURCEID", Variant(containerSource)},
                              {u"FROMGLOBALID", Variant(container)},
                              {u"TONETWORKSOURCEID", Variant(contentSource)},
                              {u"TOGLOBALID", Variant(content)},
                              {u"ISCONTENTVISIBLE", Variant(static_cast<int16_t>(visible ? 1 : 0))},
                              {u"STATUS", Variant(status)}});
  }

  /// "container>content", with " visible" for a visible content.
  std::vector<std::string> Stored() {
    std::vector<std::string> rows;
    // An ID that has no label yields an empty name, such as "N>", so rows that the split itself
    // makes have to be labelled before this is called.
    for (const auto& row : ReadRows(associations_, u"FROMGLOBALID, TOGLOBALID, ISCONTENTVISIBLE")) {
      rows.push_back(labels_[String(TextOf(row[0]))] + ">" + labels_[String(TextOf(row[1]))] +
                     (row[2].AsInt32() ? " visible" : ""));
    }
    // Sorted so that the order in which the split deletes and inserts rows does not matter. An
    // expected list has to be in the same order.
    std::ranges::sort(rows);
    return rows;
  }

  /// Splits the feature at x as a caller would: the feature keeps the part before, a new feature
  /// of a copy of its values takes the rest.
  IFeaturePtr SplitAt(ITable* table, TextView globalId, double x, double endX, IFeaturePtr& kept,
                      TextView label) {
    ValueRows ids = ReadRows(table, u"OBJECTID", Format(u"GLOBALID = '%s'", globalId));
    IRowPtr row;
    EXPECT_EQ(table->GetRow(ids.at(0).at(0).AsInt64(), &row), S_OK);
    kept = IFeaturePtr(row);
    // The terminals are read first and given to the new piece unchanged, so after this step both
    // pieces carry both values, for example 1 and 2. Clearing the two at the cut is left to the
    // split under test.
    const Variant from = ValueNamed(row, u"FROMDEVICETERMINAL");
    const Variant to = ValueNamed(row, u"TODEVICETERMINAL");
    EXPECT_EQ(kept->putref_Shape(MakeLine({{0, 0}, {x, 0}}, reference_)), S_OK);
    EXPECT_EQ(kept->Store(), S_OK);
    // Only the terminals are carried over. The asset group and type of the piece come from the
    // defaults of Add, 40 and 1, even when the line that was split has type 3.
    Add(table, label, MakeLine({{x, 0}, {endX, 0}}, reference_),
        {{u"FROMDEVICETERMINAL", from}, {u"TODEVICETERMINAL", to}});
    IRowPtr piece;
    // The piece was inserted last, so it has the highest object ID. Add returns the global ID and
    // not the row, hence this second read.
    const int64_t last = ReadRows(table, u"MAX(OBJECTID)").at(0).at(0).AsInt64();
    EXPECT_EQ(table->GetRow(last, &piece), S_OK);
    return IFeaturePtr(piece);
  }

  /// Source classes of a network are edited in edit sessions; the rows of a test are made in an
  /// operation of their own.
  void StartSetup() {
    ASSERT_EQ(edits_->StartEditing(VARIANT_FALSE), S_OK);
    ASSERT_EQ(edits_->StartEditOperation(), S_OK);
  }
  // Ends the operation but not the session: the split then runs with no operation open unless the
  // test starts one, and StopEditing comes at the end of the test.
  void EndSetup() { ASSERT_EQ(edits_->StopEditOperation(), S_OK); }

  const ISpatialReferencePtr reference_ = MakeSpatialReference(3857);
  // Declared before the tables and the edit interface so that it is destroyed after them.
  TempWorkspace workspace_{SchemaForm::kCatalog};
  IFeatureDatasetPtr dataset_;
  IWorkspaceEditPtr edits_;
  IBaseNetworkPtr network_;
  ITablePtr associations_;
  ITablePtr lines_, cables_, devices_, junctionObjects_, edgeObjects_;
  // Maps a global ID to the short name a test uses for the row, as the IDs themselves cannot be
  // known when the test is written.
  std::map<String, std::string> labels_;
};

TEST_F(LineSplits, MoveTheContentAndTheContainersOfTheLineOntoTheRightPieces) {
  StartSetup();
  const String line = Add(lines_, u"L", MakeLine({{0, 0}, {10, 0}}, reference_),
                          {{u"ASSETTYPE", Variant(int32_t{3})},
                           {u"FROMDEVICETERMINAL", Variant(int16_t{1})},
                           {u"TODEVICETERMINAL", Variant(int16_t{2})}});
  // With the cut at x = 5 the pieces run from 0 to 5 and from 5 to 10. This cable, from 4 to 6,
  // lies along both, while the next one, from 8 to 9, lies along the new piece alone.
  const String crossing = Add(cables_, u"C1", MakeLine({{4, 0}, {6, 0}}, reference_));
  const String touching = Add(cables_, u"C2", MakeLine({{8, 0}, {9, 0}}, reference_));
  const String junction = Add(junctionObjects_, u"J");
  const String edge = Add(edgeObjects_, u"E");
  const String device = Add(devices_, u"D", MakePoint(3, 0));
  const String assembly = Add(devices_, u"A", MakePoint(5, 5));
  const String ignored = Add(devices_, u"X", MakePoint(7, 0));
  Contain(line, 4, crossing, 10, true);
  Contain(line, 4, touching, 10);
  Contain(line, 4, junction, 7);
  Contain(line, 4, edge, 9);
  Contain(line, 4, device, 3);
  Contain(assembly, 3, line, 4, true);
  Contain(line, 4, ignored, 3, false, 1);  // left alone: STATUS is odd
  // Remembers the global ID of the association row itself, not of the device. If the split deleted
  // the row and made an equal one, Stored would look the same but this ID would differ.
  const ValueRows deviceRow =
      ReadRows(associations_, u"GLOBALID", Format(u"TOGLOBALID = '%s'", device));

  IFeaturePtr kept;
  const IFeaturePtr piece = SplitAt(lines_, line, 5, 10, kept, u"N");
  EndSetup();
  // The set goes in with the new piece alone; the split line is passed separately and is expected
  // to be added to the set by the call.
  const ISetPtr pieces = MakeSet(std::vector<IUnknown*>{piece});
  ASSERT_EQ(SplitForUtilityNetwork(MakePoint(5, 0), kept, pieces), S_OK)
      << testing::PrintToString(TakeErrorDescriptions());
  ASSERT_EQ(edits_->StopEditing(VARIANT_TRUE), S_OK);

  // Seven rows become ten: A, C1 and E each gain a row for N, and C2 changes its container from L
  // to N without adding one. Visibility carries over to the added rows, as for A and C1.
  std::vector<std::string> expected = {
      "A>L visible",  "A>N visible",   // a container that is no line holds both
      "L>C1 visible", "N>C1 visible",  // the line across the cut is in both
      "L>D",                           // a device is no content that moves
      "L>E",          "N>E",           // an edge object also joins the new piece
      "L>J",                           // a junction object stays
      "L>X",                           // not read, so not moved
      "N>C2",                          // the nearer piece takes the other line
  };
  std::ranges::sort(expected);
  EXPECT_EQ(Stored(), expected);
  EXPECT_EQ(ReadRows(associations_, u"GLOBALID", Format(u"TOGLOBALID = '%s'", device)), deviceRow)
      << "the device's association is the same row";
  // Both pieces came in with terminals 1 and 2. The kept line loses the one at its to end and the
  // new piece the one at its from end, since those ends now meet at the cut: 1 and 0 here, 0 and 2
  // for the piece.
  EXPECT_EQ(ReadRows(lines_, u"FROMDEVICETERMINAL, TODEVICETERMINAL", u"OBJECTID = 1"),
            (ValueRows{{Variant(int16_t{1}), Variant(int16_t{0})}}));
  EXPECT_EQ(ReadRows(lines_, u"FROMDEVICETERMINAL, TODEVICETERMINAL", u"OBJECTID = 2"),
            (ValueRows{{Variant(int16_t{0}), Variant(int16_t{2})}}));
  VARIANT_BOOL found = VARIANT_FALSE;
  EXPECT_EQ(pieces->Find(kept, &found), S_OK);
  EXPECT_TRUE(found) << "the set also holds the split line";
}

TEST_F(LineSplits, LeaveOtherFeaturesAlone) {
  StartSetup();
  const String device = Add(devices_, u"D", MakePoint(3, 0));
  const String cable = Add(cables_, u"C", MakeLine({{0, 0}, {10, 0}}, reference_));
  Contain(cable, 10, device, 3);
  EndSetup();
  IRowPtr row;
  // A device has no line to split, so the call returns S_OK and changes nothing instead of
  // reporting an error. The object ID is 1 because the table holds only this row.
  ASSERT_EQ(devices_->GetRow(1, &row), S_OK);
  EXPECT_EQ(SplitForUtilityNetwork(MakePoint(3, 0), IFeaturePtr(row), MakeSet()), S_OK);
  // The cables are no source that the catalog ties to the network.
  ASSERT_EQ(cables_->GetRow(1, &row), S_OK);
  EXPECT_EQ(SplitForUtilityNetwork(MakePoint(5, 0), IFeaturePtr(row), MakeSet()), S_OK);
  EXPECT_EQ(Stored(), std::vector<std::string>{"C>D"});
}

TEST_F(LineSplits, TakeBackEveryWriteOfASplitThatFails) {
  // Boxes lack the asset group and type that a content needs, which the split finds only after it
  // has deleted and made associations for the content before them.
  const ITablePtr boxes = workspace_.CreateTable(
      u"Boxes", {MakeOIDField(u"OBJECTID"), MakeField(u"GLOBALID", qeltFieldTypeGlobalID)},
      kObjectClass);
  IRowPtr boxRow;
  ASSERT_EQ(boxes->GetRow(InsertRow(boxes, {}), &boxRow), S_OK);
  const String box(TextOf(ValueNamed(boxRow, u"GLOBALID")));
  labels_[box] = "B";
  StartSetup();
  const String line = Add(lines_, u"L", MakeLine({{0, 0}, {10, 0}}, reference_),
                          {{u"ASSETTYPE", Variant(int32_t{3})},
                           {u"FROMDEVICETERMINAL", Variant(int16_t{1})},
                           {u"TODEVICETERMINAL", Variant(int16_t{2})}});
  // The order of these three rows is what makes the test worthwhile: the cable and the junction
  // object come before the box, so there are writes to take back when the box fails.
  Contain(line, 4, Add(cables_, u"C1", MakeLine({{4, 0}, {6, 0}}, reference_)), 10);
  Contain(line, 4, Add(junctionObjects_, u"J"), 7);
  Contain(line, 4, box, 11);
  IFeaturePtr kept;
  const IFeaturePtr piece = SplitAt(lines_, line, 5, 10, kept, u"N");
  EndSetup();
  // Taken after the caller's part of the split, so it is the state that a failed call has to
  // leave. The rows' own global IDs are included, which shows up an association that was deleted
  // and made again.
  const ValueRows before = ReadRows(associations_, u"GLOBALID, FROMGLOBALID, TOGLOBALID");
  const ValueRows terminals = ReadRows(lines_, u"FROMDEVICETERMINAL, TODEVICETERMINAL");

  // In the first pass no operation is open, so the failing call has to take back its own writes.
  // In the second the caller has opened one and aborts it, and the abort has to bring back the
  // same state. The second pass starts from what the first left, so a leftover write would show
  // there too.
  for (const bool callersOperation : {false, true}) {
    if (callersOperation) {
      ASSERT_EQ(edits_->StartEditOperation(), S_OK);
    }
    // The error of the missing field has to reach the caller unchanged, not be replaced by one
    // from taking the writes back.
    EXPECT_EQ(SplitForUtilityNetwork(MakePoint(5, 0), kept, MakeSet(std::vector<IUnknown*>{piece})),
              kErrorFieldNotFound);
    if (callersOperation) {
      ASSERT_EQ(edits_->AbortEditOperation(), S_OK);
    }
    EXPECT_EQ(ReadRows(associations_, u"GLOBALID, FROMGLOBALID, TOGLOBALID"), before)
        << callersOperation;
    EXPECT_EQ(ReadRows(lines_, u"FROMDEVICETERMINAL, TODEVICETERMINAL"), terminals)
        << callersOperation;
  }
  ASSERT_EQ(edits_->StopEditing(VARIANT_TRUE), S_OK);
}

TEST_F(LineSplits, CopyTheObjectsOfALineWhoseAssetTypeSplitsItsContent) {
  StartSetup();
  // No asset type is given, so the line gets type 1. Its objects are then copied for the new
  // piece, where for type 3 the edge object is shared by both pieces and the junction object stays
  // with the first.
  const String line = Add(lines_, u"L", MakeLine({{0, 0}, {10, 0}}, reference_));
  Contain(line, 4, Add(junctionObjects_, u"J"), 7, true);
  Contain(line, 4, Add(edgeObjects_, u"E"), 9);
  IFeaturePtr kept;
  const IFeaturePtr piece = SplitAt(lines_, line, 5, 10, kept, u"N");
  EndSetup();
  ASSERT_EQ(SplitForUtilityNetwork(MakePoint(5, 0), kept, MakeSet(std::vector<IUnknown*>{piece})),
            S_OK);
  ASSERT_EQ(edits_->StopEditing(VARIANT_TRUE), S_OK);
  // The copies have new global IDs and the values of their originals.
  for (const auto& [table, label] :
       {std::pair{junctionObjects_, "J'"}, std::pair{edgeObjects_, "E'"}}) {
    // Each table held one object, so its copy is the row with object ID 2. The global ID is needed
    // for the label, and the asset group of 40 shows that the values came along.
    const ValueRows copies = ReadRows(table, u"GLOBALID, ASSETGROUP", u"OBJECTID = 2");
    ASSERT_EQ(copies.size(), 1u) << label;
    EXPECT_EQ(copies[0][1], Variant(int32_t{40}));
    labels_[String(TextOf(copies[0][0]))] = label;
  }
  // The originals stay with L and the copies go to N. The copy's association keeps the visibility
  // of the original's: J was visible and E was not.
  std::vector<std::string> expected = {"L>E", "N>E'", "L>J visible", "N>J' visible"};
  std::ranges::sort(expected);
  EXPECT_EQ(Stored(), expected);
}

TEST_F(LineSplits, SplitTheLinesThatCrossALineThatSplitsItsContent) {
  StartSetup();
  const String line = Add(lines_, u"L", MakeLine({{0, 0}, {10, 0}}, reference_));
  // This cable crosses the cut at x = 5, so it is itself cut there: the old row keeps the part
  // from 4 to 5 and a new row takes 5 to 6.
  Contain(line, 4,
          Add(cables_, u"C", MakeLine({{4, 0}, {6, 0}}, reference_),
              {{u"FROMDEVICETERMINAL", Variant(int16_t{1})},
               {u"TODEVICETERMINAL", Variant(int16_t{2})}}),
          10, true);
  // At a right angle to the split line, neither of its pieces holds a piece of this one.
  Contain(line, 4, Add(cables_, u"R", MakeLine({{5, -1}, {5, 1}}, reference_)), 10);
  IFeaturePtr kept;
  const IFeaturePtr piece = SplitAt(lines_, line, 5, 10, kept, u"N");
  EndSetup();
  ASSERT_EQ(SplitForUtilityNetwork(MakePoint(5, 0), kept, MakeSet(std::vector<IUnknown*>{piece})),
            S_OK);
  ASSERT_EQ(edits_->StopEditing(VARIANT_TRUE), S_OK);

  // The two cables of the setup have object IDs 1 and 2, so anything above 2 was made by the
  // split. The new rows follow the order of the containments, so the piece of C comes first.
  const ValueRows cables =
      ReadRows(cables_, u"GLOBALID, FROMDEVICETERMINAL, TODEVICETERMINAL, SHAPE", u"OBJECTID > 2");
  ASSERT_EQ(cables.size(), 2u) << "each crossing line has a new piece";
  labels_[String(TextOf(cables[0][0]))] = "C'";
  // No association of R' is expected, but the label makes one readable in the failure output
  // should it appear.
  labels_[String(TextOf(cables[1][0]))] = "R'";
  EXPECT_EQ(VerticesOf(IGeometryPtr(ObjectOf<IGeometry>(cables[0][3]))), (Points{{5, 0}, {6, 0}}));
  EXPECT_EQ(ReadRows(cables_, u"FROMDEVICETERMINAL, TODEVICETERMINAL", u"OBJECTID = 1"),
            (ValueRows{{Variant(int16_t{1}), Variant(int16_t{0})}}))
      << "the terminals where the cable's pieces meet are cleared";
  // The cable's new piece starts at the cut, so its from terminal is 0, and it keeps terminal 2 at
  // its far end. It is the same rule as for the line that was split.
  EXPECT_EQ(cables[0][1], Variant(int16_t{0}));
  EXPECT_EQ(cables[0][2], Variant(int16_t{2}));
  // R and its piece are missing from both lines: they meet the split line only at the point (5,
  // 0), so the containment that R had is gone. The two strings are already in sorted order.
  std::vector<std::string> expected = {"L>C visible", "N>C' visible"};
  EXPECT_EQ(Stored(), expected);
}

}  // namespace
}  // namespace morvath
