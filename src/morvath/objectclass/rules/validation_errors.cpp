/*
 * Records which rows of a class broke an attribute rule, as rows in error tables, and finds and
 * deletes those records. ChooseTarget picks the error table that fits the class, and recording,
 * caching and most deleting go through it. CacheValidationErrors fills cache_ from that table,
 * keyed by source object id; recording then uses the cache to update an earlier error instead of
 * adding a second one, and adds what it inserts. HasAnyErrors and FailedAgainAsException answer
 * from the cache alone, so it has to be loaded before them. The deletes change only the tables and
 * leave cache_ as it is.
 */
#include "morvath/objectclass/rules/validation_errors.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/where_clauses.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/model/names/validation_names.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/scripting/script_engine.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/rules/attribute_rule_set.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/quality/utilities/composite_rules.h"
#include "morvath/rules/error_geometries.h"
#include "morvath/rules/evaluation/rule_messages.h"
#include "morvath/rules/quality/composite_rules.h"
#include "morvath/rules/quality/quality_rules.h"
#include "morvath/rules/validation_error_tables.h"

namespace morvath {
namespace {

// Positions in ValidationErrorHandles::fieldIndexes.
enum ErrorField : size_t {
  // The values serve as plain indexes, so kErrorNumber reads fieldIndexes[3]. An entry added in
  // the middle shifts those after it, and the code that fills fieldIndexes has to follow.
  kFeatureClassID,
  kFeatureObjectID,
  kFeatureGlobalID,
  kErrorNumber,
  kErrorMessage,
  kRuleType,
  kRuleName,
  kRuleID,
  kRuleDescription,
  kSeverity,
  kIsException,
};

/// "RuleName: ..." and friends compare without regard to case.
bool SameText(TextView a, TextView b) { return CompareNoCase(a, b) == 0; }

/// The message of an error: the rule's, then the engine's error with its line, then the text.
String ComposeMessage(IGPAttributeRule* rule, ITamzoScriptEngine* engine, TextView errorText) {
  String message = TextOf(rule, &IGPAttributeRule::get_ErrorMessage);
  const auto append = [&message](TextView part) {
    if (!message.empty()) message += u", ";
    message += part;
  };
  if (engine) {
    BString engineError;
    if (SUCCEEDED(engine->GetLastErrorMessage(&engineError)) && !engineError.View().empty()) {
      // Reported as 0 when the engine cannot tell the line; the error text is still worth keeping.
      int32_t line = 0;
      engine->GetLastErrorLine(&line);
      append(Format(u"Tamzo error: %s, Script line: %d", engineError.View(), line));
    }
  }
  if (!errorText.empty()) append(Format(u"Script error: %s", errorText));
  return message;
}

}  // namespace

// Asks for the object table and every feature table, although one class records into just one of
// them.
bool ClassValidationErrors::AllTablesOpen() const {
  const ValidationErrorHandles& handles = owner_.AttributeRules().errorTables;
  return handles.objects &&
         std::ranges::all_of(handles.features, [](const auto& f) { return !!f; });
}

// Gives S_OK with a target, or S_FALSE with an empty one when errors have no table for the class's
// shape type. The table in an S_OK target can still be null if it is not open, so callers that
// have not checked AllTablesOpen must test it.
HRESULT ClassValidationErrors::ChooseTarget(Target& target) const {
  ValidationErrorHandles& handles = owner_.AttributeRules().errorTables;
  target = {};
  if (!owner_.Identity().isFeatureClass) {
    target.table = handles.objects;
    target.buffer = handles.objectBuffer;
    return S_OK;
  }
  qeltGeometryType shape = qeltGeometryNull;
  RETURN_IF_FAILED(owner_.get_ShapeType(&shape));
  const auto kind = AttributeRuleUtil::ValidationErrorTypeOfShape(shape);
  if (!kind) return S_FALSE;
  // Kinds of feature tables count from 1 and slots from 0, so kind 1 uses features[0] and
  // featureBuffers[0].
  const size_t slot = static_cast<size_t>(*kind) - 1;
  target.table = ITablePtr(handles.features[slot]).Get();
  target.buffer = handles.featureBuffers[slot];
  target.isFeature = true;
  return S_OK;
}

// ---- Recording -------------------------------------------------------------------------------

HRESULT ClassValidationErrors::CreateOrUpdateValidationErrorFeature(IGPAttributeRule* rule,
                                                                    IRow* row,
                                                                    ITamzoScriptEngine* engine,
                                                                    TextView errorText,
                                                                    VARIANT_BOOL* errorStands) {
  // Checked before *errorStands is written. From there on the answer stays true, also on the early
  // returns, unless the stored error turns out to be an exception.
  if (!rule || !row || !errorStands) return E_INVALIDARG;
  *errorStands = VARIANT_TRUE;
  if (!AllTablesOpen()) return kErrorFeatureClassNotFound;
  Target target;
  const HRESULT chosen = ChooseTarget(target);
  // A shape type without an error table is no failure: nothing is recorded, the call succeeds and
  // the error stands.
  if (chosen != S_OK) return FAILED(chosen) ? chosen : S_OK;
  const ValidationErrorHandles& handles = owner_.AttributeRules().errorTables;
  const auto& indexes = handles.fieldIndexes;

  ICursorPtr inserter;
  RETURN_IF_FAILED(target.table->Insert(VARIANT_FALSE, &inserter));
  IGeometryPtr shape;
  // For the object table the shape stays null, which also turns off the shape comparison further
  // down.
  if (target.isFeature) {
    RETURN_IF_FAILED(AttributeRuleUtil::GetValidationErrorShape(IFeatureClassPtr(target.table),
                                                                IFeaturePtr(row), &shape));
  }
  const String message = ComposeMessage(rule, engine, errorText);
  const int32_t errorNumber = ValueOf(rule, &IGPAttributeRule::get_ErrorNumber, -1);
  const String description = TextOf(rule, &IGPAttributeRule::get_Description);
  const String ruleName = NameOf(rule);

  ITablePtr source;
  RETURN_IF_FAILED(row->get_Table(&source));
  if (!source) return kErrorTableNotFound;
  const int32_t classId = ValueOf(IObjectClassPtr(source), &IObjectClass::get_ObjectClassID, -1);
  int64_t objectId = -1;
  RETURN_IF_FAILED(row->get_OID(&objectId));

  // A rule that failed on the row before finds the error it wrote then.
  if (const auto cached = cache_.find(objectId); cached != cache_.end()) {
    // Errors are matched by rule name without regard to case, not by rule id.
    const auto entry = std::ranges::find_if(cached->second, [&](const CachedError& error) {
      return SameText(error.ruleName, ruleName);
    });
    IRowPtr stored;
    if (entry != cached->second.end()) {
      const HRESULT fetched = target.table->GetRow(entry->errorObjectId, &stored);
      // The cached error may have been deleted from the table since. In that case stored stays
      // null and the code goes on to insert a new error; other failures end the call.
      if (FAILED(fetched) && fetched != kErrorRowNotFound) return fetched;
    }
    if (stored) {
      const auto read = [&](ErrorField field) {
        Variant value;
        stored->get_Value(indexes[field], &value);
        return value;
      };
      // An error marked as an exception does not count against the row. The entry is flagged for
      // FailedAgainAsException, and the stored text and shape are still brought up to date below.
      if (read(kIsException).AsInt32() != 0) {
        *errorStands = VARIANT_FALSE;
        entry->failedAgainAsException = true;
      }
      // Only what can differ from one run to the next is compared. A stored error number that is
      // missing reads as -1, the same default as a rule without a number.
      bool same = read(kErrorNumber).AsInt32(-1) == errorNumber &&
                  SameText(read(kErrorMessage).AsString(), message) &&
                  SameText(read(kRuleDescription).AsString(), description);
      if (same && shape) {
        const IGeometryPtr storedShape = ObjectOf(IFeaturePtr(stored), &IFeature::get_Shape);
        VARIANT_BOOL equal = VARIANT_FALSE;
        const IRelationalOperatorPtr relation(shape);
        // A missing stored shape, a missing operator or a failed comparison all count as a
        // difference, so in doubt the error is written again.
        same = storedShape && relation && SUCCEEDED(relation->Equals(storedShape, &equal)) && equal;
      }
      // An unchanged error is not stored again, which saves a write for each row that keeps
      // failing in the same way.
      if (same) return S_OK;
      const IRowBufferImplPtr values(stored);
      if (!values) return E_NOINTERFACE;
      // The update touches number, message, description and shape. The exception mark is left
      // alone, so an exception stays one when its rule fails again.
      RETURN_IF_FAILED(values->put_InternalValue(indexes[kErrorNumber], Variant(errorNumber)));
      RETURN_IF_FAILED(values->put_InternalValue(indexes[kErrorMessage], Variant(message)));
      RETURN_IF_FAILED(values->put_InternalValue(indexes[kRuleDescription], Variant(description)));
      if (target.isFeature) {
        const IFeatureBufferInternalPtr shapes(stored);
        if (!shapes) return E_NOINTERFACE;
        RETURN_IF_FAILED(shapes->putref_InternalShape(shape));
      }
      return stored->Store();
    }
  }

  // The error table keeps the row's id in 32 bits: a larger one would name another row.
  if (objectId > std::numeric_limits<int32_t>::max() ||
      objectId < std::numeric_limits<int32_t>::min()) {
    // An id of 2147483648, one above the largest 32-bit value, ends here before the buffer is
    // touched. Updates are not held to this, since they return earlier and do not write the row's
    // id.
    return kErrorObjectIdOverflow;
  }
  // The buffer comes from the open handles and is shared by the inserts into this table, so its
  // values must be set before InsertRow.
  const IRowBufferImplPtr buffer(target.buffer);
  if (!buffer) return E_NOINTERFACE;
  if (target.isFeature) {
    const IFeatureBufferInternalPtr shapes(target.buffer);
    if (!shapes) return E_NOINTERFACE;
    RETURN_IF_FAILED(shapes->putref_InternalShape(shape));
  }
  Variant globalId;
  const int32_t globalIdIndex =
      ValueOf(IClassImplPtr(source), &IClassImpl::get_GlobalIDFieldIndex, -1);
  // The pairs tie each value to its field, so their order is free. The empty Variant for the
  // global id only holds its place: the loop reads the real value from the row. A new error starts
  // with the exception mark at 0.
  const std::pair<ErrorField, Variant> values[] = {
      {kFeatureClassID, Variant(classId)},
      {kFeatureObjectID, Variant(static_cast<int32_t>(objectId))},
      {kFeatureGlobalID, Variant()},
      {kErrorNumber, Variant(errorNumber)},
      {kErrorMessage, Variant(message)},
      {kRuleType, Variant(static_cast<int32_t>(ValueOf(rule, &IGPAttributeRule::get_Type)))},
      {kRuleName, Variant(ruleName)},
      {kRuleID, Variant(ValueOf(rule, &IGPAttributeRule::get_ID, -1))},
      {kRuleDescription, Variant(description)},
      {kSeverity, Variant(ValueOf(rule, &IGPAttributeRule::get_Severity, 0))},
      {kIsException, Variant(int32_t{0})},
  };
  for (const auto& [field, value] : values) {
    if (field == kFeatureGlobalID) {
      // A class without a global id field leaves the column unset; its errors are then found by
      // object id.
      if (globalIdIndex < 0) continue;
      RETURN_IF_FAILED(row->get_Value(globalIdIndex, &globalId));
      RETURN_IF_FAILED(buffer->put_InternalValue(indexes[field], globalId));
      continue;
    }
    RETURN_IF_FAILED(buffer->put_InternalValue(indexes[field], value));
  }
  // Receives the id of the new error row. The cache keeps it, so that the next failure of this
  // rule on the row can fetch that error with GetRow.
  Variant errorObjectId;
  RETURN_IF_FAILED(inserter->InsertRow(target.buffer, &errorObjectId));

  const int32_t ownGlobalId = owner_.Fields().globalId.index;
  Variant ownGlobalIdValue;
  if (ownGlobalId >= 0) row->get_Value(ownGlobalId, &ownGlobalIdValue);
  // Makes the new error known without reading the table again. The members stand in the same order
  // as in CacheValidationErrors: exception mark, global id, rule id, rule name, id of the error
  // row. The list for a row is created with its first error.
  cache_[objectId].push_back({false, ownGlobalIdValue.AsString(),
                              ValueOf(rule, &IGPAttributeRule::get_ID, -1), ruleName,
                              errorObjectId.AsInt64(-1)});
  return S_OK;
}

HRESULT ClassValidationErrors::CacheValidationErrors(IEnvelope* /*extent*/,
                                                     ISelectionSet* selection) {
  if (!AllTablesOpen()) return kErrorFeatureClassNotFound;
  // Whatever was cached before is dropped, including the marks that FailedAgainAsException reads.
  // This comes after the check for open tables, so a refused call keeps the old cache.
  cache_.clear();
  // The error table is read for this class only. With a selection the condition is narrowed
  // further to the selected object ids; an empty clause leaves the class condition alone.
  String where =
      Format(u"%s = %d", c_fnValidationErrorsFeatureClassID, owner_.Identity().objectClassId);
  if (selection) {
    std::vector<int64_t> ids;
    RETURN_IF_FAILED(ReadAll(selection, ids));
    BString clause;
    RETURN_IF_FAILED(
        KivCoreUtil::GetInClauseWithObjectIDs(c_fnValidationErrorsFeatureObjectID, ids, &clause));
    if (!clause.View().empty()) where += Format(u" AND %s", clause.View());
  }
  Target target;
  const HRESULT chosen = ChooseTarget(target);
  // A class whose shape type has no error table ends with an empty cache and success.
  if (chosen != S_OK) return FAILED(chosen) ? chosen : S_OK;

  // The cache entry below picks its values by position in this list: 0 rule name, 1 rule id, 2
  // source object id, 3 global id, 4 exception mark, 5 id of the error row. Change the order in
  // both places together.
  constexpr TextView kRead[] = {
      c_fnValidationErrorsRuleName,        c_fnValidationErrorsRuleID,
      c_fnValidationErrorsFeatureObjectID, c_fnValidationErrorsFeatureGlobalID,
      c_fnValidationErrorsIsException,     c_fnValidationErrorsObjectID};
  String subFields;
  for (const TextView name : kRead) subFields += (subFields.empty() ? u"" : u", ") + String(name);
  ICursorPtr cursor;
  RETURN_IF_FAILED(target.table->Search(MakeQueryFilter(where, subFields), VARIANT_TRUE, &cursor));
  // Positions are asked of the cursor, because it returns a chosen list of fields and not the
  // whole table.
  int32_t at[std::size(kRead)];
  for (size_t i = 0; i < std::size(kRead); ++i)
    RETURN_IF_FAILED(cursor->FindField(kRead[i], &at[i]));
  return ForEachRow(cursor, [&](IRow* error) -> HRESULT {
    Variant values[std::size(kRead)];
    for (size_t i = 0; i < std::size(kRead); ++i)
      RETURN_IF_FAILED(error->get_Value(at[i], &values[i]));
    // Two errors on source row 7 end up as two entries in the list under key 7.
    cache_[values[2].AsInt64(-1)].push_back({values[4].AsInt32() != 0, values[3].AsString(),
                                             values[1].AsInt32(-1), values[0].AsString(),
                                             values[5].AsInt64(-1)});
    return S_OK;
  });
}

// Tells through hasErrors whether another rule still has an open error on the row. If this rule
// passed, that is, errorText is empty, its exceptions are added to resolved. Example: the row has
// an exception of rule A and an error of rule B. Called for A without error text, it adds A to
// resolved and, as B is not listed there, answers true.
HRESULT ClassValidationErrors::HasAnyErrors(IGPAttributeRule* rule, IRow* row, TextView errorText,
                                            ResolvedErrors& resolved, VARIANT_BOOL* hasErrors) {
  if (!row || !rule || !hasErrors) return E_INVALIDARG;
  *hasErrors = VARIANT_FALSE;
  const String ruleName = NameOf(rule);
  int64_t objectId = -1;
  RETURN_IF_FAILED(row->get_OID(&objectId));
  const auto cached = cache_.find(objectId);
  // No cached entry means no known error, so the answer stays false.
  if (cached == cache_.end()) return S_OK;
  for (const CachedError& entry : cached->second) {
    const bool thisRule = SameText(entry.ruleName, ruleName);
    if (thisRule && entry.isException) {
      if (errorText.empty()) resolved.emplace_back(entry.ruleId, entry.featureGlobalId);
      continue;
    }
    // Entries of the rule being checked say nothing about the other rules, and exceptions of other
    // rules do not count as errors.
    if (thisRule || entry.isException) continue;
    // An error counts as resolved only if both the rule id and the global id match; the rule id
    // alone could belong to another row's error.
    const bool listed = std::ranges::any_of(resolved, [&](const auto& pair) {
      return pair.first == entry.ruleId && SameText(pair.second, entry.featureGlobalId);
    });
    if (listed) continue;
    *hasErrors = VARIANT_TRUE;
    break;
  }
  return S_OK;
}

// True only if recording has met a stored exception of this rule on the row since the cache was
// last loaded.
bool ClassValidationErrors::FailedAgainAsException(IGPAttributeRule* rule, int64_t objectId) const {
  const auto cached = cache_.find(objectId);
  if (cached == cache_.end()) return false;
  const String ruleName = NameOf(rule);
  return std::ranges::any_of(cached->second, [&](const CachedError& entry) {
    return entry.failedAgainAsException && SameText(entry.ruleName, ruleName);
  });
}

// ---- Deleting --------------------------------------------------------------------------------

HRESULT ClassValidationErrors::WritesErrors(bool enabledOnly, bool& writes) {
  writes = false;
  if (owner_.AttributeRules().HasNoRules()) return S_OK;
  // Both getters share one signature, so a member pointer picks the question and the two calls
  // below stay the same.
  const auto ask = enabledOnly ? &FdbClass::get_HasEnabledAttributeRulesByType
                               : &FdbClass::get_HasAttributeRulesByType;
  VARIANT_BOOL calculation = VARIANT_FALSE, validation = VARIANT_FALSE;
  // Only calculation and validation rules are asked about. Constraint rules do not count, in line
  // with DeleteErrorFeaturesByAttributeRule, which has nothing to delete for them.
  RETURN_IF_FAILED((owner_.*ask)(qeltARTCalculation, VARIANT_TRUE, &calculation));
  RETURN_IF_FAILED((owner_.*ask)(qeltARTValidation, VARIANT_TRUE, &validation));
  writes = calculation || validation;
  return S_OK;
}

HRESULT ClassValidationErrors::DeletedByDeleteEvents(bool& deleted) {
  deleted = false;
  // With attribute rules switched off the answer is false without looking at the rules.
  return owner_.AttributeRules().enabled ? WritesErrors(true, deleted) : S_OK;
}

// The statement is a function of the table name, so one statement can be run against several error
// tables.
HRESULT ClassValidationErrors::ExecuteOnErrorTable(ITable* errors,
                                                   const DeleteStatement& statement) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(owner_.get_Workspace(&workspace));
  return workspace->ExecuteSQL(statement(NameOf(IDatasetPtr(errors))));
}

