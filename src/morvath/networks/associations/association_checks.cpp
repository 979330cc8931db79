/*
 * Decides whether an association between two network features may be made, finds and summarises
 * the ones already stored, and handles those that hang on a feature to be deleted. Duplicate
 * checks run prepared statements through one helper that binds, executes, fetches a row and
 * resets. Validity checks turn each source into a usage type and look the pair up in a rule
 * matrix. The deletion functions compare the feature's asset type with a list built from the
 * network's data element. Result codes carry meaning beyond success: S_FALSE and S_OK differ from
 * function to function, so a caller must know which one it is reading.
 */
#include "morvath/networks/associations/association_checks.h"

#include <algorithm>
#include <map>
#include <span>
#include <tuple>

#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/queries/bind_cursor.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/networks/associations/association_fields.h"
#include "morvath/networks/rules/permission_tables.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::UtilityNetworkAssociationsUtil {

using namespace AssociationFields;
using UtilityNetworkUtil::RuleMatrixAllows;
using UtilityNetworkUtil::UsageTypeToRuleMatrixIndex;

namespace {

/// -1 for a source that tells none.
int32_t UsageOf(INetworkSource* source) {
  // The fallback also serves a source that does not answer IUtilityNetworkSource. Callers test the
  // result for being negative before they use it as a usage type.
  return ValueOf(IUtilityNetworkSourcePtr(source), &IUtilityNetworkSource::get_UsageType,
                 qeltUNFCUTUnknown);
}

// The order of the two usages counts, since they serve as separate indexes into the matrix. A
// caller for whom direction does not matter has to ask twice, with the arguments swapped.
bool Allows(qeltUtilityNetworkRuleType table, int32_t first, int32_t second) {
  return RuleMatrixAllows(
      table,
      UsageTypeToRuleMatrixIndex(static_cast<qeltUtilityNetworkFeatureClassUsageType>(first)),
      UsageTypeToRuleMatrixIndex(static_cast<qeltUtilityNetworkFeatureClassUsageType>(second)));
}

// A value that is not text, such as a database null, gives the all-zero GUID, which the functions
// below treat as no id at all.
GUID GuidOf(const VARIANT& value) {
  GUID id{};
  if (value.vt == VT_BSTR) QELT_CLSIDFromString(BstrView(value.bstrVal), &id);
  return id;
}

/// The (asset type, asset group, source) of the asset types that take part in associations and
/// whose deletion does what is asked, in the data element's order.
std::vector<std::tuple<int32_t, int32_t, int32_t>> AssetTypesDeleting(
    IDEBaseNetwork* network, qeltAssociationDeleteType deleteType) {
  std::vector<std::tuple<int32_t, int32_t, int32_t>> found;
  ForEachElement<INetworkSource>(
      ObjectOf(network, &IDEBaseNetwork::get_Sources), [&](INetworkSource* source) {
        const int32_t sourceType = ValueOf(source, &INetworkSource::get_SourceType);
        // Sources of these three types are passed over whole, so none of their asset types can be
        // listed. S_OK lets the walk go on to the next source; a failure code would not mean the
        // same.
        if (sourceType == 1 || sourceType == 7 || sourceType == 8) return S_OK;
        const int32_t sourceId = ValueOf(source, &INetworkSource::get_ID, -1);
        return ForEachElement<IAssetGroup>(
            ObjectOf(IUtilityNetworkSourcePtr(source), &IUtilityNetworkSource::get_AssetGroups),
            [&](IAssetGroup* group) {
              const int32_t groupCode = ValueOf(group, &IAssetGroup::get_Code, -1);
              return ForEachElement<IAssetType>(
                  ObjectOf(group, &IAssetGroup::get_AssetTypes), [&](IAssetType* type) {
                    // An asset type without a role is left out even when its delete type matches,
                    // because it cannot take part in an association.
                    if (ValueOf(type, &IAssetType::get_AssociationRoleType, qeltARTNone) ==
                        qeltARTNone) {
                      return S_OK;
                    }
                    // A delete type that cannot be read counts as restricted. Such an asset type
                    // is therefore listed when restricted ones are asked for and is missing when
                    // cascading ones are, so it does not cause children to be deleted.
                    if (ValueOf(type, &IAssetType::get_AssociationDeleteType, qeltADTRestricted) ==
                        deleteType) {
                      // The order is type, group, source, and IsListed builds its tuple the same
                      // way. All three are int32_t, so a swap on one side would still compile and
                      // would quietly compare the wrong codes.
                      found.emplace_back(ValueOf(type, &IAssetType::get_Code, -1), groupCode,
                                         sourceId);
                    }
                    return S_OK;
                  });
            });
      });
  return found;
}

// All three parts must agree: a feature with type 5 in group 2 of source 9 does not match an entry
// for type 5 in group 3 of source 9.
bool IsListed(const std::vector<std::tuple<int32_t, int32_t, int32_t>>& assetTypes,
              const SourceFeature& feature) {
  return std::ranges::find(assetTypes,
                           std::tuple{feature.GetAssetTypeID(), feature.GetAssetGroupID(),
                                      feature.GetNetworkSourceID()}) != assetTypes.end();
}

/// Binds the values in order, each by its position or its name, runs the statement and tells
/// whether it found a row, whose third column it gives; the statement is reset afterwards.
struct Parameter {
  // Used when parameters are bound by name, with the leading colon as part of it. In positional
  // mode the name is ignored and the place in the list decides.
  const char16_t* name;
  Variant value;
};

// A row that is not there is no failure: the result is S_OK with `found` false. `third` is written
// just when a row was found, so a caller has to give it a starting value.
HRESULT RunOnce(IBindCursorImpl* statement, bool positional, std::span<const Parameter> values,
                bool& found, GUID* third = nullptr) {
  if (!statement) return E_INVALIDARG;
  found = false;
  for (size_t i = 0; i < values.size(); ++i) {
    // Positions count from 1 and are passed as text, so the element at index 1 is bound as "2" in
    // positional mode. The named String keeps that text alive for the view handed to Bind.
    const String position = Format(u"%d", static_cast<int32_t>(i + 1));
    RETURN_IF_FAILED(statement->Bind(positional ? TextView(position) : TextView(values[i].name),
                                     values[i].value));
  }
  RETURN_IF_FAILED(statement->Execute());
  ICursorPtr cursor;
  RETURN_IF_FAILED(statement->get_Cursor(&cursor));
  IRowPtr row;
  // The fetch result is held back until the statement has been reset, so a failed fetch does not
  // leave the shared statement in use. Of two failures the fetch is reported, as it came first.
  const HRESULT fetched = cursor ? cursor->NextRow(&row) : E_UNEXPECTED;
  const HRESULT reset = statement->Reset();
  RETURN_IF_FAILED(fetched);
  RETURN_IF_FAILED(reset);
  // The end of the rows is S_FALSE, which passes the failure checks above, so the code has to be
  // compared with S_OK here.
  found = fetched == S_OK && row;
  if (found && third) {
    // Columns count from 0, so 2 is the third.
    Variant value;
    RETURN_IF_FAILED(row->get_Value(2, &value));
    *third = GuidOf(value);
  }
  return S_OK;
}

Variant GuidText(const GUID& id) { return Variant(GuidToText(id)); }

}  // namespace

