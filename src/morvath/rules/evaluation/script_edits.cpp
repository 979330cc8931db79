/*
 * Carries out the edits that a rule's script returns, and collects the rows whose validation
 * status it asks to update. ProcessDML walks the class blocks in array order: it checks a block's
 * keys, opens its table, follows the table's utility network and hands over the entry arrays. Tags
 * and the current network outlive a block, so a "^UN_Association" block depends on the blocks
 * before it. Added and updated rows are stored one by one, while deletes and associations are
 * gathered and carried out after the loop. Without `apply`, entries are still read and checked,
 * but no row is stored or deleted.
 */
#include "morvath/rules/evaluation/script_edits.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

#include "morvath/catalog/controllers/network_sources.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/logging/server_log.h"
#include "morvath/core/queries/where_clauses.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/enums/dataset_types.h"
#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/safe_array.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/message.h"
#include "morvath/platform/services/event_log.h"
#include "morvath/rules/evaluation/return_values.h"
#include "morvath/rules/evaluation/rule_log_messages.h"
#include "morvath/rules/evaluation/script_associations.h"
#include "morvath/rules/evaluation/script_dictionaries.h"

namespace morvath::AttributeRuleUtil {
namespace {

constexpr Message kGeometryOnTable{1428, u"The 'geometry' keyword cannot be used for a table."};
constexpr Message kKeywordNotText{1429, u"Keyword '%s' must be a text."};
constexpr Message kAssociationOutsideNetwork{
    1430,
    u"The 'associationType' keyword cannot be used for a class that does not participate in a "
    u"utility network."};
constexpr Message kUnexpectedFormat{3495, u"Unexpected format found. Expected: %1. Found: %2."};

constexpr TextView kEdit = u"edit";
constexpr TextView kClassName = u"className";
constexpr TextView kObjectId = u"objectID";
constexpr TextView kGlobalId = u"globalID";
constexpr TextView kAssociationTable = u"^UN_Association";
constexpr TextView kAssociationType = u"associationType";

/// The kinds of entry arrays of a class block, in the order in which they are applied.
enum editOperationType : int32_t { kAdds = 0, kUpdates = 1, kDeletes = 2 };
// Indexed by editOperationType, so the two must stay in step: ProcessDML counts from kAdds to
// kDeletes and takes both the key to look up and the kind from the same number.
constexpr TextView kEntryKeys[] = {u"adds", u"updates", u"deletes"};

/// The utility network of the class blocks that were last read, and its definition.
struct CurrentNetwork {
  String name;
  IUtilityNetworkCorePtr network;
  IDEDatasetPtr definition;
};

/// Makes the network of the class current when the class belongs to one, and drops the current
/// one when it does not.
HRESULT FollowNetwork(ITable& table, bool inUtilityNetwork, CurrentNetwork& current) {
  // Dropping the network here keeps a later "^UN_Association" block from using that of an earlier
  // class; ProcessDML then looks it up from the triggering row's table.
  if (!inUtilityNetwork) {
    current = {};
    return S_OK;
  }
  const String name = KivCoreUtil::UtilityNetworkNameOf(&table);
  // Consecutive blocks of one network share the lookup: only the name is compared, and network and
  // definition are kept as they are.
  if (current.network && EqualsNoCase(current.name, name)) return S_OK;
  // Cleared before the lookup, so that a failure, or a table for which no network is found, does
  // not leave the previous network paired with this class.
  current = {};
  IUtilityNetworkCorePtr network;
  RETURN_IF_FAILED(KivCoreUtil::GetUtilityNetworkForSource(&table, &network));
  if (!network) return S_OK;
  current.name = name;
  current.network = network;
  current.definition =
      IDEDatasetPtr(ObjectOf(IDatasetImplPtr(network), &IDatasetImpl::get_CatalogDefinition));
  return S_OK;
}

/// The association that a row entry asks for between the triggering row and the entry's row.
HRESULT QueueAssociation(IRow* trigger, IRow* row, const std::vector<NamedValue>& entry,
                         const VARIANT& word, const CurrentNetwork& current, bool apply,
                         AssociationTupleList& associations) {
  // A terminal that is absent or is not text is passed on as an empty string, not refused.
  const auto text = [&](TextView key) {
    const auto value = FindKey(entry, key);
    return value && value->vt == VT_BSTR ? String(TextOf(*value)) : String();
  };
  const auto visible = FindKey(entry, u"isContentVisible");
  const auto percent = FindKey(entry, u"percentAlong");
  // -1 is the COM form of true in 16 bits (VARIANT_TRUE); an absent keyword gives 0.
  const int16_t isContentVisible = visible && ScriptFlagOf(*visible) ? -1 : 0;
  return ProcessAssociationType(trigger, row, TextOf(word), current.network, current.definition,
                                text(u"fromTerminal"), text(u"toTerminal"), isContentVisible,
                                percent ? ScriptNumberOf(*percent) : 0, apply, associations);
}

constexpr TextView kLogCategory = u"Vornast.AttributeRule";

/// Tells the diagnostic log of one edit that a script asked for.
void LogEdit(TextView className, IRow* row, TextView action, IPropertySet* entry) {
  // Tested first, so that no message is built when diagnostic logging is off.
  if (!KivCoreUtil::IsDiagnosticLoggingEnabled()) return;
  const String message = BuildAttributeRuleDMLActionLogMessage(className, row, action, entry);
  if (message.empty()) return;
  EventLog::Write(EventLog::kDebug, message, kLogCategory, u"EvaluateAttributeRuleEdits");
  KivCoreUtil::AddServerLog(KivCoreUtil::kServerLogDebug,
                            u"AttributeRuleUtil::ProcessDMLEditContent", qeltServerMessageDebug,
                            message);
}

// Attaches the description to the code under the id of IAttributeRules; the code itself says what
// kind of refusal it is.
HRESULT Refuse(HRESULT code, TextView description = {}) {
  return FdaCoreUtil::ChainError(code, IAttributeRules::kId, description);
}

/// The flag of a counted vector of values, which names an array as VT_ARRAY does.
constexpr VARTYPE kVectorType = 0x1000;

TextView KindOfValue(const VARIANT& value) {
  // Arrays are told by a flag bit that is combined with the element type, so this test has to come
  // before the switch, which compares the whole of vt: an array of doubles is VT_ARRAY | VT_R8 and
  // would match no case there.
  if (value.vt & (kVectorType | VT_ARRAY)) return u"Array";
  const VARTYPE low = value.vt & 0xFF;
  // Tests bits, not equality: VT_BLOB is 0x41 and VT_BLOB_OBJECT is 0x46. The plain types in the
  // switch below lack the bit 0x40 and pass through.
  if ((low & 0x41) == 0x41 || (low & 0x46) == 0x46) return u"BLOB";
  switch (value.vt) {
    case VT_EMPTY:
      return u"EMPTY";
    case VT_NULL:
      return u"NULL";
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_I8:
      return u"Number";
    case VT_DATE:
      return u"Date";
    case VT_BSTR:
      return u"String";
    case VT_BOOL:
      return u"Boolean";
    case VT_UNKNOWN:
      return u"Object";
    default:
      return u"Unknown";
  }
}

// VT_BOOL, VT_DATE and VT_BSTR are left out on purpose of the callers' checks: neither true nor
// the text "12" can serve as an object id.
bool IsNumber(const VARIANT& value) {
  switch (value.vt) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_I8:
    case VT_UI8:
    case VT_R4:
    case VT_R8:
    case VT_DECIMAL:
      return true;
    default:
      return false;
  }
}

/// A number that is a whole one, in 64 bits; scripts give their numbers as doubles.
std::optional<int64_t> WholeNumberOf(const VARIANT& value) {
  if (!IsNumber(value)) return std::nullopt;
  if (value.vt == VT_R8 || value.vt == VT_R4) {
    const double number = value.vt == VT_R8 ? value.dblVal : value.fltVal;
    // 12.0 passes and becomes 12, while 12.5 gives none. Infinities need the first test, because
    // truncating one gives the same value back and would let it pass as whole.
    if (!std::isfinite(number) || std::trunc(number) != number) return std::nullopt;
  }
  return ToInt64(value);
}

/// The object id of an update or delete entry; -1, or a value that is no whole number, is none.
std::optional<int64_t> ObjectIdOf(const std::optional<Variant>& value) {
  if (!value) return std::nullopt;
  const std::optional<int64_t> id = WholeNumberOf(*value);
  // An entry with objectID -1 and a usable globalID is therefore found by its globalID; without
  // one it is refused as lacking both keywords.
  return id && *id != -1 ? id : std::nullopt;
}

std::optional<GUID> GlobalIdOf(const std::optional<Variant>& value) {
  if (!value || value->vt != VT_BSTR) return std::nullopt;
  const std::optional<GUID> id = ParseGuid(TextOf(*value));
  // Text that does not parse and the GUID of zeros both count as no id, so the caller reports a
  // missing keyword instead of searching for a row.
  return id && *id != GUID{} ? id : std::nullopt;
}

bool IsInUtilityNetwork(ITable& table) {
  // Stays at this value when the table does not offer ITableImpl, which makes the answer false and
  // not an error.
  qeltDatasetType controller = qeltDTAny;
  const ITableImplPtr internals(&table);
  if (internals) internals->get_ControllerDatasetType(&controller);
  return controller == qeltDTUtilityNetwork;
}

/// An association asked of a row of a class that no utility network controls, after the row was
/// stored as its entry asks.
HRESULT RefuseAssociation(const VARIANT& associationType) {
  // The type of the word is tested first, so a value that is not text gets that message even
  // outside a network. For a class inside a network it is the one reason to come here.
  if (associationType.vt != VT_BSTR) {
    return Refuse(kErrorRuleEvaluationFailed, Format(kKeywordNotText, kAssociationType));
  }
  return Refuse(kErrorRuleEvaluationFailed, kAssociationOutsideNetwork);
}

/// Deletes the rows that the lists name, by one where clause for each list.
HRESULT DeleteNamedRows(ITable& table, const std::vector<int64_t>& objectIds,
                        const std::vector<GUID>& globalIds, bool apply) {
  // Both clauses are built before the first delete: if the second cannot be built, no row has been
  // deleted yet. A dry run also gets this far and reports such a failure.
  std::vector<String> clauses;
  if (!objectIds.empty()) {
    BString clause;
    RETURN_IF_FAILED(KivCoreUtil::GetInClauseWithObjectIDs(
        TextOf(IClassPtr(&table), &IClass::get_OIDFieldName), objectIds, &clause));
    clauses.emplace_back(clause.View());
  }
  if (!globalIds.empty()) {
    BString clause;
    RETURN_IF_FAILED(KivCoreUtil::GetInClauseWithGlobalIDs(
        TextOf(IClassExPtr(&table), &IClassEx::get_GlobalIDFieldName), globalIds, &clause));
    clauses.emplace_back(clause.View());
  }
  if (!apply) return S_OK;
  for (const String& clause : clauses) {
    // Each clause gets a filter of its own, so the rows named by object ID are deleted before
    // those named by global ID.
    const auto filter = CreateObject<IQueryFilter>(kQueryFilterClass);
    if (!filter) return E_OUTOFMEMORY;
    RETURN_IF_FAILED(filter->put_WhereClause(clause));
    RETURN_IF_FAILED(table.DeleteSearchedRows(filter));
  }
  return S_OK;
}

/// One entry array of one class block.
HRESULT ProcessDMLEditContent(ITable* table, IRow* row, editOperationType kind, TextView keyName,
                              const VARIANT& entries, bool apply, TaggedDMLRecords& tags,
                              const CurrentNetwork& current) {
  if (!table || !row) return E_INVALIDARG;
  // An array type without an array behind it means no entries and succeeds. The order of the two
  // tests matters little, but a value that is no array at all, such as a lone dictionary, is a
  // format error.
  if ((entries.vt & VT_ARRAY) && !ArrayOf(entries)) return S_OK;
  if (!(entries.vt & VT_ARRAY)) return GenerateUnexpectedFormatHR(u"Array", entries);
  const String tableName = NameOf(IDatasetPtr(table));
  const bool isFeatureClass = IFeatureClassPtr(table) != nullptr;
  const bool inUtilityNetwork = IsInUtilityNetwork(*table);

  // Filled by the loop and used after it. An entry that is refused ends the function before that,
  // so the gathered deletes and associations are dropped, while rows that earlier entries stored
  // are not undone here.
  std::vector<int64_t> deletedIds;
  std::vector<GUID> deletedGlobalIds;
  AssociationTupleList associations;
  if (!associations.Valid()) return E_OUTOFMEMORY;
  for (const Variant& element : ElementsOfArray(entries)) {
    const auto set = ObjectOf<IPropertySet>(element);
    if (!set) return Refuse(kErrorRuleEvaluationFailed, Format(kGrammarIssue, keyName));
    const std::vector<NamedValue> entry = EntriesOf(set);
    // For deletes the keyword is not looked up, so an associationType there has no effect.
    const auto associationType = kind == kDeletes ? std::nullopt : FindKey(entry, kAssociationType);

    IRowPtr edited;
    if (kind == kAdds) {
      // A dry run creates the row object too, so that attributes and geometry can be set and
      // checked on it; what it leaves out is the Store below.
      RETURN_IF_FAILED(table->CreateRow(&edited));
    } else {
      const std::optional<int64_t> objectId = ObjectIdOf(FindKey(entry, kObjectId));
      const std::optional<GUID> globalId = GlobalIdOf(FindKey(entry, kGlobalId));
      if (!objectId && !globalId) {
        return Refuse(kErrorRuleKeywordMissing,
                      Format(kMissingKeyword, Format(u"%s or %s", kObjectId, kGlobalId), keyName));
      }
      if (kind == kDeletes) {
        // Logged while the entry is at hand, ahead of the delete itself. The row is null because
        // it is not fetched for a delete.
        LogEdit(tableName, nullptr, keyName, set);
        // With both ids given, the object ID decides and the global ID is ignored, as for updates
        // below.
        if (objectId) {
          deletedIds.push_back(*objectId);
        } else {
          deletedGlobalIds.push_back(*globalId);
        }
        continue;
      }
      if (objectId) {
        RETURN_IF_FAILED(table->GetRow(*objectId, &edited));
      } else {
        const ITableImplPtr byGlobalId(table);
        if (!byGlobalId) return E_NOINTERFACE;
        RETURN_IF_FAILED(byGlobalId->GetRow(*globalId, &edited));
      }
    }

    LogEdit(tableName, edited, keyName, set);
    if (const auto tag = FindKey(entry, u"tag"); tag && !TextOf(*tag).empty()) {
      // try_emplace leaves an existing tag alone, so the first row keeps it. The map belongs to
      // the whole ProcessDML call, which lets a later "^UN_Association" block name rows of this
      // one; a block placed before this one does not find them.
      tags.try_emplace(String(TextOf(*tag)), edited);
    }
    if (const auto attributes = FindKey(entry, u"attributes")) {
      RETURN_IF_FAILED(ProcessAttributes(kind == kAdds ? 0 : 1, tableName, edited, *attributes));
    }
    if (const auto geometry = FindKey(entry, u"geometry")) {
      // The class is checked before the value, so the keyword is refused for a table even when its
      // value is empty.
      if (!isFeatureClass) return Refuse(kErrorRuleEvaluationFailed, kGeometryOnTable);
      if (geometry->IsEmpty()) return kErrorInvalidGeometry;
      RETURN_IF_FAILED(ProcessGeometry(IFeaturePtr(edited), *geometry));
    }
    // The row is stored before its association is queued, and the queue is handed over after the
    // loop, by which time the rows of this array have been stored.
    if (apply) RETURN_IF_FAILED(edited->Store());
    if (!associationType) continue;
    if (associationType->vt != VT_BSTR || !inUtilityNetwork) {
      return RefuseAssociation(*associationType);
    }
    RETURN_IF_FAILED(
        QueueAssociation(row, edited, entry, *associationType, current, apply, associations));
  }
  // One statement per kind of id replaces a delete for each row: object IDs 4, 7 and 9 go in a
  // single clause.
  if (kind == kDeletes) return DeleteNamedRows(*table, deletedIds, deletedGlobalIds, apply);
  // For a class outside a network, current.network is null. The list is then empty, because an
  // associationType was refused above, and CreateIn returns before using the network. A dry run
  // ends the same way, with nothing queued.
  return associations.CreateIn(current.network);
}

}  // namespace

