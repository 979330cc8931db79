/*
 * Turns what a rule's script says about network associations into calls on the network. There are
 * two ways in: ProcessAssociationType handles a single word that relates the triggering row to an
 * entry's row, and ProcessDMLAssociationContent handles a block of adds, updates and deletes. Both
 * describe an association as two ends, each with a source, a global ID and a terminal, and append
 * it to an AssociationTupleList. A block is read completely before ApplyBlock deletes and then
 * creates; for a single word, the caller owns the list and decides when to call CreateIn.
 */
#include "morvath/rules/evaluation/script_associations.h"

#include <array>
#include <optional>
#include <vector>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/networks/associations/association_fields.h"
#include "morvath/networks/util/definition_lookups.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/safe_array.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/message.h"
#include "morvath/rules/evaluation/script_dictionaries.h"

namespace morvath::AttributeRuleUtil {
namespace {

constexpr Message kKeywordNotInList{3513,
                                    u"Value assigned to the keyword '%s' must be a value in: %s"};
constexpr TextView kAssociationWords =
    u"[connectivity, containment, attachment, junctionEdgeFrom, midspan, junctionEdgeTo]";
constexpr TextView kNoGlobalIdField = u"The class %s has no global ID field (%s).";

constexpr TextView kAssociationType = u"associationType";
constexpr TextView kAdds = u"adds";
constexpr TextView kZeroGuid = u"{00000000-0000-0000-0000-000000000000}";

// Gives the refusals in this code the same interface ID. The result is an HRESULT, so a caller can
// return it directly.
HRESULT Refuse(HRESULT code, TextView description = {}) {
  return FdaCoreUtil::ChainError(code, IAttributeRules::kId, description);
}

/// How an entry's word places the triggering row and the entry's row.
enum class Ends { kTriggerFirst, kRowFirst, kByEdge };

// Ties a script's word to an association type and to the order of its two ends. With "container"
// the entry's row is the container and becomes the from end; with "content" the trigger is the
// container and takes that place.
struct AssociationWord {
  TextView word;
  qeltUtilityNetworkAssociationType type;
  Ends ends;
};

constexpr AssociationWord kRowEntryWords[] = {
    {u"connected", qeltUNATJunctionJunctionConnectivity, Ends::kTriggerFirst},
    {u"container", qeltUNATContainment, Ends::kRowFirst},
    {u"content", qeltUNATContainment, Ends::kTriggerFirst},
    {u"structure", qeltUNATAttachment, Ends::kRowFirst},
    {u"attached", qeltUNATAttachment, Ends::kTriggerFirst},
    {u"junctionEdgeFrom", qeltUNATJunctionEdgeFromConnectivity, Ends::kByEdge},
    {u"midspan", qeltUNATJunctionEdgeMidspanConnectivity, Ends::kByEdge},
    {u"junctionEdgeTo", qeltUNATJunctionEdgeToConnectivity, Ends::kByEdge},
};

/// The words of an association add, types 1 to 6 in order.
constexpr TextView kBlockWords[] = {u"Connectivity",     u"Containment", u"Attachment",
                                    u"JunctionEdgeFrom", u"Midspan",     u"JunctionEdgeTo"};

// Any other usage type, the unknown one included, counts as not being an edge object.
bool IsEdgeObject(qeltUtilityNetworkFeatureClassUsageType usage) {
  return usage == qeltUNFCUTEdgeObject || usage == qeltUNFCUTStructureEdgeObject;
}

ITablePtr TableOf(IRow* row) {
  ITablePtr table;
  if (row) row->get_Table(&table);
  return table;
}

String DatasetNameOf(ITable* table) { return NameOf(IDatasetPtr(table)); }

/// The network source of a class, by its name; a failure is told with the class name.
HRESULT SourceOf(IUnknown* network, TextView className, INetworkSourcePtr& source) {
  const INetworkSourceLookupPtr lookup(network);
  if (!lookup) return Refuse(E_NOINTERFACE, className);
  const HRESULT found = lookup->GetSourceByName(className, &source);
  if (FAILED(found)) return Refuse(found, className);
  // The lookup can succeed without finding a source, so null is turned into an error of its own
  // here.
  return source ? S_OK : Refuse(kErrorNetworkSourceNotFound, className);
}

int32_t SourceIdOf(INetworkSource* source) { return ValueOf(source, &INetworkSource::get_ID, -1); }

/// The row's global ID as braced text; the zero GUID when the value is no GUID. A class without a
/// global-ID field can't name the end, and is refused.
HRESULT GlobalIdOfRow(IRow* row, String& globalId) {
  const ITablePtr table = TableOf(row);
  if (!table) return E_INVALIDARG;
  int32_t index = -1;
  if (const IClassImplPtr impl{table}) impl->get_GlobalIDFieldIndex(&index);
  // Both a class without the field and one that doesn't implement IClassImpl end up here, because
  // the index keeps its starting value of -1.
  if (index < 0) {
    const String field = TextOf(IClassExPtr(table), &IClassEx::get_GlobalIDFieldName);
    return Refuse(kErrorRuleNeedsGlobalIds, Format(kNoGlobalIdField, DatasetNameOf(table),
                                                   field.empty() ? String(u"GlobalID") : field));
  }
  Variant value;
  RETURN_IF_FAILED(row->get_Value(index, &value));
  globalId = GuidToText(ParseGuid(TextOf(value)).value_or(GUID{}));
  return S_OK;
}

/// The ID of the terminal that `terminal` names in the configuration of the row's asset type; 1
/// for an empty name.
HRESULT TerminalIdOf(INetworkSource* source, IRow* row, IDEDataset* networkDefinition,
                     TextView terminal, int32_t& terminalId) {
  // Set before anything can fail or return, so an end without a named terminal always has ID 1.
  terminalId = 1;
  if (terminal.empty()) return S_OK;
  const ITablePtr table = TableOf(row);
  int32_t groupIndex = -1, typeIndex = -1;
  RETURN_IF_FAILED(table->FindField(u"ASSETGROUP", &groupIndex));
  RETURN_IF_FAILED(table->FindField(u"ASSETTYPE", &typeIndex));
  Variant group, type;
  if (groupIndex >= 0) RETURN_IF_FAILED(row->get_Value(groupIndex, &group));
  if (typeIndex >= 0) RETURN_IF_FAILED(row->get_Value(typeIndex, &type));
  const ISourceTerminalConfigurationsPtr configurations(source);
  if (!configurations) return kErrorNetworkSourceInvalid;
  int32_t configurationId = -1;
  // The terminal configuration depends on the pair of asset group and asset type. A class that
  // lacks one of the fields isn't refused here; its value stays empty and -1 is the fallback
  // passed to the lookup.
  RETURN_IF_FAILED(configurations->GetTerminalConfigurationID(group.AsInt32(-1), type.AsInt32(-1),
                                                              &configurationId));
  ITerminalConfigurationPtr configuration;
  RETURN_IF_FAILED(UtilityNetworkUtil::GetTerminalConfigurationFromID(
      IDEUtilityNetworkPtr(networkDefinition), configurationId, &configuration));
  if (!configuration) return E_INVALIDARG;
  return UtilityNetworkUtil::GetTerminalID(configuration, terminal, &terminalId);
}

/// One end of a row-entry association: its source, and for the trigger whether it is an edge
/// object.
HRESULT ReadEnd(IUnknown* network, IDEDataset* definition, IRow* row, TextView terminal,
                AssociationTupleList::End& end, bool* isEdgeObject) {
  // The source comes first because both the usage type and the terminal lookup depend on it.
  // `isEdgeObject` is null for the entry's row, whose usage isn't needed to order the ends.
  INetworkSourcePtr source;
  RETURN_IF_FAILED(SourceOf(network, DatasetNameOf(TableOf(row)), source));
  end.row = row;
  end.networkSourceId = SourceIdOf(source);
  if (isEdgeObject) {
    *isEdgeObject = IsEdgeObject(ValueOf(IUtilityNetworkSourcePtr(source),
                                         &IUtilityNetworkSource::get_UsageType, qeltUNFCUTUnknown));
  }
  RETURN_IF_FAILED(GlobalIdOfRow(row, end.globalId));
  return TerminalIdOf(source, row, definition, terminal, end.terminalId);
}

/// The value of a field of a row, or null when its table lacks it.
Variant FieldValueOf(IRow* row, TextView field) {
  // A null row is allowed: TableOf then finds no table and the value stays empty. After a failed
  // read the value is reset, so nothing half-written gets out.
  Variant value;
  int32_t index = -1;
  const ITablePtr table = TableOf(row);
  if (table && SUCCEEDED(table->FindField(field, &index)) && index >= 0) {
    if (FAILED(row->get_Value(index, &value))) value = Variant();
  }
  return value;
}

// ---- A "^UN_Association" block ---------------------------------------------------------------

/// What a block queues for the network.
struct BlockRequests {
  std::vector<int32_t> objectIds;
  IStringArrayPtr globalIds = MakeStringArray();
  AssociationTupleList associations;
};

/// The row that a tag names, and the global ID that it gives: the row's own, or the value of the
/// field after the tag's first point when that holds text. S_FALSE when no tag is named.
HRESULT FindTagged(const TaggedDMLRecords& tags, TextView text, IRowPtr& row, String& globalId) {
  // The whole text is tried as a tag before it is split, so a tag that itself contains a point is
  // still found. Otherwise "pole.OTHERID" means the field OTHERID of the row tagged "pole", and
  // "a.b.c" means the field "b.c" of the row tagged "a".
  if (const auto found = tags.find(String(text)); found != tags.end()) {
    row = found->second;
    return GlobalIdOfRow(row, globalId);
  }
  const size_t point = text.find(u'.');
  if (point == TextView::npos) return S_FALSE;
  const auto found = tags.find(String(text.substr(0, point)));
  if (found == tags.end()) return S_FALSE;
  row = found->second;
  const Variant value = FieldValueOf(row, text.substr(point + 1));
  // When the field holds no text, `globalId` keeps what the caller put in it, yet the row counts
  // as found. The caller must therefore set a default first.
  if (value.vt == VT_BSTR) globalId = TextOf(value);
  return S_OK;
}

// The text names "adds" as the place of the missing key, so this serves only the entries of that
// list.
HRESULT MissingKey(TextView key) {
  return Refuse(kErrorRuleKeywordMissing, Format(kMissingKeyword, key, kAdds));
}

/// One end of an association add: "fromClass", "fromGlobalID" and "fromTerminal", or those of
/// "to".
struct EndKeys {
  TextView classKey;
  TextView idKey;
  TextView terminalKey;
};
constexpr EndKeys kFromKeys = {u"fromClass", u"fromGlobalID", u"fromTerminal"};
constexpr EndKeys kToKeys = {u"toClass", u"toGlobalID", u"toTerminal"};

// Reads the class and the global ID, which are required, and the terminal, which isn't. `endRow`
// is set when the ID names a tagged row or when a terminal has to be looked up; for a plain GUID
// without a terminal it stays null, and the end is known by its source and global ID alone.
HRESULT ReadBlockEnd(IWorkspace* workspace, IBaseNetwork* network,
                     const std::vector<NamedValue>& entry, const EndKeys& keys,
                     const TaggedDMLRecords& tags, AssociationTupleList::End& end,
                     IRowPtr& endRow) {
  const auto [classKey, idKey, terminalKey] = keys;
  const auto className = FindKey(entry, classKey);
  if (!className) return MissingKey(classKey);
  INetworkSourcePtr source;
  RETURN_IF_FAILED(SourceOf(network, TextOf(*className), source));
  end.networkSourceId = SourceIdOf(source);
  const auto idValue = FindKey(entry, idKey);
  if (!idValue) return MissingKey(idKey);

  // This is the default that FindTagged relies on, and it also remains when the value isn't text.
  end.globalId = kZeroGuid;
  if (idValue->vt == VT_BSTR) {
    const HRESULT tagged = FindTagged(tags, TextOf(*idValue), endRow, end.globalId);
    RETURN_IF_FAILED(tagged);
    // S_FALSE means that no tag matched, so the text is read as a GUID. Tags go first, which means
    // that a tag spelled like a GUID would win.
    if (tagged == S_FALSE) end.globalId = GuidToText(ParseGuid(TextOf(*idValue)).value_or(GUID{}));
  }
  end.row = endRow;

  const auto terminal = FindKey(entry, terminalKey);
  end.terminalId = 1;
  if (!terminal) return S_OK;
  // The terminal lookup needs a row. One that was given only by its GUID is fetched from its class
  // now, and the end then carries it too.
  if (!endRow) {
    ITablePtr table;
    RETURN_IF_FAILED(IFeatureWorkspacePtr(workspace)->OpenTable(TextOf(*className), &table));
    const ITableImplPtr byGlobalId(table);
    if (!byGlobalId) return E_NOINTERFACE;
    RETURN_IF_FAILED(byGlobalId->GetRow(ParseGuid(end.globalId).value_or(GUID{}), &endRow));
    end.row = endRow;
  }
  const INetworkTerminalLookupPtr terminals(network);
  if (!terminals) return E_NOINTERFACE;
  return terminals->GetTerminalID(source, endRow, *terminal, &end.terminalId);
}

// `known` turns false only for a word that isn't in the list. Words match in any case and give
// their position plus one, so "midspan" at index 4 is type 5. A number is passed on as it is, and
// a value of another kind gives -1.
int32_t BlockTypeOf(const VARIANT& value, bool* known) {
  *known = true;
  if (value.vt == VT_BSTR) {
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kBlockWords)); ++i) {
      if (EqualsNoCase(kBlockWords[i], TextOf(value))) return i + 1;
    }
    *known = false;
    return -1;
  }
  return IsNumeric(value) ? ToInt32(value).value_or(-1) : -1;
}