// Answers S_FALSE when nothing stands in the way and an error code at the first clash, so a caller
// must test for failure and not for S_OK. It looks first for an association between the same two
// features, then, for the junction-edge types, for another one at the same place on the edge. The
// two percentages matter for midspan connectivity alone.
HRESULT VerifyDuplicateAssociationsDoNotExist(bool positional,
                                              qeltUtilityNetworkAssociationType type,
                                              const AssociationStatements& statements,
                                              const GUID& from, int32_t fromTerminal, bool fromFlag,
                                              const GUID& to, int32_t toTerminal, bool toFlag,
                                              double lowestPercent, double highestPercent) {
  if (from == GUID{} || to == GUID{}) return E_INVALIDARG;
  const Parameter fromId{u":fromGlobalID", GuidText(from)};
  const Parameter toId{u":toGlobalID", GuidText(to)};
  const Parameter typeId{u":associationTypeID", Variant(static_cast<int32_t>(type))};
  const Parameter fromTerminalId{u":fromTerminalID", Variant(fromTerminal)};
  const Parameter toTerminalId{u":toTerminalID", Variant(toTerminal)};
  // Either flag switches junction connectivity to the other statement, with the same five values,
  // and also changes which error code reports the clash.
  const bool plainJunctions = !fromFlag && !toFlag;
  IBindCursorImpl* statement = nullptr;
  // In positional mode the place in this list is the parameter number, so the order must be that
  // of the placeholders in the statement. For a junction and an edge, for instance,
  // `fromTerminalId` is number 4 and the terminal of the edge is not bound.
  std::vector<Parameter> values;
  switch (type) {
    case qeltUNATJunctionJunctionConnectivity:
      statement = plainJunctions ? statements.junctionJunction : statements.junctionJunctionWithEnd;
      values = {fromId, toId, typeId, fromTerminalId, toTerminalId};
      break;
    // The three types share one statement and are told apart by the bound type value.
    case qeltUNATJunctionEdgeFromConnectivity:
    case qeltUNATJunctionEdgeMidspanConnectivity:
    case qeltUNATJunctionEdgeToConnectivity:
      statement = statements.junctionEdge;
      values = {fromId, toId, typeId, fromTerminalId};
      break;
    case qeltUNATContainment:
      statement = statements.containment;
      values = {fromId, toId, typeId};
      break;
    case qeltUNATAttachment:
      statement = statements.attachment;
      values = {fromId, toId, typeId};
      break;
    default:
      return E_INVALIDARG;  // no statement checks a type of no kind
  }
  bool found = false;
  GUID third{};
  RETURN_IF_FAILED(RunOnce(statement, positional, values, found, &third));
  if (found) {
    // The third column is compared with the `from` id. When it holds another one, the row found is
    // not an association that starts at this feature, and the caller learns so through a separate
    // code.
    if (third != from) return kErrorAssociationExistsWithOther;
    return type == qeltUNATJunctionJunctionConnectivity && plainJunctions
               ? kErrorJunctionConnectivityExists
               : kErrorAssociationAlreadyExists;
  }
  // The pair is new, but the end of the edge may be taken by another junction. If junction A is
  // already at the from end of edge E, adding B there gets past the first statement, which looks
  // for B, and is stopped here, where just the type and E are bound.
  if (type == qeltUNATJunctionEdgeFromConnectivity || type == qeltUNATJunctionEdgeToConnectivity) {
    RETURN_IF_FAILED(VerifyCoincidentJunctionEdgeFromToAssociationsDoNotExist(
        positional, statements.junctionEdgeFromTo, type, to));
  }
  // A point along the edge is matched by a range, not by one value, and the caller chooses how
  // wide that range is.
  if (type == qeltUNATJunctionEdgeMidspanConnectivity) {
    RETURN_IF_FAILED(VerifyCoincidentJunctionEdgeMidspanAssociationsDoNotExist(
        positional, statements.midspan, to, lowestPercent, highestPercent));
  }
  return S_FALSE;
}