HRESULT ClassValidationErrors::DeleteErrorFeaturesBySourceFeature(IRow* row) {
  if (!row) return E_INVALIDARG;
  const int32_t globalId = owner_.Fields().globalId.index;
  Variant value;
  if (globalId >= 0) RETURN_IF_FAILED(row->get_Value(globalId, &value));
  SourceRows rows;
  // The global id is preferred. The object id stands in when the class has no such field or the
  // row has no value in it.
  if (value.IsNullOrEmpty()) {
    RETURN_IF_FAILED(row->get_OID(&rows.objectIds.emplace_back()));
  } else {
    rows.globalIds.push_back(value.AsString());
  }
  return DeleteErrorFeaturesBySourceRows(rows);
}

HRESULT ClassValidationErrors::DeleteErrorFeaturesBySourceObjectId(int64_t objectId) {
  // The span covers the parameter itself, which lives until the call returns.
  return DeleteErrorFeaturesBySourceObjectIds({&objectId, 1});
}

HRESULT ClassValidationErrors::DeleteErrorFeaturesBySourceObjectIds(
    std::span<const int64_t> objectIds) {
  if (objectIds.empty()) return S_OK;
  SourceRows rows;
  const SpecialField& globalId = owner_.Fields().globalId;
  // Without a global id field there is nothing to look up, and the object ids are used as they
  // are.
  if (globalId.index < 0) {
    rows.objectIds.assign(objectIds.begin(), objectIds.end());
    return DeleteErrorFeaturesBySourceRows(rows);
  }
  // The error tables are indexed by the global id, so the rows' own global ids find their errors
  // without a search of every error.
  bool writes = false;
  // Asked before the search, so a class whose enabled rules write no errors is spared a query.
  RETURN_IF_FAILED(WritesErrors(true, writes));
  if (!writes) return S_OK;
  FieldCache& fields = owner_.Fields();
  const SpecialField& oid = fields.oid;
  const String oidName = fields.OidQueryName();
  BString clause;
  RETURN_IF_FAILED(KivCoreUtil::GetInClauseWithObjectIDs(oidName, objectIds, &clause));
  ICursorPtr cursor;
  RETURN_IF_FAILED(static_cast<ITable*>(&owner_)->Search(
      MakeQueryFilter(clause.View(), Format(u"%s, %s", oidName, fields.QueryName(globalId.name))),
      VARIANT_TRUE, &cursor));
  int32_t at[2] = {-1, -1};
  RETURN_IF_FAILED(cursor->FindField(oid.name, &at[0]));
  RETURN_IF_FAILED(cursor->FindField(globalId.name, &at[1]));
  // Holds only the rows that gave a global id. For ids 4, 5 and 6, where 4 has a global id, 5 has
  // none and 6 is gone, found is {4}: 4 goes by global id, 5 and 6 by object id.
  std::set<int64_t> found;
  RETURN_IF_FAILED(ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    Variant values[2];
    for (size_t i = 0; i < std::size(at); ++i) RETURN_IF_FAILED(row->get_Value(at[i], &values[i]));
    if (values[1].IsNullOrEmpty()) return S_OK;
    found.insert(values[0].AsInt64(-1));
    rows.globalIds.push_back(values[1].AsString());
    return S_OK;
  }));
  // A row without a global id, or one no longer found, is known by its object id alone.
  for (const int64_t id : objectIds) {
    if (!found.contains(id)) rows.objectIds.push_back(id);
  }
  return DeleteErrorFeaturesBySourceRows(rows);
}