HRESULT ProcessDMLAssociationAdd(IWorkspace* workspace, IBaseNetwork* network,
                                 const std::vector<NamedValue>& entry, const TaggedDMLRecords& tags,
                                 BlockRequests& requests) {
  const auto typeValue = FindKey(entry, kAssociationType);
  if (!typeValue) return MissingKey(kAssociationType);
  bool known = true;
  const int32_t type = BlockTypeOf(*typeValue, &known);
  // The word is judged before either end is read, so a misspelled type is reported without opening
  // a table.
  if (!known) {
    return Refuse(kErrorRuleKeywordValueInvalid,
                  Format(kKeywordNotInList, kAssociationType, kAssociationWords));
  }
  AssociationTupleList::End from, to;
  // These hold the rows until Append has put both ends into the list.
  IRowPtr fromRow, toRow;
  RETURN_IF_FAILED(ReadBlockEnd(workspace, network, entry, kFromKeys, tags, from, fromRow));
  RETURN_IF_FAILED(ReadBlockEnd(workspace, network, entry, kToKeys, tags, to, toRow));
  const auto visible = FindKey(entry, u"isContentVisible");
  const auto percent = FindKey(entry, u"percentAlong");
  // Without the keys, the content is marked as not visible and the position along the edge is 0.
  return requests.associations.Append(type, from, to, visible && ScriptFlagOf(*visible) ? 1 : 0,
                                      percent ? ScriptNumberOf(*percent) : 0);
}