// Tells whether one end of an edge is already connected, whichever junction holds it. The edge is
// the to side of the association, and `type` says which end is meant. A free end gives S_OK, not
// the S_FALSE of the function above.
HRESULT VerifyCoincidentJunctionEdgeFromToAssociationsDoNotExist(
    bool positional, IBindCursorImpl* statement, qeltUtilityNetworkAssociationType type,
    const GUID& edge) {
  if (edge == GUID{}) return E_INVALIDARG;
  const Parameter values[] = {{u":associationTypeID", Variant(static_cast<int32_t>(type))},
                              {u":toGlobalID", GuidText(edge)}};
  bool found = false;
  RETURN_IF_FAILED(RunOnce(statement, positional, values, found));
  return found ? kErrorEdgeEndAssociationExists : S_OK;
}

// Neither the junction nor the type is bound, so a clash is reported whichever junction sits
// within the range. Nothing found gives S_OK.
HRESULT VerifyCoincidentJunctionEdgeMidspanAssociationsDoNotExist(bool positional,
                                                                  IBindCursorImpl* statement,
                                                                  const GUID& edge, double lowest,
                                                                  double highest) {
  if (edge == GUID{}) return E_INVALIDARG;
  const Parameter values[] = {{u":toGlobalID", GuidText(edge)},
                              {u":percentAlongMin", Variant(lowest)},
                              {u":percentAlongMax", Variant(highest)}};
  bool found = false;
  RETURN_IF_FAILED(RunOnce(statement, positional, values, found));
  return found ? kErrorMidspanAssociationExists : S_OK;
}

