// The tables of validation errors: opening them, deleting the errors that a validation run found
// no longer to hold, and the updates that a reviewer asks for.

#include <set>
#include <unordered_map>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/sql_literals.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/names/dataset_columns.h"
#include "morvath/model/names/validation_names.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/networks/associations/association_table.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/rules/error_states.h"
#include "morvath/rules/evaluation/rule_messages.h"
#include "morvath/rules/quality/quality_rules.h"
#include "morvath/rules/validation_error_tables.h"
#include "morvath/rules/visual_review/visual_review.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {
namespace {

/// How many errors one statement deletes.
constexpr size_t kTermsPerStatement = 9999;
constexpr size_t kReservedClause = 780000;

constexpr TextView kIsException = u"IsException";
constexpr TextView kIsResolved = u"ISRESOLVED";

// Codes of the error status domain.
constexpr int32_t kStatusReviewed = 1;
constexpr int32_t kStatusAcceptable = 4;
constexpr int32_t kStatusUnacceptable = 6;

constexpr qeltValidationErrorType kErrorTypes[] = {qeltVETObject, qeltVETPoint, qeltVETLine,
                                                   qeltVETPolygon};

HRESULT ReadFields(IPropertySet* fields, AttributeRuleUtil::ErrorFieldValues& values) {
  IStringArrayPtr names;
  IVariantArrayPtr contents;
  if (FAILED(fields->GetAllProperties(&names, &contents))) return E_INVALIDARG;
  std::vector<String> nameList;
  std::vector<Variant> valueList;
  if (FAILED(ReadAll(names, nameList)) || FAILED(ReadAll(contents, valueList)) ||
      nameList.size() != valueList.size()) {
    return E_INVALIDARG;
  }
  for (size_t i = 0; i < nameList.size(); ++i) {
    values.emplace_back(std::move(nameList[i]), std::move(valueList[i]));
  }
  return S_OK;
}

/// The rows of one error table that an update request names, with what to write into each.
class ErrorRowUpdate {
 public:
  ErrorRowUpdate(FdbWorkspace& workspace, ITable& errors,
                 const std::map<String, AttributeRuleUtil::ErrorFieldValues>& requested,
                 std::unordered_map<int32_t, bool>& classHasQualityRules,
                 std::set<int32_t>& qualityRuleIds)
      : workspace_(workspace),
        errors_(errors),
        requested_(requested),
        classHasQualityRules_(classHasQualityRules),
        qualityRuleIds_(qualityRuleIds) {
    // Keys are matched to rows by the GUID they stand for, whatever their case.
    for (const auto& [key, values] : requested) byGlobalId_[ParseGuidOrNull(key)] = &values;
  }

  HRESULT Run(IQueryFilter& filter) {
    std::vector<GUID> ids;
    for (const auto& [id, values] : byGlobalId_) ids.push_back(id);
    BString clause;
    RETURN_IF_FAILED(UtilityNetworkAssociationsUtil::GetInClause(c_fnGlobalID, ids, &clause));
    const IFieldsPtr fields = ObjectOf(&errors_, &ITable::get_Fields);
    const int32_t count = ValueOf(fields, &IFields::get_FieldCount, 0);
    for (int32_t i = 0; i < count; ++i) {
      IFieldPtr field;
      if (fields) fields->get_Field(i, &field);
      fieldIndexes_.emplace(NameOf(field), i);
    }
    RETURN_IF_FAILED(filter.put_WhereClause(clause.View()));
    ICursorPtr cursor;
    RETURN_IF_FAILED(errors_.Search(&filter, VARIANT_FALSE, &cursor));
    globalIdIndex_ = ValueOf(IClassImplPtr(&errors_), &IClassImpl::get_GlobalIDFieldIndex, -1);
    return ForEachRow(cursor, [&](IRow* row) { return Update(row); });
  }

 private:
  int32_t IndexOf(TextView name) const {
    const auto found = fieldIndexes_.find(String(name));
    return found == fieldIndexes_.end() ? -1 : found->second;
  }

  /// Empty when the table lacks the field.
  HRESULT Read(IRow* row, TextView name, Variant& value) const {
    const int32_t index = IndexOf(name);
    return index < 0 ? S_OK : row->get_Value(index, &value);
  }

  /// What the request writes into the row of that global id. A key spelled as the row spells it
  /// comes first; another that stands for the same GUID, in other letter case, serves otherwise.
  const AttributeRuleUtil::ErrorFieldValues& ValuesFor(const String& globalId) const {
    static const AttributeRuleUtil::ErrorFieldValues kNothing;
    if (const auto exact = requested_.find(globalId); exact != requested_.end()) {
      return exact->second;
    }
    const auto found = byGlobalId_.find(ParseGuidOrNull(globalId));
    return found == byGlobalId_.end() ? kNothing : *found->second;
  }