// The fallback covers a missing field, a value that isn't numeric and one that doesn't fit in 32
// bits.
int32_t NumberOr(IRow* row, TextView field, int32_t fallback) {
  const Variant value = FieldValueOf(row, field);
  return IsNumeric(value) ? ToInt32(value).value_or(fallback) : fallback;
}

// An update is queued as a delete and a new association. For an entry with objectID 12 and
// percentAlong 0.25, record 12 is queued for deletion, and an association with the same ends and
// visibility but the position 0.25 is appended.
HRESULT ProcessDMLAssociationUpdate(IBaseNetwork* network, const std::vector<NamedValue>& entry,
                                    BlockRequests& requests) {
  using namespace AssociationFields;
  const auto visible = FindKey(entry, u"isContentVisible");
  const auto percent = FindKey(entry, u"percentAlong");
  // Visibility and position are the only things that an update can change, so an entry with
  // neither queues nothing; deleting and making the same association again would be wasted work.
  if (!visible && !percent) return S_OK;
  ITablePtr table;
  RETURN_IF_FAILED(network->get_AssociationsTable(&table));
  IRowPtr record;
  // The object ID wins when both IDs are given, and only one of them is queued, so the record
  // isn't put up for deletion twice.
  if (const auto objectId = FindKey(entry, u"objectID")) {
    const int32_t id = objectId->AsInt32(-1);
    requests.objectIds.push_back(id);
    RETURN_IF_FAILED(table->GetRow(id, &record));
  } else if (const auto globalId = FindKey(entry, u"globalID")) {
    RETURN_IF_FAILED(requests.globalIds->Add(TextOf(*globalId)));
    GUID guid{};
    RETURN_IF_FAILED(QELT_CLSIDFromString(TextOf(*globalId), &guid));
    const ITableImplPtr byGlobalId(table);
    if (!byGlobalId) return E_NOINTERFACE;
    RETURN_IF_FAILED(byGlobalId->GetRow(guid, &record));
  } else {
    // Without an ID there is no record to replace, and the entry is passed over without an error.
    return S_OK;
  }
  const auto text = [&](TextView field) { return String(TextOf(FieldValueOf(record, field))); };
  // The ends are copied from the stored record and carry no row. Source ID, global ID and terminal
  // have to identify them.
  const AssociationTupleList::End from{nullptr, NumberOr(record, kFromSourceId, -1),
                                       text(kFromGlobalId), NumberOr(record, kFromTerminalId, 1)};
  const AssociationTupleList::End to{nullptr, NumberOr(record, kToSourceId, -1), text(kToGlobalId),
                                     NumberOr(record, kToTerminalId, 1)};
  // A value that the entry leaves out is taken from the old record, which would otherwise be lost
  // with the deletion.
  const bool isVisible =
      visible ? ScriptFlagOf(*visible) : ScriptFlagOf(FieldValueOf(record, kIsContentVisible));
  const double along =
      percent ? ScriptNumberOf(*percent) : ScriptNumberOf(FieldValueOf(record, kPercentAlong));
  return requests.associations.Append(NumberOr(record, kAssociationType, -1), from, to,
                                      isVisible ? 1 : 0, along);
}