// Asks the rule matrix whether the two kinds of source may be joined in this way. For containment,
// attachment and junction-edge connectivity the direction counts: a pair allowed from one side may
// be refused when swapped. A source of unknown usage or a subnet line on either side is refused
// before the matrix is consulted.
bool IsValidAssociation(qeltUtilityNetworkAssociationType type, INetworkSource* from,
                        INetworkSource* to) {
  const int32_t f = UsageOf(from);
  const int32_t t = UsageOf(to);
  if (f < 0 || t < 0 || f == qeltUNFCUTSubnetLine || t == qeltUNFCUTSubnetLine) return false;
  switch (type) {
    case qeltUNATContainment:
      return Allows(qeltUNRTContainment, f, t);
    case qeltUNATAttachment:
      return Allows(qeltUNRTAttachment, f, t);
    case qeltUNATJunctionEdgeFromConnectivity:
    case qeltUNATJunctionEdgeMidspanConnectivity:
    case qeltUNATJunctionEdgeToConnectivity:
      return Allows(qeltUNRTJunctionEdgeConnectivity, f, t);
    case qeltUNATJunctionJunctionConnectivity:
      // Two junctions are equals, so an entry in either direction is enough, whichever of them the
      // caller named first.
      return Allows(qeltUNRTJunctionJunctionConnectivity, f, t) ||
             Allows(qeltUNRTJunctionJunctionConnectivity, t, f);
  }
  return false;
}

// Tells whether two sources can be connected at all, without a given type or direction: swapping
// the arguments gives the same answer. It accepts what the matrix allows between junctions, and
// two fixed kinds of pair between a line and a point feature.
bool IsValidConnectivity(INetworkSource* a, INetworkSource* b) {
  const int32_t x = UsageOf(a);
  const int32_t y = UsageOf(b);
  if (x < 0 || y < 0) return false;
  // Tries both orders. With a device as `x` and a line as `y`, the first half fails because `x` is
  // not the line, and the second succeeds because `y` is the line and the device is among the
  // others.
  const auto pair = [&](int32_t one, std::initializer_list<int32_t> others) {
    return (x == one && std::ranges::find(others, y) != others.end()) ||
           (y == one && std::ranges::find(others, x) != others.end());
  };
  // The test for subnet lines keeps them out of the matrix lookup. The fixed pairs below do not
  // name them, so a subnet line ends in false.
  if (x != qeltUNFCUTSubnetLine && y != qeltUNFCUTSubnetLine &&
      (Allows(qeltUNRTJunctionJunctionConnectivity, x, y) ||
       Allows(qeltUNRTJunctionJunctionConnectivity, y, x))) {
    return true;
  }
  return pair(qeltUNFCUTLine, {qeltUNFCUTDevice, qeltUNFCUTJunction}) ||
         pair(qeltUNFCUTStructureLine, {qeltUNFCUTStructureJunction});
}

// Judges one source on its own, by its usage, and so can rule a parent out but cannot approve a
// pair; IsValidAssociation does that with both sources. An unknown usage or a type without a case
// gives false.
bool CanBeParentAssociation(qeltUtilityNetworkAssociationType type, INetworkSource* source) {
  const int32_t usage = UsageOf(source);
  if (usage < 0) return false;
  switch (type) {
    case qeltUNATJunctionJunctionConnectivity:
      return usage != qeltUNFCUTAssembly && usage != qeltUNFCUTStructureBoundary;
    case qeltUNATContainment:
      return true;
    case qeltUNATAttachment:
      return usage == qeltUNFCUTStructureJunction;
    default:
      return false;
  }
}

// Sums up a feature's associations as a set of bits, which depend on the type and on the side the
// feature is on. A feature that contains two others and is itself attached to a third gets 1, 1
// again and 8, which makes 9. No associations give 0, while -1 stays in place when the function
// fails after the pointer check.
HRESULT CalculateAssociationStatus(ITable* table, const GUID& feature, int32_t* status) {
  if (!status) return E_POINTER;
  *status = -1;
  if (feature == GUID{}) return E_INVALIDARG;
  ICursorPtr cursor;
  RETURN_IF_FAILED(GetAssociationsTableCursor(table, feature, false, &cursor, true));
  int32_t typeIndex = -1;
  int32_t fromIndex = -1;
  RETURN_IF_FAILED(table->FindField(kAssociationType, &typeIndex));
  RETURN_IF_FAILED(table->FindField(kFromGlobalId, &fromIndex));
  int32_t bits = 0;
  for (;;) {
    IRowPtr row;
    const HRESULT fetched = cursor->NextRow(&row);
    // The end of the rows may come as S_FALSE or as success without a row. Both leave the loop
    // before the failure check, so they count as a normal end.
    if (fetched == S_FALSE || (SUCCEEDED(fetched) && !row)) break;
    RETURN_IF_FAILED(fetched);
    Variant type, from;
    RETURN_IF_FAILED(row->get_Value(typeIndex, &type));
    RETURN_IF_FAILED(row->get_Value(fromIndex, &from));
    // The ids are compared as GUIDs and not as text, so a difference in letter case does not
    // matter.
    const bool isFrom = GuidOf(from) == feature;
    switch (type.AsInt32(-1)) {
      case qeltUNATContainment:
        bits |= isFrom ? 1 : 4;
        break;
      case qeltUNATAttachment:
        bits |= isFrom ? 2 : 8;
        break;
      case qeltUNATJunctionJunctionConnectivity:
      case qeltUNATJunctionEdgeFromConnectivity:
      case qeltUNATJunctionEdgeMidspanConnectivity:
      case qeltUNATJunctionEdgeToConnectivity:
        // Connectivity sets the same bit on either side, as neither feature is the parent of the
        // other.
        bits |= 32;
        break;
      default:
        break;
    }
  }
  *status = bits;
  return S_OK;
}