  HRESULT ClassHasQualityRules(int32_t classId, bool& has) {
    if (const auto known = classHasQualityRules_.find(classId);
        known != classHasQualityRules_.end()) {
      has = known->second;
      return S_OK;
    }
    RETURN_IF_FAILED(
        AttributeRuleUtil::CollectDataVettorRules(&workspace_, classId, qualityRuleIds_, &has));
    classHasQualityRules_.emplace(classId, has);
    return S_OK;
  }

  HRESULT Update(IRow* row) {
    Variant globalId;
    if (globalIdIndex_ >= 0) RETURN_IF_FAILED(row->get_Value(globalIdIndex_, &globalId));
    const AttributeRuleUtil::ErrorFieldValues& values = ValuesFor(globalId.AsString());

    Variant statusValue, classIdValue, ruleIdValue;
    RETURN_IF_FAILED(Read(row, c_fnValidationErrorsErrorStatus, statusValue));
    RETURN_IF_FAILED(Read(row, c_fnValidationErrorsFeatureClassID, classIdValue));
    const auto status = ToInt32(statusValue);  // none until a reviewer sets one
    const auto classId = ToInt32(classIdValue);
    if (!classId) return E_FAIL;
    bool hasQualityRules = false;
    RETURN_IF_FAILED(ClassHasQualityRules(*classId, hasQualityRules));
    RETURN_IF_FAILED(Read(row, c_fnValidationErrorsRuleID, ruleIdValue));
    const int32_t ruleId = ruleIdValue.AsInt32(-1);
    const bool qualityRule = qualityRuleIds_.contains(ruleId);

    bool stateApplied = false;
    for (const auto& [name, value] : values) {
      const bool isException = CompareNoCase(name, kIsException) == 0;
      const bool isResolved = CompareNoCase(name, kIsResolved) == 0;
      if (isException || isResolved) {
        if (stateApplied) continue;
        stateApplied = true;
        const bool on = value.AsInt32() != 0;
        const int16_t flag = on ? VARIANT_TRUE : VARIANT_FALSE;
        if (isException) {
          if (status == kStatusAcceptable) return kErrorAcceptedErrorCannotBeException;
          RETURN_IF_FAILED(AttributeRuleUtil::UpdateValidationStatusIsException(
              &workspace_, row, flag, hasQualityRules));
          if (qualityRule) {
            RETURN_IF_FAILED(AttributeRuleUtil::UpdateDataVettorErrorIsException(
                row, values, fieldIndexes_, on));
          }
          if (const int32_t index = IndexOf(name); index >= 0) {
            RETURN_IF_FAILED(row->put_Value(index, value));
          }
        } else {
          if (status != kStatusReviewed && status != kStatusAcceptable &&
              status != kStatusUnacceptable) {
            return kErrorAcceptedErrorCannotBeException;
          }
          RETURN_IF_FAILED(AttributeRuleUtil::UpdateValidationStatusIsResolved(
              &workspace_, row, flag, hasQualityRules));
          if (qualityRule) {
            RETURN_IF_FAILED(
                AttributeRuleUtil::UpdateDataVettorErrorIsResolved(row, values, fieldIndexes_, on));
          }
        }
        continue;
      }
      // A value that the field refuses, or a field that the table lacks, is passed over.
      if (const int32_t index = IndexOf(name); index >= 0) row->put_Value(index, value);
    }
    return row->Store();
  }

  FdbWorkspace& workspace_;
  ITable& errors_;
  const std::map<String, AttributeRuleUtil::ErrorFieldValues>& requested_;
  std::map<GUID, const AttributeRuleUtil::ErrorFieldValues*> byGlobalId_;
  AttributeRuleUtil::ErrorFieldIndexes fieldIndexes_;
  int32_t globalIdIndex_ = -1;
  std::unordered_map<int32_t, bool>& classHasQualityRules_;
  std::set<int32_t>& qualityRuleIds_;
};

}  // namespace

HRESULT FdbWorkspace::InsertVisualReviewErrors(qeltValidationErrorCategory category,
                                               IArray* errors) {
  return AttributeRuleUtil::VisualReview::InsertVisualReviewErrors(this, category, errors);
}

HRESULT FdbWorkspace::get_ErrorTable(qeltValidationErrorType type, ITable** table) {
  return AttributeRuleUtil::OpenValidationErrorTable(this, type, table);
}