// The four keys are independent and may be combined in one entry; their IDs all go to the same two
// lists that updates use. In the plural forms, an element of the wrong type is skipped and doesn't
// fail the block.
HRESULT ProcessDMLAssociationDelete(const std::vector<NamedValue>& entry, BlockRequests& requests) {
  if (const auto objectId = FindKey(entry, u"objectID")) {
    requests.objectIds.push_back(objectId->AsInt32(-1));
  }
  if (const auto objectIds = FindKey(entry, u"objectIDs"); objectIds && objectIds->vt & VT_ARRAY) {
    for (const Variant& id : ElementsOfArray(*objectIds)) {
      if (IsNumeric(id)) requests.objectIds.push_back(id.AsInt32(-1));
    }
  }
  if (const auto globalId = FindKey(entry, u"globalID")) {
    RETURN_IF_FAILED(requests.globalIds->Add(TextOf(*globalId)));
  }
  if (const auto globalIds = FindKey(entry, u"globalIDs"); globalIds && globalIds->vt & VT_ARRAY) {
    for (const Variant& id : ElementsOfArray(*globalIds)) {
      if (id.vt == VT_BSTR) RETURN_IF_FAILED(requests.globalIds->Add(TextOf(id)));
    }
  }
  return S_OK;
}

// The deletions must come before the creation, because an updated association is in both lists and
// its old record has to go before the new one is made. An empty list is skipped, so a network
// needs only the interfaces that the block uses. A failure ends the sequence, with the earlier
// steps already carried out.
HRESULT ApplyBlock(IBaseNetwork* network, const BlockRequests& requests) {
  if (!requests.objectIds.empty()) {
    const IAssociationDeleterByObjectIDPtr deleter(network);
    if (!deleter) return E_NOINTERFACE;
    RETURN_IF_FAILED(deleter->DeleteAssociationsByObjectID(MakeLongArray(requests.objectIds)));
  }
  if (CountOf(requests.globalIds) > 0) {
    const IAssociationDeleterByGlobalIDPtr deleter(network);
    if (!deleter) return E_NOINTERFACE;
    RETURN_IF_FAILED(deleter->DeleteAssociationsByGlobalID(requests.globalIds));
  }
  return requests.associations.CreateIn(network);
}

}  // namespace

