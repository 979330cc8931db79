// The associations that the scripts of attribute rules ask a utility network of the network module
// to make and delete, through their edits, and those that scripts find.

#include "morvath/rules/evaluation/script_associations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/services.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/memberships.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/scripting/script_engine.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/services/service_locator.h"
#include "morvath/rules/evaluation/script_edits.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/network_elements.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace AttributeRuleUtil;

// Expected rows that are read with this list must give their values in this order. It is a narrow
// string, so the call to ReadRows converts it with FromUtf8.
constexpr auto kRowFields =
    "ASSOCIATIONTYPE, FROMNETWORKSOURCEID, TONETWORKSOURCEID, "
    "FROMTERMINALID, TOTERMINALID, ISCONTENTVISIBLE, PERCENTALONG";

class ScriptAssociations : public testing::Test {
 protected:
  // Sets up a network with four source tables. The order matters: the element must be complete
  // before the dataset is created from it, and the network must exist before MakeSource can look
  // up its catalog item.
  ScriptAssociations() {
    const IDEUtilityNetworkPtr element = MakeSampleUtilityNetwork(5);
    IArrayPtr sources;
    IDEBaseNetworkPtr(element)->get_Sources(&sources);
    // Cables joins the sample's sources as an edge object with source ID 9, the number that
    // Associate later writes for names that start with "C". It gives the tests a trigger that is
    // an edge and not a junction.
    sources->Add(MakeNetworkSourceElement({9, u"Cables", 4, qeltUNFCUTEdgeObject}));
    IFeatureDatasetPtr dataset;
    EXPECT_EQ(workspace_.Features()->CreateFeatureDataset(u"Electric", MakeSpatialReference(4326),
                                                          &dataset),
              S_OK);
    IFeatureDatasetExtensionPtr extension;
    IFeatureDatasetExtensionContainerPtr(dataset)->FindExtension(qeltDTUtilityNetwork, &extension);
    IDatasetPtr made;
    EXPECT_EQ(
        IExtensionDatasetContainerPtr(extension)->CreateDataset(IDEDatasetPtr(element), &made),
        S_OK);
    network_ = IBaseNetworkPtr(made);
    network_->get_AssociationsTable(&associations_);
    devices_ = MakeSource(u"Devices", true);
    junctions_ = MakeSource(u"Junctions", true);
    cables_ = MakeSource(u"Cables", true);
    // This source has no global ID field, so its rows cannot be the end of an association; the
    // refusal tests depend on that.
    others_ = MakeSource(u"OtherDevices", false);
  }

  /// A table that the catalog lists as a source of the network.
  ITablePtr MakeSource(TextView name, bool withGlobalIds) {
    std::vector<IFieldPtr> fields = {
        MakeOIDField(u"OBJECTID"), MakeField(u"ASSETGROUP", qeltFieldTypeInteger),
        MakeField(u"ASSETTYPE", qeltFieldTypeInteger), MakeField(u"Note", qeltFieldTypeString)};
    if (withGlobalIds) fields.push_back(MakeField(u"GLOBALID", qeltFieldTypeGlobalID));
    workspace_.CreateTable(name, fields, kObjectClass);
    ICatalogSearchPtr search;
    EXPECT_EQ(KivCatalogUtil::GetCatalog(workspace_.Get(), &search), S_OK);
    ICatalogItemPtr table, networkItem;
    EXPECT_EQ(search->GetItemByName(kTableItemType, name, &table), S_OK);
    EXPECT_EQ(search->GetItemByName(kUtilityNetworkItemType, u"ElectricNetwork", &networkItem),
              S_OK);
    IUnknownPtr definition;
    table->get_Definition(&definition);
    const auto membership = CreateObject<IGPControllerMembership>(kGPUtilityNetworkMembershipClass);
    membership->put_ControllerName(u"ElectricNetwork");
    IDEKivTablePtr(definition)
        ->putref_ControllerMemberships(MakeArray(std::vector<IUnknownPtr>{membership}));
    // The edited definition is put back into the item before UpdateItem, which is the call that
    // hands the item to the catalog.
    table->putref_Definition(definition);
    EXPECT_EQ(ICatalogEditPtr(search)->UpdateItem(table), S_OK);
    const auto link = CreateObject<ICatalogItemRelationship>(kCatalogItemRelationshipClass);
    link->put_Type(kTableInUtilityNetworkRelationship);
    // The network is the origin and the table the destination; the relationship type reads in that
    // direction.
    link->put_OriginID(ValueOf(networkItem, &ICatalogItem::get_UUID));
    link->put_DestinationID(ValueOf(table, &ICatalogItem::get_UUID));
    ICatalogItemRelationshipPtr stored;
    EXPECT_EQ(ICatalogEditPtr(search)->AddRelationship(link, &stored), S_OK);
    return workspace_.OpenTable(name);
  }