// Runs up to two deletes, one by global id and one by object id. S_FALSE means that the fitting
// error table is not open.
HRESULT ClassValidationErrors::DeleteErrorFeaturesBySourceRows(const SourceRows& rows) {
  if (rows.objectIds.empty() && rows.globalIds.empty()) return S_OK;
  bool writes = false;
  RETURN_IF_FAILED(WritesErrors(true, writes));
  if (!writes) return S_OK;
  Target target;
  const HRESULT chosen = ChooseTarget(target);
  if (chosen != S_OK) return FAILED(chosen) ? chosen : S_OK;
  if (!target.table) return S_FALSE;
  // Object ids are unique only within a class. Without the class condition, deleting for row 5
  // here would also remove the errors of row 5 in other classes.
  const auto deleteWhere = [&](TextView clause) {
    return target.table->DeleteSearchedRows(
        MakeQueryFilter(Format(u"%s = %d AND %s", c_fnValidationErrorsFeatureClassID,
                               owner_.Identity().objectClassId, clause)));
  };
  BString clause;
  if (!rows.globalIds.empty()) {
    RETURN_IF_FAILED(KivCoreUtil::GetInClauseWithGlobalIDs(c_fnValidationErrorsFeatureGlobalID,
                                                           rows.globalIds, &clause));
    RETURN_IF_FAILED(deleteWhere(clause.View()));
  }
  if (!rows.objectIds.empty()) {
    RETURN_IF_FAILED(KivCoreUtil::GetInClauseWithObjectIDs(c_fnValidationErrorsFeatureObjectID,
                                                           rows.objectIds, &clause));
    RETURN_IF_FAILED(deleteWhere(clause.View()));
  }
  return S_OK;
}