// Each array is one column of a table, and the same index in all twelve describes one association.
// Creating an array can fail, which a constructor can't return, so Valid has to be asked before
// the list is used.
AssociationTupleList::AssociationTupleList()
    : types_(MakeLongArray()),
      globalIds_(MakeStringArray()),
      fromRows_(MakeArray()),
      fromSourceIds_(MakeLongArray()),
      fromGlobalIds_(MakeStringArray()),
      fromTerminalIds_(MakeLongArray()),
      toRows_(MakeArray()),
      toSourceIds_(MakeLongArray()),
      toGlobalIds_(MakeStringArray()),
      toTerminalIds_(MakeLongArray()),
      isContentVisible_(MakeLongArray()),
      percentAlong_(CreateObject<IDoubleArray>(kDoubleArrayClass)) {}

bool AssociationTupleList::Valid() const {
  return types_ && globalIds_ && fromRows_ && fromSourceIds_ && fromGlobalIds_ &&
         fromTerminalIds_ && toRows_ && toSourceIds_ && toGlobalIds_ && toTerminalIds_ &&
         isContentVisible_ && percentAlong_;
}

HRESULT AssociationTupleList::Append(int32_t type, const End& from, const End& to,
                                     int32_t isContentVisible, double percentAlong) {
  // Tested here as well, so a caller that hasn't asked Valid gets an error and not a null
  // dereference.
  if (!Valid()) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(types_->Add(type));
  // The same GUID goes in for each association, updates included, so the ID of a replaced record
  // isn't passed on to the new one.
  RETURN_IF_FAILED(globalIds_->Add(kZeroGuid));
  RETURN_IF_FAILED(fromRows_->Add(from.row));
  RETURN_IF_FAILED(fromSourceIds_->Add(from.networkSourceId));
  RETURN_IF_FAILED(fromGlobalIds_->Add(from.globalId));
  RETURN_IF_FAILED(fromTerminalIds_->Add(from.terminalId));
  RETURN_IF_FAILED(toRows_->Add(to.row));
  RETURN_IF_FAILED(toSourceIds_->Add(to.networkSourceId));
  RETURN_IF_FAILED(toGlobalIds_->Add(to.globalId));
  RETURN_IF_FAILED(toTerminalIds_->Add(to.terminalId));
  RETURN_IF_FAILED(isContentVisible_->Add(isContentVisible));
  RETURN_IF_FAILED(percentAlong_->Add(percentAlong));
  // Counted last, once all the columns have grown. If an Add fails midway the columns differ in
  // length, so the caller must give up the list; the block path does this by returning before
  // ApplyBlock.
  ++count_;
  return S_OK;
}