  // The rule's name follows from `onInsert` alone, so a table can hold one rule of each name here.
  // Tests that try several scripts in turn must delete "OnInsert" before they add the next one.
  // The script's 'result' value goes into the Note field.
  void AddRule(ITable* table, TextView script, bool onInsert, bool onUpdate) {
    const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
    rule->put_Name(onInsert ? u"OnInsert" : u"OnUpdate");
    rule->put_Type(qeltARTCalculation);
    rule->put_ScriptExpression(script);
    rule->put_FieldName(u"Note");
    rule->put_ExcludeFromClientEvaluation(VARIANT_TRUE);
    rule->put_TriggeringEvent(qeltARTEInsert, onInsert ? VARIANT_TRUE : VARIANT_FALSE);
    rule->put_TriggeringEvent(qeltARTEUpdate, onUpdate ? VARIANT_TRUE : VARIANT_FALSE);
    int32_t id = -1;
    ASSERT_EQ(IAttributeRulesPtr(table)->AddAttributeRule(rule, &id), S_OK);
  }

  String GlobalIdOf(ITable* table, int64_t id) {
    IRowPtr row;
    EXPECT_EQ(table->GetRow(id, &row), S_OK);
    return String(TextOf(ValueNamed(row, u"GLOBALID")));
  }

  /// The association rows as "type from>to", with the ends named by table and object id.
  std::vector<std::string> Stored() {
    // Maps global IDs to short names such as "D1", which are the table's letter and the object ID.
    // It is rebuilt on each call because rules, undo and redo change which rows exist. An end that
    // matches no row shows up as an empty name.
    std::map<String, std::string> names;
    for (const auto& [name, table] :
         {std::pair{"D", devices_}, std::pair{"J", junctions_}, std::pair{"C", cables_}}) {
      for (const auto& row : ReadRows(table, u"OBJECTID, GLOBALID")) {
        names[String(TextOf(row[1]))] = name + std::to_string(row[0].AsInt32());
      }
    }
    std::vector<std::string> rows;
    for (const auto& row :
         ReadRows(associations_, u"ASSOCIATIONTYPE, FROMGLOBALID, TOGLOBALID, ISCONTENTVISIBLE")) {
      // A visible containment from device 1 to junction 2 becomes "2 D1>J2 visible", where the
      // leading 2 is the association type.
      rows.push_back(std::to_string(row[0].AsInt32()) + " " + names[String(TextOf(row[1]))] + ">" +
                     names[String(TextOf(row[2]))] + (row[3].AsInt32() ? " visible" : ""));
    }
    // Sorting makes the comparison independent of the order in which the table returns its rows.
    std::ranges::sort(rows);
    return rows;
  }

  TempWorkspace workspace_{SchemaForm::kCatalog};
  IBaseNetworkPtr network_;
  ITablePtr associations_;
  ITablePtr devices_, junctions_, cables_, others_;
};

using Rows = std::vector<std::string>;

TEST_F(ScriptAssociations, AreMadeAndDeletedByRulesAndFollowUndoAndRedo) {
  // Takes object ID 1 in Junctions, so the junction that the insert rule adds becomes J2. The
  // update rule later attaches the device to this one.
  const int64_t fixed = InsertRow(junctions_, {{u"Note", Variant(u"fixed")}});
  // The first block adds a junction inside the device and tags it 'inside'. The second uses that
  // tag as a global ID, because the junction's real one does not exist yet while the script runs.
  // The containment is stored as row 1 and the connectivity as row 2.
  AddRule(devices_,
          u"return {'result': 'inserted', 'edit': ["
          u"{'className': 'Junctions', 'adds': [{'tag': 'inside', 'attributes': {'Note': 'in'},"
          u" 'associationType': 'content', 'isContentVisible': 1}]},"
          u"{'className': '^UN_Association', 'adds': [{'associationType': 'connectivity',"
          u" 'fromClass': 'Devices', 'fromGlobalID': $feature.GLOBALID,"
          u" 'toClass': 'Junctions', 'toGlobalID': 'inside'}]}]}",
          true, false);
  // Deletes the connectivity by its object ID and attaches the device to the older junction. That
  // junction carries no tag, so its global ID is written into the script.
  AddRule(devices_,
          Format(u"return {'result': 'updated', 'edit': [{'className': '^UN_Association',"
                 u" 'deletes': [{'objectIDs': [2]}],"
                 u" 'adds': [{'associationType': 'Attachment', 'fromClass': 'Devices',"
                 u" 'fromGlobalID': $feature.GLOBALID, 'toClass': 'Junctions',"
                 u" 'toGlobalID': '%s'}]}]}",
                 GlobalIdOf(junctions_, fixed)),
          false, true);

  const IWorkspaceEditPtr edits(workspace_.Get());
  ASSERT_OK(edits->StartEditing(VARIANT_TRUE));
  ASSERT_OK(edits->StartEditOperation());
  const int64_t device = InsertRow(devices_, {{u"Note", Variant(u"new")}});
  ASSERT_OK(edits->StopEditOperation());
  // Type 1 is connectivity and type 2 containment. The insert must not set off the update rule as
  // well, or row 2 would already be gone here.
  const Rows inserted = {"1 D1>J2", "2 D1>J2 visible"};
  EXPECT_EQ(Stored(), inserted);

  ASSERT_OK(edits->StartEditOperation());
  IRowPtr row;
  ASSERT_OK(devices_->GetRow(device, &row));
  // A change to any field would do; the update rule runs when the row is stored.
  ASSERT_OK(PutValueNamed(row, u"Note", Variant(u"touched")));
  ASSERT_OK(row->Store());
  ASSERT_OK(edits->StopEditOperation());
  const Rows updated = {"2 D1>J2 visible", "3 D1>J1"};
  EXPECT_EQ(Stored(), updated) << "the connectivity (row 2) went, the attachment came";

  // One undo takes back the whole operation, the edits of the rule included: the attachment goes
  // and the deleted connectivity returns. The second undo removes the device together with the
  // rows its insert rule made.
  ASSERT_OK(edits->UndoEditOperation());
  EXPECT_EQ(Stored(), inserted);
  ASSERT_OK(edits->UndoEditOperation());
  EXPECT_EQ(Stored(), Rows{});
  // The redo steps must restore the same two states in order, with the rows as the rules first
  // wrote them.
  ASSERT_OK(edits->RedoEditOperation());
  EXPECT_EQ(Stored(), inserted);
  ASSERT_OK(edits->RedoEditOperation());
  EXPECT_EQ(Stored(), updated);
  ASSERT_OK(edits->StopEditing(VARIANT_TRUE));
  // Ending the session with its edits saved must leave the last state in place.
  EXPECT_EQ(Stored(), updated);
}