HRESULT GenerateUnexpectedFormatHR(TextView expected, const VARIANT& found) {
  // This message marks its places with %1 and %2, not %s, so they are replaced by hand. A script
  // that returns the double 5 where an array is due gives "Expected: Array. Found: Number."
  String description{TextView(kUnexpectedFormat)};
  description.Replace(u"%1", expected);
  description.Replace(u"%2", KindOfValue(found));
  return Refuse(kErrorRuleResultFormat, description);
}

HRESULT ProcessDML(IWorkspace* workspace, IRow* row, const VARIANT& edits, bool apply) {
  if (!workspace || !row) return E_INVALIDARG;
  if ((edits.vt & VT_ARRAY) && !ArrayOf(edits)) return S_OK;
  if (!(edits.vt & VT_ARRAY)) return GenerateUnexpectedFormatHR(u"Array", edits);
  const IFeatureWorkspacePtr tables(workspace);
  if (!tables) return E_NOINTERFACE;

  // Shared by the blocks in array order: tags pile up over the call, while the network changes
  // with the class of the block last read.
  TaggedDMLRecords tags;
  CurrentNetwork current;
  for (const Variant& element : ElementsOfArray(edits)) {
    const auto set = ObjectOf<IPropertySet>(element);
    if (!set) return Refuse(kErrorRuleEvaluationFailed, Format(kGrammarIssue, kEdit));
    const std::vector<NamedValue> block = EntriesOf(set);
    for (const auto& [key, value] : block) {
      const bool known = CompareNoCase(key, kClassName) == 0 ||
                         std::ranges::any_of(kEntryKeys, [&](TextView entryKey) {
                           return CompareNoCase(key, entryKey) == 0;
                         });
      // Refused before the block's table is opened, so a misspelt key such as "add" is reported by
      // name and not passed over. Blocks before this one have been carried out by then.
      if (!known) return Refuse(kErrorRuleKeywordUnknown, key);
    }
    const auto className = FindKey(block, kClassName);
    if (!className) {
      return Refuse(kErrorRuleKeywordMissing, Format(kMissingKeyword, kClassName, kEdit));
    }
    const String name(TextOf(*className));
    // This name is handled apart and is not opened as a table, so the block neither changes the
    // current network nor needs entry arrays.
    if (CompareNoCase(name, kAssociationTable) == 0) {
      // The block only deletes and creates associations, which a dry run does not.
      if (!apply) continue;
      // The network of the class block last read comes first. The table of the triggering row
      // decides when there was no such block, or when its class belongs to no network.
      IUtilityNetworkCorePtr network = current.network;
      if (!network) {
        RETURN_IF_FAILED(
            KivCoreUtil::GetUtilityNetworkForSource(ObjectOf(row, &IRow::get_Table), &network));
      }
      RETURN_IF_FAILED(
          ProcessDMLAssociationContent(workspace, IBaseNetworkPtr(network), set, tags));
      continue;
    }
    ITablePtr table;
    if (const HRESULT opened = tables->OpenTable(name, &table); FAILED(opened)) {
      // Keeps the code that OpenTable gave and adds the class name, so the reader learns which
      // block failed.
      return Refuse(opened, name);
    }
    RETURN_IF_FAILED(FollowNetwork(*table, IsInUtilityNetwork(*table), current));

    bool anyEntries = false;
    // The order comes from the numbers, not from the script: a dictionary that lists "deletes"
    // ahead of "adds" still has its adds done first.
    for (int32_t kind = kAdds; kind <= kDeletes; ++kind) {
      const auto entries = FindKey(block, kEntryKeys[kind]);
      if (!entries) continue;
      // The key alone counts, so a block with an "adds" array of no elements is accepted and does
      // nothing, while one with just a className is refused below.
      anyEntries = true;
      RETURN_IF_FAILED(ProcessDMLEditContent(table, row, static_cast<editOperationType>(kind),
                                             kEntryKeys[kind], *entries, apply, tags, current));
    }
    if (!anyEntries) {
      const String keys =
          Format(u"%s, %s, or %s", kEntryKeys[kAdds], kEntryKeys[kUpdates], kEntryKeys[kDeletes]);
      return Refuse(kErrorRuleKeywordMissing, Format(kMissingKeyword, keys, kEdit));
    }
  }
  return S_OK;
}