HRESULT AssociationTupleList::CreateIn(IUnknown* network) const {
  // An empty list succeeds without touching the network, so callers needn't test for it.
  if (count_ == 0) return S_OK;
  const IAssociationCreatorPtr creator(network);
  if (!creator) return E_NOINTERFACE;
  return creator->CreateAssociations(
      count_, types_, globalIds_, fromRows_, fromSourceIds_, fromGlobalIds_, fromTerminalIds_,
      toRows_, toSourceIds_, toGlobalIds_, toTerminalIds_, isContentVisible_, percentAlong_);
}

// Text is true only when it reads "true" in any case; the text "1" is false, while the number 1 is
// true. A value of an unrelated type is false.
bool ScriptFlagOf(const VARIANT& value) {
  if (value.vt == VT_BSTR) return EqualsNoCase(TextOf(value), u"true");
  if (value.vt == VT_BOOL) return value.boolVal != VARIANT_FALSE;
  return IsNumeric(value) && ToDouble(value).value_or(0) != 0;
}

// A value that isn't numeric counts as 0, so the caller can't tell it from a real 0.
double ScriptNumberOf(const VARIANT& value) {
  return IsNumeric(value) ? ToDouble(value).value_or(0) : 0;
}

// `fromTerminal` belongs to the trigger and `toTerminal` to the entry's row, whichever end each of
// them takes. The terminals are resolved before the order is known and travel with their end when
// the two are swapped.
HRESULT ProcessAssociationType(IRow* trigger, IRow* row, TextView associationType,
                               IUtilityNetworkCore* network, IDEDataset* networkDefinition,
                               TextView fromTerminal, TextView toTerminal, int16_t isContentVisible,
                               double percentAlong, bool apply, AssociationTupleList& list) {
  if (!trigger || !row || !network) return E_INVALIDARG;
  AssociationTupleList::End triggerEnd, rowEnd;
  bool triggerIsEdge = false;
  RETURN_IF_FAILED(
      ReadEnd(network, networkDefinition, trigger, fromTerminal, triggerEnd, &triggerIsEdge));
  RETURN_IF_FAILED(ReadEnd(network, networkDefinition, row, toTerminal, rowEnd, nullptr));
  // Without `apply` this is a trial run. Both ends have been read, so an unknown source, a missing
  // global-ID field or a bad terminal name has already been reported, but the word itself isn't
  // checked and the list stays as it was.
  if (!apply) return S_OK;

  const AssociationWord* word = nullptr;
  for (const AssociationWord& each : kRowEntryWords) {
    if (EqualsNoCase(each.word, associationType)) word = &each;
  }
  if (!word) return Refuse(kErrorRuleKeywordUnknown, associationType);
  // For the words that depend on the edge, a trigger that is an edge object becomes the to end,
  // and any other trigger the from end. Only the trigger's usage is examined; the entry's row
  // takes the place that is left.
  const bool rowFirst =
      word->ends == Ends::kRowFirst || (word->ends == Ends::kByEdge && triggerIsEdge);
  return rowFirst ? list.Append(word->type, rowEnd, triggerEnd, isContentVisible, percentAlong)
                  : list.Append(word->type, triggerEnd, rowEnd, isContentVisible, percentAlong);
}