// Counts the matching rows instead of reading them. A missing table, a zero id and a count that
// fails give false as well, so false alone does not prove that there are none.
bool GetAssociationsExist(ITable* table, const GUID& feature,
                          qeltUtilityNetworkAssociationType type, bool fromSideOnly) {
  if (!table || feature == GUID{}) return false;
  const String id = GuidToText(feature);
  const String typeClause = Format(u"%s = %d", kAssociationType, type);
  // The brackets around the OR are needed because AND binds more tightly: without them the type
  // would restrict just the to side, and an association of another type on the from side would
  // count.
  const String where = fromSideOnly ? Format(u"%s = '%s' AND %s", kFromGlobalId, id, typeClause)
                                    : Format(u"(%s = '%s' OR %s = '%s') AND %s", kFromGlobalId, id,
                                             kToGlobalId, id, typeClause);
  int64_t count = 0;
  return SUCCEEDED(table->RowCount(MakeQueryFilter(where), &count)) && count != 0;
}

// Finds the global id of the stored association that joins these two ends in this direction; the
// reverse is not tried. When several rows match, the first one fetched decides. The zero GUID
// stands for no match and for a failed step alike.
GUID GetAssociationRecordID(ITable* table, qeltUtilityNetworkAssociationType type,
                            const FeatureAssociation& from, const FeatureAssociation& to,
                            bool filter) {
  if (!table) return {};
  FeatureAssociation fromEnd = from;
  FeatureAssociation toEnd = to;
  // Drops the terminals that do not identify an association of this type. The from and to edge
  // types keep the junction's terminal, junction connectivity keeps both, and the remaining types
  // keep neither. A terminal left in by mistake would narrow the search and could miss the row.
  if (type == qeltUNATJunctionEdgeFromConnectivity || type == qeltUNATJunctionEdgeToConnectivity) {
    toEnd.terminalID = -1;
  } else if (type != qeltUNATJunctionJunctionConnectivity) {
    fromEnd.terminalID = -1;
    toEnd.terminalID = -1;
  }
  const auto end = [](const FeatureAssociation& each, bool fromSide) {
    const TextView id = fromSide ? kFromGlobalId : kToGlobalId;
    const TextView source = fromSide ? kFromSourceId : kToSourceId;
    const TextView terminal = fromSide ? kFromTerminalId : kToTerminalId;
    // A terminal of -1 means that it is not to be compared. So an end with source 4 and terminal
    // -1 is matched on its id and source 4, and with terminal 2 the clause also demands terminal
    // 2.
    if (each.terminalID == -1) {
      return Format(u"(%s = '%s' AND %s = %d)", id, GuidToText(each.globalID), source,
                    each.networkSourceID);
    }
    return Format(u"(%s = '%s' AND %s = %d AND %s = %d)", id, GuidToText(each.globalID), source,
                  each.networkSourceID, terminal, each.terminalID);
  };
  String where = Format(u"%s = %d AND %s AND %s", kAssociationType, type, end(fromEnd, true),
                        end(toEnd, false));
  if (filter) where += String(u" AND ") + c_associationStatusFilter;
  const String globalIdField = TextOf(IClassExPtr(table), &IClassEx::get_GlobalIDFieldName);
  ICursorPtr cursor;
  if (FAILED(table->Search(MakeQueryFilter(where, globalIdField), VARIANT_TRUE, &cursor)) ||
      !cursor) {
    return {};
  }
  IRowPtr row;
  if (cursor->NextRow(&row) != S_OK || !row) return {};
  int32_t index = -1;
  if (FAILED(table->FindField(globalIdField, &index))) return {};
  Variant value;
  if (FAILED(row->get_Value(index, &value))) return {};
  return GuidOf(value);
}