HRESULT ClassValidationErrors::DeleteErrorFeaturesByAttributeRule(IGPAttributeRule* rule,
                                                                  bool keepExceptions) {
  if (!rule) return E_INVALIDARG;
  const auto type = ValueOf(rule, &IGPAttributeRule::get_Type);
  // Constraint rules and calculation rules that are not batch leave no error rows, so there is
  // nothing to delete.
  if (type == qeltARTConstraint ||
      (type == qeltARTCalculation && !FlagOf(rule, &IGPAttributeRule::get_Batch))) {
    return S_OK;
  }
  const int32_t category = ValueOf(rule, &IGPAttributeRule::get_Category, -1);
  const IPropertySetPtr parameters = ObjectOf(rule, &IGPAttributeRule::get_CheckParameters);
  const bool composite = VettorUtilities::IsCompositeRule(parameters);
  // For a composite rule of this category the errors are looked up by the id in its check
  // parameters instead of the rule's own id.
  const int32_t ruleId = category == 9 && composite
                             ? VettorUtilities::GetCompositeRuleID(parameters)
                             : ValueOf(rule, &IGPAttributeRule::get_ID, -1);
  // With keepExceptions the statement gains a condition that the exception mark is 0, so for rule
  // 15 its plain errors go and the rows marked as exceptions stay.
  const DeleteStatement where = [&](const String& table) {
    return keepExceptions
               ? Format(u"DELETE FROM %s WHERE %s = %d AND %s = %d", table,
                        c_fnValidationErrorsRuleID, ruleId, c_fnValidationErrorsIsException, 0)
               : Format(u"DELETE FROM %s WHERE %s = %d", table, c_fnValidationErrorsRuleID, ruleId);
  };

  Target own;
  const HRESULT chosen = ChooseTarget(own);
  if (FAILED(chosen)) return chosen;
  // Rules outside data quality write to the class's own target only. S_FALSE from ChooseTarget
  // matters just here, since the data-quality branch takes its tables from the rule.
  if (!AttributeRuleUtil::IsDataVettorRule(category)) {
    if (chosen != S_OK) return S_OK;
    return own.table ? ExecuteOnErrorTable(own.table, where) : S_FALSE;
  }

  // A data-quality check may have written into several tables.
  std::set<qeltValidationErrorType> kinds;
  RETURN_IF_FAILED(
      AttributeRuleUtil::GetPossibleErrorTypesByRule(static_cast<ITable*>(&owner_), rule, kinds));
  const ValidationErrorHandles& handles = owner_.AttributeRules().errorTables;
  for (const auto kind : kinds) {
    // The object table has a handle of its own; the other kinds map to slots one lower, as in
    // ChooseTarget.
    ITablePtr table = kind == qeltVETObject
                          ? handles.objects
                          : ITablePtr(handles.features[static_cast<size_t>(kind) - 1]);
    // A kind whose table is not open has no rows of this rule to lose.
    if (table) RETURN_IF_FAILED(ExecuteOnErrorTable(table, where));
  }
  return S_OK;
}

// Deletes every error of the class, exceptions included. A workspace without attribute rules is
// left alone with S_OK.
HRESULT ClassValidationErrors::DeleteErrorFeaturesByTable() {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(owner_.get_Workspace(&workspace));
  if (!AttributeRuleUtil::SupportAttributeRule(workspace)) return S_OK;
  bool writes = false;
  // Disabled rules count here too, because errors they wrote while enabled may still be stored.
  RETURN_IF_FAILED(WritesErrors(false, writes));
  if (!writes) return S_OK;
  Target target;
  const HRESULT chosen = ChooseTarget(target);
  if (chosen != S_OK) return FAILED(chosen) ? chosen : S_OK;
  if (!target.table) return S_FALSE;
  const int32_t classId = owner_.Identity().objectClassId;
  return ExecuteOnErrorTable(target.table, [&](const String& table) {
    return Format(u"DELETE FROM %s WHERE %s = %d", table, c_fnValidationErrorsFeatureClassID,
                  classId);
  });
}

}  // namespace morvath