HRESULT ProcessFeaturesToUpdateValidationStatus(ITamzoScriptEngine* engine,
                                                qeltAttributeRuleType ruleType,
                                                const VARIANT& requests,
                                                StatusUpdates& statusUpdates) {
  if (!engine) return E_POINTER;
  if ((requests.vt & VT_ARRAY) && !ArrayOf(requests)) return S_OK;
  if (!(requests.vt & VT_ARRAY)) return GenerateUnexpectedFormatHR(u"Array", requests);

  for (const Variant& element : ElementsOfArray(requests)) {
    const auto set = ObjectOf<IPropertySet>(element);
    // Refusals from here on return bare codes without a description, unlike those of ProcessDML.
    if (!set) return kErrorRuleEvaluationFailed;
    const std::vector<NamedValue> request = EntriesOf(set);
    const auto className = FindKey(request, kClassName);
    if (!className) return kErrorRuleKeywordMissing;
    const auto objectIds = FindKey(request, u"objectIDs");
    // globalIDs is looked up only when objectIDs is absent, so a request with both is read by its
    // object IDs alone.
    const auto globalIds = objectIds ? std::nullopt : FindKey(request, u"globalIDs");
    if (!objectIds && !globalIds) return kErrorRuleKeywordMissing;
    // Refers into whichever optional is set; the test above ensures that globalIds holds a value
    // when objectIds does not.
    const Variant& ids = objectIds ? *objectIds : *globalIds;
    if (!(ids.vt & VT_ARRAY)) return kErrorRuleEvaluationFailed;
    // A missing array skips this request and goes on with the next, whereas a value of another
    // type ends the call.
    if (!ArrayOf(ids)) continue;

    // Gathered apart from statusUpdates, so a bad id adds nothing of its own request. Requests
    // before it stay recorded.
    StatusUpdateRows rows;
    for (const Variant& id : ElementsOfArray(ids)) {
      // Comes before the id is checked, so ids that are skipped or refused below are logged as
      // well.
      if (KivCoreUtil::IsDiagnosticLoggingEnabled()) {
        const String message = BuildAttributeRuleDMLActionValidationCalculationFlagLogMessage(
            TextOf(*className), id, objectIds.has_value(), ruleType);
        if (!message.empty()) {
          EventLog::Write(EventLog::kDebug, message, kLogCategory, u"UpdateValidationStatus");
        }
      }
      // An array of other than VARIANTs reads as empty elements, so its ids are all skipped here
      // and the request ends up naming no rows, without an error.
      if (id.IsNullOrEmpty()) continue;
      if (objectIds) {
        const std::optional<int64_t> objectId = WholeNumberOf(id);
        // Text or a fraction among the object IDs, such as 3.5, fails the whole call; it is not
        // skipped like an empty element.
        if (!objectId) return kErrorRuleEvaluationFailed;
        rows.objectIds.insert(*objectId);
      } else {
        if (id.vt != VT_BSTR) return kErrorRuleEvaluationFailed;
        if (TextOf(id).empty()) continue;
        rows.globalIds.emplace(TextOf(id));
      }
    }
    // A request that names no rows asks nothing, not even that its class be opened.
    if (rows.objectIds.empty() && rows.globalIds.empty()) continue;
    // The subscripts create the entry when it is missing, which is why requests without rows must
    // leave before this line: they would otherwise add a class with nothing to update. A second
    // request for the same rule type and class name adds to the first one's rows.
    StatusUpdateRows& pending = statusUpdates[ruleType][std::u16string(TextOf(*className))];
    pending.objectIds.merge(rows.objectIds);
    pending.globalIds.merge(rows.globalIds);
  }
  return S_OK;
}

}  // namespace morvath::AttributeRuleUtil