HRESULT ProcessDMLAssociationContent(IWorkspace* workspace, IBaseNetwork* network,
                                     IPropertySet* block, TaggedDMLRecords& tags) {
  if (!network || !block) return E_INVALIDARG;
  BlockRequests requests;
  // Checked once up front, so the entry handlers can add to the global IDs without testing for
  // null.
  if (!requests.globalIds || !requests.associations.Valid()) return E_OUTOFMEMORY;
  const std::vector<NamedValue> keys = EntriesOf(block);
  // The lists are read in this order, however the block arranges them. It doesn't affect the
  // edits, because the handlers only collect requests.
  for (const TextView key : {u"adds", u"updates", u"deletes"}) {
    const auto entries = FindKey(keys, key);
    // A key that is absent or holds something other than an array is skipped, so a block may give
    // just one of the three.
    if (!entries || !(entries->vt & VT_ARRAY) || !ArrayOf(*entries)) continue;
    for (const Variant& element : ElementsOfArray(*entries)) {
      const auto set = ObjectOf<IPropertySet>(element);
      // An element that isn't a dictionary refuses the whole block, and the message names the list
      // it was in.
      if (!set) return Refuse(kErrorRuleEvaluationFailed, Format(kGrammarIssue, key));
      const std::vector<NamedValue> entry = EntriesOf(set);
      if (key == u"adds") {
        RETURN_IF_FAILED(ProcessDMLAssociationAdd(workspace, network, entry, tags, requests));
      } else if (key == u"updates") {
        RETURN_IF_FAILED(ProcessDMLAssociationUpdate(network, entry, requests));
      } else {
        RETURN_IF_FAILED(ProcessDMLAssociationDelete(entry, requests));
      }
    }
  }
  // Reached only when each entry has been read without an error, so a bad entry late in the block
  // leaves the network untouched.
  return ApplyBlock(network, requests);
}

}  // namespace morvath::AttributeRuleUtil