HRESULT FdbWorkspace::RemoveErrorsNoLongerInvalid(ErrorsToRemove& errors, int32_t* cleaned) {
  if (!cleaned) return E_POINTER;
  *cleaned = 0;
  const IQueryFilterPtr filter = MakeQueryFilter();
  if (!filter) return E_OUTOFMEMORY;
  for (const auto type : kErrorTypes) {
    const auto listed = errors.find(type);
    if (listed == errors.end()) continue;
    ITablePtr table;
    RETURN_IF_FAILED(get_ErrorTable(type, &table));
    const ResolvedErrors& list = listed->second;
    *cleaned += static_cast<int32_t>(list.size());
    String clause;
    clause.reserve(kReservedClause);
    size_t terms = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      if (terms > 0) clause += u" OR ";
      clause += Format(u"(%s = %d AND %s = %s)", c_fnValidationErrorsRuleID, list[i].first,
                       c_fnValidationErrorsFeatureGlobalID, StringLiteral(list[i].second));
      if (++terms < kTermsPerStatement && i + 1 < list.size()) continue;
      RETURN_IF_FAILED(filter->put_WhereClause(clause));
      RETURN_IF_FAILED(table->DeleteSearchedRows(filter));
      clause.clear();
      terms = 0;
    }
  }
  return S_OK;
}

HRESULT FdbWorkspace::ParseUpdateErrorsMap(IArray* request, UpdateErrorsParams& params) {
  if (!request) return E_INVALIDARG;
  int32_t count = 0;
  RETURN_IF_FAILED(request->get_Count(&count));
  for (int32_t i = 0; i < count; ++i) {
    IUnknownPtr element;
    RETURN_IF_FAILED(request->get_Element(i, &element));
    const IPropertySetPtr entry(element);
    if (!entry) return E_INVALIDARG;
    Variant errorType, features;
    RETURN_IF_FAILED(entry->GetProperty(u"errorType", &errorType));
    RETURN_IF_FAILED(entry->GetProperty(u"features", &features));
    const auto type = errorType.vt == VT_BSTR ? std::nullopt : ToInt32(errorType);
    if (!type || *type < qeltVETObject || *type > qeltVETPolygon) return E_INVALIDARG;
    const IArrayPtr rows = ObjectOf<IArray>(features);
    if (!rows) return E_INVALIDARG;

    std::map<String, AttributeRuleUtil::ErrorFieldValues> fresh;
    int32_t rowCount = 0;
    RETURN_IF_FAILED(rows->get_Count(&rowCount));
    for (int32_t k = 0; k < rowCount; ++k) {
      IUnknownPtr item;
      RETURN_IF_FAILED(rows->get_Element(k, &item));
      const IPropertySetPtr feature(item);
      if (!feature) return E_INVALIDARG;
      Variant globalId, fields;
      RETURN_IF_FAILED(feature->GetProperty(c_fnGlobalID, &globalId));
      RETURN_IF_FAILED(feature->GetProperty(u"fields", &fields));
      const IPropertySetPtr values =
          fields.vt == VT_UNKNOWN ? ObjectOf<IPropertySet>(fields) : IPropertySetPtr();
      if (!values || globalId.vt != VT_BSTR) return E_INVALIDARG;
      AttributeRuleUtil::ErrorFieldValues list;
      RETURN_IF_FAILED(ReadFields(values, list));
      fresh[String(TextOf(globalId))] = std::move(list);
    }
    params.errors[static_cast<size_t>(*type)] = std::move(fresh);
  }
  return S_OK;
}

HRESULT FdbWorkspace::UpdateErrors(IArray* request) {
  const IWorkspaceEdit2Ptr edit(static_cast<IWorkspace*>(this));
  const IQueryFilterPtr filter = MakeQueryFilter();
  if (!filter) return E_OUTOFMEMORY;
  UpdateErrorsParams params;
  RETURN_IF_FAILED(ParseUpdateErrorsMap(request, params));

  std::unordered_map<int32_t, bool> classHasQualityRules;
  std::set<int32_t> qualityRuleIds;
  const auto update = [&]() -> HRESULT {
    for (const auto type : kErrorTypes) {
      const auto& requested = params.errors[static_cast<size_t>(type)];
      if (requested.empty()) continue;
      ITablePtr table;
      RETURN_IF_FAILED(get_ErrorTable(type, &table));
      ErrorRowUpdate rows(*this, *table, requested, classHasQualityRules, qualityRuleIds);
      RETURN_IF_FAILED(rows.Run(*filter));
    }
    return S_OK;
  };
  const HRESULT updated = update();
  if (SUCCEEDED(updated)) return S_OK;
  // None of the session's edits may stay half made.
  if (edit) {
    edit->AbortEditOperation();
    edit->StopEditing(VARIANT_FALSE);
  }
  return updated;
}

}  // namespace morvath