TEST_F(ScriptAssociations, ThroughATerminalThatIsNotThereWriteNothing) {
  // A breaker (group 20, type 2) has the terminals "High" and "Low".
  const int64_t breaker = InsertRow(
      devices_, {{u"ASSETGROUP", Variant(int32_t{20})}, {u"ASSETTYPE", Variant(int32_t{2})}});
  const String breakerId = GlobalIdOf(devices_, breaker);
  const int64_t junction = InsertRow(junctions_, {});
  // The two blocks differ only in the terminal name: the breaker has no 'Middle' but does have
  // 'High'.
  const String payloads[] = {
      Format(u"{'className': '^UN_Association', 'adds': [{'associationType': 'Connectivity',"
             u" 'fromClass': 'Devices', 'fromGlobalID': '%s', 'fromTerminal': 'Middle',"
             u" 'toClass': 'Junctions', 'toGlobalID': '%s'}]}",
             breakerId, GlobalIdOf(junctions_, junction)),
      Format(u"{'className': '^UN_Association', 'adds': [{'associationType': 'Connectivity',"
             u" 'fromClass': 'Devices', 'fromGlobalID': '%s', 'fromTerminal': 'High',"
             u" 'toClass': 'Junctions', 'toGlobalID': '%s'}]}",
             breakerId, GlobalIdOf(junctions_, junction)),
  };
  // The rule sits on Cables, so the triggering row is neither end of the association and both ends
  // are rows that already exist.
  AddRule(cables_, String(u"return {'result': 'x', 'edit': [") + payloads[0] + u"]}", true, false);
  const IWorkspaceEditPtr edits(workspace_.Get());
  ASSERT_OK(edits->StartEditing(VARIANT_FALSE));
  ASSERT_OK(edits->StartEditOperation());
  IRowPtr row;
  ASSERT_OK(cables_->CreateRow(&row));
  // Creating the row runs no rule; the error of the rule comes out of Store, and no association is
  // left behind.
  EXPECT_EQ(row->Store(), kErrorTerminalNotFound);
  EXPECT_EQ(CountRows(associations_), 0);
  // Aborting the operation takes away the cable row too, hence the count of 0 after the session.
  ASSERT_OK(edits->AbortEditOperation());
  ASSERT_OK(edits->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(CountRows(cables_), 0);

  // The second rule has the same name, so the first one has to go before it is added.
  IAttributeRulesPtr(cables_)->DeleteAttributeRule(u"OnInsert");
  AddRule(cables_, String(u"return {'result': 'x', 'edit': [") + payloads[1] + u"]}", true, false);
  ASSERT_OK(cables_->CreateRow(&row));
  EXPECT_EQ(row->Store(), S_OK);
  // 'High' is resolved to terminal 1. The junction end names no terminal and gets 1 as well.
  EXPECT_EQ(ReadRows(associations_, u"FROMTERMINALID, TOTERMINALID"),
            (ValueRows{{Variant(int32_t{1}), Variant(int32_t{1})}}));
}

TEST_F(ScriptAssociations, OfRowEntriesPlaceTheirEndsByTheWord) {
  // For the containment and attachment words, the word says what the new junction is to the
  // triggering row. As a 'container' or 'structure' it becomes the from end, "J>D"; as 'content'
  // the trigger is the from end, "D>J". For an edge object the new junction is the from end with
  // both junctionEdge words. The mixed spellings show that case does not matter.
  const struct {
    TextView trigger;
    const char16_t* word;
    Rows stored;
  } cases[] = {
      {u"Devices", u"container", {" J>D"}},
      {u"Devices", u"CONTENT", {" D>J"}},
      {u"Devices", u"structure", {" J>D"}},
      {u"Devices", u"midspan", {" D>J"}},
      {u"Devices", u"connected", {" D>J"}},
      {u"Cables", u"junctionEdgeFrom", {" J>C"}},  // the trigger is an edge object
      {u"Cables", u"junctionEdgeTo", {" J>C"}},
  };
  // The ends by their tables alone, since every case adds new rows.
  const auto kinds = [&] {
    Rows rows = Stored();
    // Reduces "2 J4>D4" to " J>D", which is why the expected texts begin with a space. Only the
    // digits 1 to 9 are removed; that is enough for seven cases that add one row each to a table.
    for (std::string& row : rows) std::erase_if(row, [](char c) { return c >= '1' && c <= '9'; });
    return rows;
  };
  for (const auto& [trigger, word, stored] : cases) {
    // The junctionEdge words are tried on a cable and the others on a device, since the former
    // describe an end of an edge.
    const ITablePtr table = trigger == u"Devices" ? devices_ : cables_;
    AddRule(table,
            Format(u"return {'result': 'x', 'edit': [{'className': 'Junctions', 'adds': [{"
                   u"'associationType': '%s', 'isContentVisible': 0}]}]}",
                   word),
            true, false);
    InsertRow(table, {});
    EXPECT_EQ(kinds(), stored) << ToUtf8(word);
    // Start again from nothing.
    IAttributeRulesPtr(table)->DeleteAttributeRule(u"OnInsert");
    // The rows have to go as well as the rule, or the next case would find more than one
    // association. OtherDevices is left out because no case writes to it.
    for (const ITablePtr& each : {devices_, junctions_, cables_, associations_}) {
      each->DeleteSearchedRows(nullptr);
    }
  }
}

TEST_F(ScriptAssociations, OfRowEntriesRefuseUnknownWordsAndEndsWithoutGlobalIds) {
  // The first block fails on its word. The second has a valid word but adds to a class without
  // global IDs, so the new row could not be named as an end.
  const struct {
    const char16_t* block;
    HRESULT code;
    const char* described;
  } cases[] = {
      {u"{'className': 'Junctions', 'adds': [{'associationType': 'beside'}]}",
       kErrorRuleKeywordUnknown, "beside"},
      {u"{'className': 'OtherDevices', 'adds': [{'associationType': 'content'}]}",
       kErrorRuleNeedsGlobalIds, "The class OtherDevices has no global ID field (GlobalID)."},
  };
  for (const auto& [block, code, described] : cases) {
    AddRule(devices_, String(u"return {'result': 'x', 'edit': [") + block + u"]}", true, false);
    // Discards descriptions gathered so far, so that those read after Store belong to this case.
    TakeErrorDescriptions();
    IRowPtr row;
    ASSERT_OK(devices_->CreateRow(&row));
    EXPECT_EQ(row->Store(), code) << ToUtf8(block);
    const std::vector<std::string> descriptions = TakeErrorDescriptions();
    // One of the descriptions must equal the expected text in full; a partial match does not
    // count.
    EXPECT_NE(std::find(descriptions.begin(), descriptions.end(), described), descriptions.end())
        << testing::PrintToString(descriptions);
    EXPECT_EQ(CountRows(associations_), 0);
    IAttributeRulesPtr(devices_)->DeleteAttributeRule(u"OnInsert");
  }
}

/// A block of the association table, as a script's dictionary would come.
IPropertySetPtr Block(std::initializer_list<NamedValue> arrays) { return MakePropertySet(arrays); }

// Gives the entries the shape of a script's array: a variant array whose elements are the property
// sets, held as objects.
Variant Entries(std::initializer_list<IPropertySetPtr> entries) {
  std::vector<Variant> values;
  for (const IPropertySetPtr& entry : entries) values.emplace_back(IUnknownPtr(entry).Get());
  return Variant::Array(values);
}

TEST_F(ScriptAssociations, OfABlockAreUpdatedAsADeleteAndACreate) {
  const int64_t device = InsertRow(devices_, {});
  const int64_t junction = InsertRow(junctions_, {});
  // The block calls require it for ends that are named by tag. It stays empty here because both
  // ends are given by real global IDs.
  TaggedDMLRecords tags;
  const Variant add =
      Entries({MakePropertySet({{u"associationType", Variant(u"midspan")},
                                {u"fromClass", Variant(u"Devices")},
                                {u"fromGlobalID", Variant(GlobalIdOf(devices_, device))},
                                {u"toClass", Variant(u"Junctions")},
                                {u"toGlobalID", Variant(GlobalIdOf(junctions_, junction))},
                                {u"isContentVisible", Variant(u"TRUE")},
                                {u"percentAlong", Variant(int32_t{1})}})});
  ASSERT_OK(ProcessDMLAssociationContent(workspace_, network_, Block({{u"adds", add}}), tags));
  // In the order of `kRowFields`: type 5 is midspan, 3 and 6 are the source IDs of Devices and
  // Junctions, and both terminals fall back to 1. The text "TRUE" is stored as the flag 1.
  EXPECT_EQ(
      ReadRows(associations_, FromUtf8(kRowFields)),
      (ValueRows{{Variant(int32_t{5}), Variant(int32_t{3}), Variant(int32_t{6}),
                  Variant(int32_t{1}), Variant(int32_t{1}), Variant(int16_t{1}), Variant(1.0)}}))
      << "a whole number counts as the fraction it is";

  // The object ID is given as the floating-point number 1.0 and must still find row 1. Only the
  // fraction is to change.
  const Variant update =
      Entries({MakePropertySet({{u"objectID", Variant(1.0)}, {u"percentAlong", Variant(0.25)}})});
  ASSERT_OK(
      ProcessDMLAssociationContent(workspace_, network_, Block({{u"updates", update}}), tags));
  // The object ID is now 2: row 1 was deleted and a new row took its place. Type and visibility
  // were not in the entry, so they were carried over from the old row.
  EXPECT_EQ(
      ReadRows(associations_, u"OBJECTID, ASSOCIATIONTYPE, ISCONTENTVISIBLE, PERCENTALONG"),
      (ValueRows{{Variant(int32_t{2}), Variant(int32_t{5}), Variant(int16_t{1}), Variant(0.25)}}));

  // Nothing to change: nothing happens.
  const Variant idle = Entries({MakePropertySet({{u"objectID", Variant(2.0)}})});
  ASSERT_OK(ProcessDMLAssociationContent(workspace_, network_, Block({{u"updates", idle}}), tags));
  EXPECT_EQ(CountRows(associations_, u"OBJECTID = 2"), 1);
}

TEST_F(ScriptAssociations, OfABlockAreDeletedByEitherListAndRefusedForBadEntries) {
  const int64_t device = InsertRow(devices_, {});
  const int64_t junction = InsertRow(junctions_, {});
  TaggedDMLRecords tags;
  // Builds an otherwise valid entry around `type`, which may be a number or a word in any case.
  const auto addOf = [&](Variant type) {
    return MakePropertySet({{u"associationType", type},
                            {u"fromClass", Variant(u"Devices")},
                            {u"fromGlobalID", Variant(GlobalIdOf(devices_, device))},
                            {u"toClass", Variant(u"Junctions")},
                            {u"toGlobalID", Variant(GlobalIdOf(junctions_, junction))}});
  };
  // The same two rows may be joined by several kinds at once: row 1 is connectivity from the
  // number 1.0, row 2 containment and row 3 attachment.
  ASSERT_OK(ProcessDMLAssociationContent(
      workspace_, network_,
      Block({{u"adds", Entries({addOf(Variant(1.0)), addOf(Variant(u"Containment")),
                                addOf(Variant(u"attachment"))})}}),
      tags));
  EXPECT_EQ(CountRows(associations_), 3);
  // Row 3 is to be deleted by its global ID, while row 1 goes by object ID.
  const ValueRows ids = ReadRows(associations_, u"GLOBALID", u"OBJECTID = 3");
  // Each list holds one usable value and one of the wrong type. The text in the object IDs and the
  // number in the global IDs are passed over without an error, so rows 1 and 3 go and row 2 stays.
  const Variant objectIds = Variant::Array(std::vector<Variant>{Variant(1.0), Variant(u"x")});
  const Variant globalIds = Variant::Array(std::vector<Variant>{ids[0][0], Variant(7.0)});
  ASSERT_OK(ProcessDMLAssociationContent(
      workspace_, network_,
      Block({{u"deletes",
              Entries({MakePropertySet({{u"objectIDs", objectIds}, {u"globalIDs", globalIds}})})}}),
      tags));
  EXPECT_EQ(ReadRows(associations_, u"OBJECTID"), (ValueRows{{Variant(int32_t{2})}}));

  // The cases also show the order of the checks: the type first, then the from end, then the to
  // end. 'Nowhere' is reported as an unknown source although that entry also lacks its global ID
  // and its whole to end. 'Connected' is a word for row entries and is refused in a block of the
  // association table.
  const struct {
    IPropertySetPtr entry;
    HRESULT code;
    const char* described;
  } cases[] = {
      {addOf(Variant(u"Connected")), kErrorRuleKeywordValueInvalid,
       "Value assigned to the keyword 'associationType' must be a value in: [connectivity, "
       "containment, attachment, junctionEdgeFrom, midspan, junctionEdgeTo]"},
      {MakePropertySet({{u"fromClass", Variant(u"Devices")}}), kErrorRuleKeywordMissing,
       "Missing keyword 'associationType' in the 'adds' array or dictionary."},
      {MakePropertySet({{u"associationType", Variant(u"Midspan")},
                        {u"fromClass", Variant(u"Devices")},
                        {u"fromGlobalID", Variant(GlobalIdOf(devices_, device))}}),
       kErrorRuleKeywordMissing, "Missing keyword 'toClass' in the 'adds' array or dictionary."},
      {MakePropertySet(
           {{u"associationType", Variant(u"Midspan")}, {u"fromClass", Variant(u"Nowhere")}}),
       kErrorNetworkSourceNotFound, "Nowhere"},
  };
  for (const auto& [entry, code, described] : cases) {
    TakeErrorDescriptions();
    // A valid entry stands before the bad one in the same array. Only the containment from above
    // may remain, so the entries have to be checked before the first of them is written.
    EXPECT_EQ(
        ProcessDMLAssociationContent(
            workspace_, network_, Block({{u"adds", Entries({addOf(Variant(2.0)), entry})}}), tags),
        code);
    const std::vector<std::string> descriptions = TakeErrorDescriptions();
    EXPECT_NE(std::find(descriptions.begin(), descriptions.end(), described), descriptions.end())
        << testing::PrintToString(descriptions);
    EXPECT_EQ(CountRows(associations_), 1) << "nothing is created when an entry fails";
  }
  // A null network is refused even when the block is empty.
  EXPECT_EQ(ProcessDMLAssociationContent(workspace_, nullptr, Block({}), tags), E_INVALIDARG);
}

TEST_F(ScriptAssociations, OfABlockAreLeftAloneByADryRun) {
  const int64_t device = InsertRow(devices_, {});
  const int64_t junction = InsertRow(junctions_, {});
  const Variant add =
      Entries({MakePropertySet({{u"associationType", Variant(u"connectivity")},
                                {u"fromClass", Variant(u"Devices")},
                                {u"fromGlobalID", Variant(GlobalIdOf(devices_, device))},
                                {u"toClass", Variant(u"Junctions")},
                                {u"toGlobalID", Variant(GlobalIdOf(junctions_, junction))}})});
  // A delete entry may also name a single row with 'objectID' instead of a list with 'objectIDs'.
  const Variant deletes = Entries({MakePropertySet({{u"objectID", Variant(1.0)}})});
  // Wraps one array in a block for the association table. It reads only the first element of
  // `arrays`, so each call must pass exactly one.
  const auto edits = [&](std::initializer_list<NamedValue> arrays) {
    std::vector<Variant> blocks = {Variant(
        IUnknownPtr(Block({{u"className", Variant(u"^UN_Association")}, *arrays.begin()}).Get()))};
    return Variant::Array(blocks);
  };
  IRowPtr trigger;
  ASSERT_OK(devices_->GetRow(device, &trigger));

  // The last argument decides whether edits are written. With false the block is still processed
  // and must succeed, but the table stays as it was.
  ASSERT_OK(ProcessDML(workspace_.Get(), trigger, edits({{u"adds", add}}), false));
  EXPECT_EQ(CountRows(associations_), 0) << "a dry run creates nothing";
  // The same edit with true creates row 1, which proves that the dry run was given a valid entry
  // and provides the row that the next step must not delete.
  ASSERT_OK(ProcessDML(workspace_.Get(), trigger, edits({{u"adds", add}}), true));
  ASSERT_EQ(CountRows(associations_), 1);
  ASSERT_OK(ProcessDML(workspace_.Get(), trigger, edits({{u"deletes", deletes}}), false));
  EXPECT_EQ(CountRows(associations_), 1) << "a dry run deletes nothing";
}

/// Scripts that ask for the features associated with one, on a stored network.
class AssociatedFeatures : public ScriptAssociations {
 protected:
  // The base constructor has already made the network and its tables. Rows are added first and
  // associated afterwards, because Associate looks up the global IDs of both ends by name. The
  // associations are written straight into the table, so these tests do not depend on script
  // edits.
  AssociatedFeatures() {
    // D1 is a breaker, whose terminals are 1 "High" and 2 "Low".
    Add(u"D1", devices_,
        {{u"ASSETGROUP", Variant(int32_t{20})}, {u"ASSETTYPE", Variant(int32_t{2})}});
    Add(u"D2", devices_, {});
    for (const char16_t* name : {u"J1", u"J2", u"J3"}) Add(name, junctions_, {});
    Add(u"C1", cables_, {});
    // D1 is the from end here, through terminal 1, and the to end in the next association, through
    // terminal 2. A search has to look at both directions to find both neighbours.
    Associate(qeltUNATJunctionJunctionConnectivity, u"D1", u"J1", {.fromTerminal = 1});
    Associate(qeltUNATJunctionJunctionConnectivity, u"J2", u"D1", {.toTerminal = 2});
    Associate(qeltUNATContainment, u"D1", u"J3", {.visible = 1});
    // D1 is thus both a container, of J3, and the content of another device.
    Associate(qeltUNATContainment, u"D2", u"D1", {});
    Associate(qeltUNATAttachment, u"D2", u"J1", {});
    // The three associations with the cable have the junction as their from end, so the from or to
    // side of the edge is told by the type and not by the direction of the row.
    Associate(qeltUNATJunctionEdgeFromConnectivity, u"J1", u"C1", {});
    Associate(qeltUNATJunctionEdgeToConnectivity, u"J2", u"C1", {});
    Associate(qeltUNATJunctionEdgeMidspanConnectivity, u"J3", u"C1", {.percentAlong = 0.25});
  }

  // An association names only what differs from these defaults; terminal 1 is the same number that
  // the network stores when no terminal is given.
  struct Details {
    int32_t fromTerminal = 1;
    int32_t toTerminal = 1;
    int16_t visible = 0;
    double percentAlong = 0;
  };

  // The global ID is parsed and written again so that it has one fixed text form, the one that Run
  // looks for in script results. Names must be unique, since a second row under the same name
  // would replace the first in `features_`.
  void Add(const String& name, const ITablePtr& table, const std::vector<NamedValue>& values) {
    const int64_t id = InsertRow(table, values);
    IRowPtr row;
    ASSERT_OK(table->GetRow(id, &row));
    features_[name] = row;
    names_.emplace_back(GuidToText(ParseGuid(GlobalIdOf(table, id)).value_or(GUID{})), name);
  }

  void Associate(qeltUtilityNetworkAssociationType type, const String& from, const String& to,
                 const Details& details) {
    const auto endOf = [&](const String& name) {
      const String id = TextOf(ValueNamed(features_.at(name), u"GLOBALID"));
      // The first letter of the name gives the source ID: "D1" is 3 (Devices), "J1" is 6
      // (Junctions) and the rest, such as "C1", is 9 (Cables).
      const int32_t source = name[0] == u'D' ? 3 : name[0] == u'J' ? 6 : 9;
      return std::pair{id, source};
    };
    const auto [fromId, fromSource] = endOf(from);
    const auto [toId, toSource] = endOf(to);
    InsertRow(associations_, {{u"ASSOCIATIONTYPE", Variant(static_cast<int32_t>(type))},
                              {u"FROMGLOBALID", Variant(fromId)},
                              {u"TOGLOBALID", Variant(toId)},
                              {u"FROMNETWORKSOURCEID", Variant(fromSource)},
                              {u"TONETWORKSOURCEID", Variant(toSource)},
                              {u"FROMTERMINALID", Variant(details.fromTerminal)},
                              {u"TOTERMINALID", Variant(details.toTerminal)},
                              {u"ISCONTENTVISIBLE", Variant(details.visible)},
                              {u"PERCENTALONG", Variant(details.percentAlong)},
                              {u"STATUS", Variant(int32_t{0})}});
  }

  /// Runs the script with `feature` as "$feature": its result as text, with the features' global
  /// IDs replaced by their names, or else its error message.
  std::string Run(IRow* feature, TextView script) {
    ITamzoScriptEnginePtr engine;
    const auto factory = MivCore::FindService<ITamzoEngineFactory>(kTamzoEngineFactoryService);
    if (!factory || FAILED(factory->CreateEngine(0, &engine))) return "no engine";
    IUnknownPtr value;
    EXPECT_OK(engine->CreateValue(feature, &value));
    EXPECT_OK(engine->LoadScript(script));
    EXPECT_OK(engine->SetVariable(u"$feature", value));
    Variant result;
    // A failing script gives the engine's message instead of a result, which the refusal test
    // searches for its expected words.
    if (FAILED(engine->Execute(10, &result))) {
      BString message;
      engine->GetLastErrorMessage(&message);
      return ToUtf8(message.View());
    }
    String text(TextOf(result));
    for (const auto& [id, name] : names_) {
      // Looks for the ID again after each replacement, as it may occur more than once. The loop
      // ends because the short names cannot contain a global ID.
      for (size_t at = text.find(id); at != String::npos; at = text.find(id)) {
        text.replace(at, id.size(), name);
      }
    }
    return ToUtf8(text);
  }

  /// The records of the set as className/globalId/terminalId/isContentVisible/side/percentAlong.
  static String Records(TextView call) {
    return String(u"return Features(") + call +
           u").map(function (f) { return [f.className, f.globalId, f.terminalId,"
           u" f.isContentVisible, f.side, f.percentAlong].join('/') }).join(' ')";
  }

  std::map<String, IRowPtr> features_;
  std::vector<std::pair<String, String>> names_;  // global ID, name
};

TEST_F(AssociatedFeatures, AreTheOtherEndsOfTheAssociationsOfTheKind) {
  // The terminal in a record is that of the other end: D1 reaches J2 through its own terminal 2,
  // yet the record shows J2's 1. Kinds without terminals show -1. 'Low' narrows 'connected' to the
  // association at terminal 2, whereas with 'content' the terminal name changes nothing. A feature
  // with no association of the kind gives an empty set and no error.
  const struct {
    const char16_t* feature;
    const char16_t* call;
    const char* records;
  } cases[] = {
      {u"D1", u"FeatureSetByAssociation($feature, 'connected')",
       "Junctions/J1/1/0//0 Junctions/J2/1/0//0"},
      {u"J1", u"FeatureSetByAssociation($feature, 'connected')", "Devices/D1/1/0//0"},
      {u"D1", u"FeatureSetByAssociation($feature, 'connected', 'Low')", "Junctions/J2/1/0//0"},
      {u"D1", u"FeatureSetByAssociation($feature, 'connected', 'High')", "Junctions/J1/1/0//0"},
      {u"D1", u"FeatureSetByAssociation($feature, 'Content')", "Junctions/J3/-1/1//0"},
      {u"D1", u"FeatureSetByAssociation($feature, 'content', 'Low')", "Junctions/J3/-1/1//0"},
      {u"D1", u"FeatureSetByAssociation($feature, 'container')", "Devices/D2/-1/0//0"},
      {u"D2", u"FeatureSetByAssociation($feature, 'attached')", "Junctions/J1/-1/0//0"},
      {u"J1", u"FeatureSetByAssociation($feature, 'STRUCTURE')", "Devices/D2/-1/0//0"},
      {u"C1", u"FeatureSetByAssociation($feature, 'junctionedge')",
       "Junctions/J1/-1/0/from/0 Junctions/J2/-1/0/to/0"},
      {u"J2", u"FeatureSetByAssociation($feature, 'junctionEdge')", "Cables/C1/-1/0/to/0"},
      {u"C1", u"FeatureSetByAssociation($feature, 'midspan')", "Junctions/J3/-1/0//0.25"},
      {u"D2", u"FeatureSetByAssociation($feature, 'junctionedge')", ""},
      {u"C1", u"Filter(FeatureSetByAssociation($feature, 'junctionedge'), \"side = 'to'\")",
       "Junctions/J2/-1/0/to/0"},
  };
  for (const auto& [feature, call, records] : cases) {
    EXPECT_EQ(Run(features_.at(feature), Records(call)), records)
        << ToUtf8(feature) << ": " << ToUtf8(call);
  }
  // The count is joined to an empty text so that the script returns a string. D2 contains only D1,
  // hence 1.
  EXPECT_EQ(
      Run(features_.at(u"D2"), u"return '' + Count(FeatureSetByAssociation($feature, 'content'))"),
      "1");
}

TEST_F(AssociatedFeatures, AreFoundByTheRulesOfASource) {
  // The script runs inside a rule, where the functions must work as they do in a bare engine. For
  // D1 the container is D2, which gives "Devices", and the only visible content is J3, which gives
  // 1.
  AddRule(devices_,
          u"return Features(FeatureSetByAssociation($feature, 'container'))"
          u".map(function (f) { return f.className }).join() + Count(Filter("
          u"FeatureSetByAssociation($feature, 'content'), 'isContentVisible = 1'))",
          false, true);
  const IRowPtr breaker = features_.at(u"D1");
  ASSERT_OK(PutValueNamed(breaker, u"Note", Variant(u"touched")));
  ASSERT_OK(breaker->Store());
  // The rule's result replaces the "touched" that set it off.
  EXPECT_EQ(ReadRows(devices_, u"Note", u"OBJECTID = 1"), (ValueRows{{Variant(u"Devices1")}}));
}

TEST_F(AssociatedFeatures, AreRefusedForBadArgumentsAndFeaturesOutsideANetwork) {
  // Has global IDs but no membership in the network, whereas OtherDevices is a member without
  // global IDs. The two must be told apart by their messages.
  const ITablePtr loose = workspace_.CreateTable(
      u"Loose", {MakeOIDField(u"OBJECTID"), MakeField(u"GLOBALID", qeltFieldTypeGlobalID)},
      kObjectClass);
  IRowPtr outside, withoutIds;
  ASSERT_OK(loose->GetRow(InsertRow(loose, {}), &outside));
  ASSERT_OK(others_->GetRow(InsertRow(others_, {}), &withoutIds));
  const IRowPtr breaker = features_.at(u"D1");
  // The raw row pointers stay valid because the three smart pointers above live until the test
  // ends.
  const struct {
    IRow* feature;
    const char16_t* script;
    const char* message;
  } cases[] = {
      {breaker, u"return FeatureSetByAssociation($feature, 'containers')",
       "needs a kind of association"},
      {breaker, u"return FeatureSetByAssociation($feature)", "needs a kind of association"},
      {breaker, u"return FeatureSetByAssociation($feature, 2)", "needs a kind of association"},
      {breaker, u"return FeatureSetByAssociation($feature, 'connected', 1)",
       "needs a terminal name"},
      {breaker, u"return FeatureSetByAssociation($feature, 'connected', 'Middle')",
       "has no terminal 'Middle'"},
      {breaker, u"return FeatureSetByAssociation('D1', 'connected')", "needs a feature"},
      {outside, u"return FeatureSetByAssociation($feature, 'connected')",
       "The class Loose does not take part in a utility network."},
      {withoutIds, u"return FeatureSetByAssociation($feature, 'content')",
       "The class OtherDevices has no global ID field."},
  };
  for (const auto& [feature, script, message] : cases) {
    const std::string error = Run(feature, script);
    // Only a part of the message is compared, so the engine may put other text around it. A script
    // that succeeds would return a result without these words and fail the check.
    EXPECT_NE(error.find(message), std::string::npos) << ToUtf8(script) << ": " << error;
  }
}

TEST(ScriptValues, ReadFlagsAndNumbersOfAnyKind) {
  EXPECT_TRUE(ScriptFlagOf(Variant(1.0)));
  // 65536 has only zeros in its low 16 bits, so cutting the number down to a 16-bit flag would
  // wrongly give false.
  EXPECT_TRUE(ScriptFlagOf(Variant(int32_t{65536})));
  // Of the texts tried, "True" counts as set and "yes" does not; an empty variant counts as not
  // set.
  EXPECT_TRUE(ScriptFlagOf(Variant(u"True")));
  EXPECT_TRUE(ScriptFlagOf(Variant(true)));
  EXPECT_FALSE(ScriptFlagOf(Variant(0.0)));
  EXPECT_FALSE(ScriptFlagOf(Variant(u"yes")));
  EXPECT_FALSE(ScriptFlagOf(Variant()));
  EXPECT_EQ(ScriptNumberOf(Variant(int32_t{1})), 1.0);
  EXPECT_EQ(ScriptNumberOf(Variant(0.5)), 0.5);
  // Text is not parsed as a number: "0.5" gives 0, while the number 0.5 is kept.
  EXPECT_EQ(ScriptNumberOf(Variant(u"0.5")), 0.0);
}

}  // namespace
}  // namespace morvath