// Refuses the deletion of a feature that is still a parent, if its asset type restricts deletion.
// An empty list gives S_FALSE and a permitted deletion S_OK, so just a failure code stands in the
// way.
HRESULT CheckForRestrictDeleteAssociations(const std::vector<AssociationRecord>& records,
                                           IDEBaseNetwork* network, SourceFeature feature) {
  if (records.empty()) return S_FALSE;
  if (!IsListed(AssetTypesDeleting(network, qeltADTRestricted), feature)) return S_OK;
  if (feature.GetGUID() == GUID{}) return S_OK;
  for (const AssociationRecord& record : records) {
    const bool parentChild = record.associationType == qeltUNATContainment ||
                             record.associationType == qeltUNATAttachment;
    // The from side is the parent. A feature that is itself contained or attached may go, and
    // connectivity does not hold it back.
    if (parentChild && record.fromFeature.globalID == feature.GetGUID()) {
      return kErrorDeletionRestrictedByAssociation;
    }
  }
  return S_OK;
}

// Deletes the features on the to side of the given records when the asset type of the parent
// cascades. S_FALSE means that there was nothing to do: the asset type does not cascade, the list
// is empty or the feature has no id. S_OK means that the deletions went through.
HRESULT DeleteAssociatedChildFeatures(const std::vector<AssociationRecord>& records,
                                      IBaseNetwork* network, SourceFeature feature) {
  const IDatasetDefinitionElementPtr definition(network);
  if (!definition) return E_INVALIDARG;
  IDataElementPtr element;
  RETURN_IF_FAILED(definition->get_DataElement(&element));
  if (!IsListed(AssetTypesDeleting(IDEBaseNetworkPtr(element), qeltADTCascade), feature)) {
    return S_FALSE;
  }
  // The children are those of the feature itself, whatever the first record holds.
  const GUID parent = feature.GetGUID();
  if (records.empty() || parent == GUID{}) return S_FALSE;
  std::map<int32_t, std::vector<GUID>> children;
  for (const AssociationRecord& record : records) {
    // Records in which the feature is on the to side are passed over; otherwise deleting a child
    // could take its parent along.
    if (record.fromFeature.globalID != parent) continue;
    children[record.toFeature.networkSourceID].push_back(record.toFeature.globalID);
  }
  const INetworkSourceLookupPtr sources(network);
  // Children are grouped by source because each source has its own table. The map goes through the
  // source ids in ascending order, so when a later source fails, the children of earlier ones have
  // already been deleted, and undoing that is left to the caller.
  for (const auto& [sourceId, ids] : children) {
    ITablePtr table;
    if (!sources || FAILED(sources->GetSourceTable(sourceId, &table)) || !table) {
      return E_INVALIDARG;
    }
    const String field = TextOf(IClassExPtr(table), &IClassEx::get_GlobalIDFieldName);
    // The ids go out in batches to keep each IN clause within kMaxGuidsPerQuery. If that limit
    // were 1000, 2500 ids would make batches of 1000, 1000 and 500, with std::min stopping the
    // last at the end of the list.
    for (size_t first = 0; first < ids.size(); first += kMaxGuidsPerQuery) {
      const std::vector<GUID> batch(ids.begin() + first,
                                    ids.begin() + std::min(ids.size(), first + kMaxGuidsPerQuery));
      BString clause;
      RETURN_IF_FAILED(GetInClause(field, batch, &clause));
      RETURN_IF_FAILED(table->DeleteSearchedRows(MakeQueryFilter(clause)));
    }
  }
  return S_OK;
}

// Both flags must hold: an edit session that is open without an operation gives false. So does a
// workspace that does not answer IWorkspaceEdit2.
bool IsEditOperationInProgress(IWorkspace* workspace) {
  const IWorkspaceEdit2Ptr edit(workspace);
  return edit && FlagOf(edit, &IWorkspaceEdit::IsBeingEdited) &&
         FlagOf(edit, &IWorkspaceEdit2::get_IsInEditOperation);
}

}  // namespace morvath::UtilityNetworkAssociationsUtil
