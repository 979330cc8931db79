// The rules of a record: their filters, the fields that they read, and the requests for
// additional features.

#include <unordered_set>

#include "morvath/linearref/definition/lrs.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/errors/sql.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/quality/manager/clause_text.h"
#include "morvath/quality/manager/data_manager_record.h"
#include "morvath/quality/utilities/check_logging.h"
#include "morvath/quality/utilities/quality_names.h"
#include "morvath/quality/utilities/rule_parameters.h"
#include "morvath/quality/utilities/where_clause_comparisons.h"
#include "morvath/sql/parser/sql_parse.h"
#include "morvath/sql/tree/roots.h"
#include "morvath/sql/tree/symbol_table.h"

namespace morvath {
namespace {

// Matches no row. It stands in for a clause that can't be parsed, because an empty clause means no
// filter and would let the rule read every row.
constexpr char16_t kNothing[] = u"1 <> 1";

/// The parameter's text; nothing when it is missing or no text.
std::optional<String> TextParameter(IGPAttributeRule* rule, TextView name) {
  const Variant value = VettorUtilities::GetRuleParameter(rule, name);
  if (value.vt != VT_BSTR) return std::nullopt;
  return String(BstrView(value.bstrVal));
}

String FieldName(IField* field) {
  BString name;
  if (field) field->get_Name(&name);
  return String(name.View());
}

}  // namespace

// The field is looked up under one name and stored under another, since a clause may use a staged
// name that the dataset lacks. For Shape_Area the lookup is the dataset's own area field, while
// the stored name stays Shape_Area.
std::optional<RuleFieldInfo> VettorDataManagerRecord::FindRuleField(IFields* fields,
                                                                    const String& lookup,
                                                                    const String& name) {
  int32_t index = -1;
  if (!fields || FAILED(fields->FindField(lookup, &index)) || index < 0) return std::nullopt;
  IFieldPtr field;
  fields->get_Field(index, &field);
  qeltFieldType type = qeltFieldTypeUnknown;
  if (field) field->get_Type(&type);
  return RuleFieldInfo{index, type, name};
}

IFieldsPtr VettorDataManagerRecord::Fields() const {
  IFieldsPtr fields;
  if (const ITablePtr table{m_Dataset}) table->get_Fields(&fields);
  return fields;
}

// Succeeds whatever the dataset is: one that is no feature class, or has no such fields, yields
// empty names. Either output pointer may be null.
HRESULT VettorDataManagerRecord::GetAreaAndLengthFieldNames(BSTR* area, BSTR* length) const {
  const IFeatureClassPtr features(m_Dataset);
  IFieldPtr areaField, lengthField;
  if (features) {
    features->get_AreaField(&areaField);
    features->get_LengthField(&lengthField);
  }
  if (area) Answer(area, FieldName(areaField));
  if (length) Answer(length, FieldName(lengthField));
  return S_OK;
}

// Undoes the renaming of ReplaceShapeFieldName: a staged name goes in, the dataset's name comes
// out. An empty result means that the name was not staged and can be used as it is.
String VettorDataManagerRecord::GetRealShapeFieldName(const String& name) const {
  const auto found = m_ShapeFieldNames.find(name);
  return found == m_ShapeFieldNames.end() ? String() : found->second;
}

std::unordered_set<String> VettorDataManagerRecord::GetGlobalIDRuleFieldNames() const {
  std::unordered_set<String> names;
  for (const auto& [ruleId, fields] : m_RuleFields) {
    for (const auto& field : fields) {
      if (field.type == qeltFieldTypeGUID || field.type == qeltFieldTypeGlobalID) {
        names.insert(field.name);
      }
    }
  }
  return names;
}

// Rewrites the clause in place and remembers the pair when a replacement took place. The map
// belongs to the record, so a name staged for one rule also resolves for later ones.
void VettorDataManagerRecord::ReplaceShapeFieldName(String& clause, TextView fieldName,
                                                    TextView stagedName) {
  if (fieldName.empty()) return;
  if (VettorClauseText::ReplaceWholeName(clause, fieldName, stagedName)) {
    m_ShapeFieldNames[String(stagedName)] = String(fieldName);
  }
}

// One unknown column fails the whole clause, and by then earlier columns may already be in the
// output. Callers therefore pass a local vector and copy it into m_RuleFields on success.
HRESULT VettorDataManagerRecord::CollectClauseFields(const String& clause,
                                                     std::vector<RuleFieldInfo>& fields) const {
  SqlParse::Owned<SqlNodeWhere> where;
  if (SqlParse().ParseWhereClause(clause, where) != eSuccess || !where) return kErrorInvalidSql;
  std::vector<String> columns;
  if (!where->symbolTable || !where->symbolTable->GetColumnNames(columns)) return E_FAIL;
  const IFieldsPtr datasetFields = Fields();
  if (!datasetFields) return E_FAIL;
  for (const String& column : columns) {
    const String real = GetRealShapeFieldName(column);
    const auto field = FindRuleField(datasetFields, real.empty() ? column : real, column);
    if (!field) return E_FAIL;
    fields.push_back(*field);
  }
  return S_OK;
}

// Validates a filter and prepares its rewritten form; the callers put the original text into the
// plain map themselves. With an area field named AREA, "AREA > 100" becomes "Shape_Area > 100",
// and the field is recorded as Shape_Area with the index of AREA.
HRESULT VettorDataManagerRecord::StoreClause(int32_t ruleId, String clause, bool secondary) {
  ClauseMap& sanitized = secondary ? m_SanitizedSecondaryWhereClauses : m_SanitizedWhereClauses;
  // Whatever was kept for the store belongs to the clause that this one replaces.
  sanitized.erase(ruleId);
  BString area, length;
  GetAreaAndLengthFieldNames(&area, &length);
  const String original = clause;
  ReplaceShapeFieldName(clause, area.View(), u"Shape_Area");
  ReplaceShapeFieldName(clause, length.View(), u"Shape_Length");
  const HRESULT dates = SanitizeDateTimeQueries(clause);
  if (FAILED(dates)) return dates;
  std::vector<RuleFieldInfo> fields;
  RETURN_IF_FAILED(CollectClauseFields(clause, fields));
  // The rewritten text is kept when the date step returns S_OK or the text has changed. Without an
  // entry here, the getters fall back to the plain clause.
  if (dates == S_OK || clause != original) sanitized[ruleId] = BString(clause);
  auto& ruleFields = m_RuleFields[ruleId];
  ruleFields.insert(ruleFields.end(), fields.begin(), fields.end());
  return S_OK;
}

// The restriction stays empty when the rule has no subtype (code -1) or the dataset has none. With
// the field Kind and code 3 it is "Kind = 3". A missing dataset is the one error, and it makes
// RegisterRule fail.
HRESULT VettorDataManagerRecord::BuildSubtypeRestriction(int32_t subtypeCode,
                                                         String& restriction) const {
  restriction.clear();
  if (!m_Dataset) return E_INVALIDARG;
  if (subtypeCode == -1) return S_OK;
  const ISubtypesPtr subtypes(m_Dataset);
  VARIANT_BOOL hasSubtype = VARIANT_FALSE;
  if (!subtypes || FAILED(subtypes->get_HasSubtype(&hasSubtype)) || !hasSubtype) return S_OK;
  restriction = Format(u"%s = %d", m_SubtypeFieldName, subtypeCode);
  return S_OK;
}

// Stores the rule's filters for the role that this record plays, then adds the fields that the
// rule reads. A filter that can't be parsed is logged and replaced, and registration goes on; a
// comparison or attribute list that can't be resolved returns E_FAIL, keeping what was stored
// before it.
HRESULT VettorDataManagerRecord::RegisterRule(IGPAttributeRule* rule, bool isPrimary,
                                              bool skipSecondaryFilter, bool skipLrsFields) {
  if (!rule) return E_INVALIDARG;
  const int64_t start = SteadyMilliseconds();
  int32_t id = -1;
  int32_t subtypeCode = -1;
  rule->get_ID(&id);
  rule->get_SubtypeCode(&subtypeCode);

  if (isPrimary) {
    const auto filter = TextParameter(rule, u"InputFilters");
    if (filter && !filter->empty()) {
      if (SUCCEEDED(StoreClause(id, *filter, false))) {
        // The plain map keeps the text as the rule gave it, since AppendToWhereClauseForRule
        // builds on it.
        m_WhereClauses[id] = BString(*filter);
      } else {
        VettorUtilities::AddLogMessage(
            Format(u"Failed to parse Sql clause for rule Id %d. Rule will be skipped", id), start);
        // StoreClause has already dropped any sanitized clause, so the getter returns this one and
        // the rule reads no rows.
        m_WhereClauses[id] = BString(kNothing);
      }
    } else {
      // The empty entry marks a rule without a filter. Dropping the sanitized clause stops one
      // from an earlier registration from taking precedence over it.
      m_WhereClauses[id] = BString();
      m_SanitizedWhereClauses.erase(id);
    }
    String restriction;
    if (FAILED(BuildSubtypeRestriction(subtypeCode, restriction))) return E_FAIL;
    // Stored even when empty, because GetSubtypeWhereClauseForRule fails while its map has no
    // entries.
    m_SubtypeWhereClauses[id] = BString(restriction);
    if (!restriction.empty()) {
      std::vector<RuleFieldInfo> fields;
      if (SUCCEEDED(CollectClauseFields(restriction, fields))) {
        auto& ruleFields = m_RuleFields[id];
        ruleFields.insert(ruleFields.end(), fields.begin(), fields.end());
      } else {
        VettorUtilities::AddLogMessage(
            Format(u"Failed to parse subtype where clause for rule Id %d. Rule will be skipped",
                   id),
            start);
        m_SubtypeWhereClauses[id] = BString(kNothing);
      }
    }
    if (m_RelationshipClassCache.empty()) CacheAllRelationshipClsses();
  } else if (!skipSecondaryFilter) {
    // With these defaults first, a rule without compare filters reads the compared rows
    // unfiltered. They also discard a clause set earlier through SetSecondaryWhereClauseForRule
    // for the same rule.
    m_SecondaryWhereClauses[id] = BString();
    m_SanitizedSecondaryWhereClauses.erase(id);
    const auto filter = TextParameter(rule, u"comparefilters");
    if (filter && !filter->empty()) {
      m_SecondaryWhereClauses[id] = BString(*filter);
      if (FAILED(StoreClause(id, *filter, true))) {
        VettorUtilities::AddLogMessage(
            Format(u"Failed to parse Sql clause for the secondary feature class for rule Id %d. "
                   u"secondary filtering will be ignored skipped",
                   id),
            start);
        // Unlike a primary filter, one that fails here falls back to no filter, so the compared
        // rows stay visible to the rule.
        m_SecondaryWhereClauses[id] = BString();
      }
    }
  }

  if (const auto comparison = TextParameter(rule, u"attributecomparison")) {
    if (FAILED(AddComparisonFieldsForRule(*comparison, id, !isPrimary))) return E_FAIL;
  }
  if (const auto ignored = TextParameter(rule, u"ignoreattributes")) {
    if (FAILED(AddAttributesToBeSynced(*ignored, id, true))) return E_FAIL;
  }
  if (const auto compared = TextParameter(rule, u"compareattributes")) {
    if (FAILED(AddAttributesToBeSynced(*compared, id, false))) return E_FAIL;
  }
  if (skipLrsFields) {
    if (isPrimary) ++m_PrimaryRuleCount;
    return S_OK;
  }
  // Both parameters must be present as text, though the content of the first isn't used. The
  // result of the call is ignored, so a dataset that fits no network still registers.
  const auto searchGoal = TextParameter(rule, u"searchgoal");
  const auto qualifiedFields = TextParameter(rule, u"QueryFullyQualifiedFields");
  if (searchGoal && qualifiedFields) {
    AddLinearReferencingFieldsForRule(*qualifiedFields, id, isPrimary, skipSecondaryFilter);
  }
  // The nested call passes isPrimary as false, so it can't enter this loop again and leaves the
  // primary count alone.
  if (isPrimary) {
    // Each related record adds the rule's compared-side filter and attributes to this record.
    for (size_t i = 0; i < m_RelatedRecords.size(); ++i) RegisterRule(rule, false, false, true);
    ++m_PrimaryRuleCount;
  }
  return S_OK;
}

// Stops at the first name that is no field of the dataset; the names before it stay added.
HRESULT VettorDataManagerRecord::AddFieldsForRule(int32_t ruleId,
                                                  const std::vector<String>& names) {
  const IFieldsPtr fields = Fields();
  if (!fields) return E_FAIL;
  auto& ruleFields = m_RuleFields[ruleId];
  for (const String& name : names) {
    const auto field = FindRuleField(fields, name, name);
    if (!field) return E_FAIL;
    ruleFields.push_back(*field);
  }
  return S_OK;
}

void VettorDataManagerRecord::AddNullGeometryRule(int32_t ruleId) {
  if (std::ranges::find(m_NullGeometryRuleIds, ruleId) == m_NullGeometryRuleIds.end()) {
    m_NullGeometryRuleIds.push_back(ruleId);
  }
}

// The sanitized clause wins over the plain one. A rule without a clause gives S_OK and leaves the
// output untouched, so the caller should pass in an empty string.
HRESULT VettorDataManagerRecord::GetWhereClauseForRule(int32_t ruleId, BString& clause) const {
  if (ruleId < 1) return E_INVALIDARG;
  if (m_WhereClauses.empty()) return S_OK;
  if (const auto found = m_SanitizedWhereClauses.find(ruleId);
      found != m_SanitizedWhereClauses.end()) {
    clause = found->second;
  } else if (const auto plain = m_WhereClauses.find(ruleId); plain != m_WhereClauses.end()) {
    clause = plain->second;
  }
  return S_OK;
}

HRESULT VettorDataManagerRecord::GetSecondaryWhereClauseForRule(int32_t ruleId,
                                                                BString& clause) const {
  if (ruleId < 1) return E_INVALIDARG;
  if (m_SecondaryWhereClauses.empty()) return S_OK;
  if (const auto found = m_SanitizedSecondaryWhereClauses.find(ruleId);
      found != m_SanitizedSecondaryWhereClauses.end()) {
    clause = found->second;
  } else if (const auto plain = m_SecondaryWhereClauses.find(ruleId);
             plain != m_SecondaryWhereClauses.end()) {
    clause = plain->second;
  }
  return S_OK;
}

// Gives E_FAIL while the map is empty, but S_OK with the output unwritten for an unknown id, so
// the output must be initialised first.
HRESULT VettorDataManagerRecord::GetSubtypeWhereClauseForRule(int32_t ruleId, BSTR* clause) const {
  if (ruleId < 1) return E_INVALIDARG;
  if (m_SubtypeWhereClauses.empty()) return E_FAIL;
  const auto found = m_SubtypeWhereClauses.find(ruleId);
  if (found == m_SubtypeWhereClauses.end()) return S_OK;
  return Answer(clause, found->second.View());
}

// Takes the clause as final: it is not parsed or rewritten, and its fields are not added to the
// rule. The sanitized entry has to go because the getter would return it instead.
void VettorDataManagerRecord::SetSecondaryWhereClauseForRule(int32_t ruleId,
                                                             const BString& clause) {
  m_SecondaryWhereClauses[ruleId] = clause;
  m_SanitizedSecondaryWhereClauses.erase(ruleId);
}

// Combines the plain texts and lets StoreClause rewrite the whole. The parentheses keep an OR
// within its part: "A = 1 OR B = 2" and "C = 3" give "(A = 1 OR B = 2) AND (C = 3)". A failing
// clause becomes one that matches nothing, and the result is still S_OK.
HRESULT VettorDataManagerRecord::AppendToWhereClauseForRule(int32_t ruleId, const BString& extra) {
  const int64_t start = SteadyMilliseconds();
  String combined(extra.View());
  if (const auto found = m_WhereClauses.find(ruleId);
      found != m_WhereClauses.end() && !found->second.empty()) {
    combined = u"(" + String(found->second.View()) + u") AND (" + String(extra.View()) + u")";
  }
  if (SUCCEEDED(StoreClause(ruleId, combined, false))) {
    m_WhereClauses[ruleId] = BString(combined);
  } else {
    VettorUtilities::AddLogMessage(
        Format(u"Failed to parse Sql clause for rule Id %d. Rule will be skipped", ruleId), start);
    m_WhereClauses[ruleId] = BString(kNothing);
  }
  return S_OK;
}

// If a comparison has the field Owner and the value Holder, the primary record reads Owner and the
// compared record reads Holder.
HRESULT VettorDataManagerRecord::AddComparisonFieldsForRule(const String& clause, int32_t ruleId,
                                                            bool comparedSide) {
  std::vector<QueryBuilderClause> comparisons;
  if (FAILED(VettorUtilities::ExtractWhereClauseComparisons(clause, comparisons))) return E_FAIL;
  std::vector<String> names;
  for (const auto& comparison : comparisons) {
    names.push_back(comparedSide ? comparison.value : comparison.field);
  }
  return AddFieldsForRule(ruleId, names);
}

// Walks the dataset's fields rather than the list, so a listed name that the dataset lacks is
// ignored. The shape, area and length fields are left out even when listed.
HRESULT VettorDataManagerRecord::AddAttributesToBeSynced(const String& fieldList, int32_t ruleId,
                                                         bool exclude) {
  BString area, length, shape;
  GetAreaAndLengthFieldNames(&area, &length);
  if (const IFeatureClassPtr features{m_Dataset}; features && m_IsFeatureClass) {
    features->get_ShapeFieldName(&shape);
  }
  std::unordered_set<String> listed;
  for (const String& item : VettorUtilities::SplitNameList(fieldList)) listed.insert(ToLower(item));
  const IFieldsPtr fields = Fields();
  int32_t count = 0;
  if (!fields || FAILED(fields->get_FieldCount(&count))) return E_FAIL;
  auto& ruleFields = m_RuleFields[ruleId];
  for (int32_t i = 0; i < count; ++i) {
    IFieldPtr field;
    BString name;
    if (FAILED(fields->get_Field(i, &field)) || !field || FAILED(field->get_Name(&name))) {
      return E_FAIL;
    }
    if ((!area.empty() && EqualsNoCase(name.View(), area.View())) ||
        (!length.empty() && EqualsNoCase(name.View(), length.View())) ||
        (!shape.empty() && EqualsNoCase(name.View(), shape.View()))) {
      continue;
    }
    qeltFieldType type = qeltFieldTypeUnknown;
    if (FAILED(field->get_Type(&type))) return E_FAIL;
    const String lower = ToLower(name.View());
    // In a dataset with the fields a and b, the list "a" adds b when exclude is true and a when it
    // is false.
    if (listed.contains(lower) != exclude) ruleFields.push_back({i, type, lower});
  }
  return S_OK;
}

// A primary registration with routeSide set treats the dataset as the route class of a network.
// Otherwise it is sought among the event tables, and finding none there is no error. Fields go
// straight into m_RuleFields, so a failure part way keeps those already added.
HRESULT VettorDataManagerRecord::AddLinearReferencingFieldsForRule(const String& qualifiedFields,
                                                                   int32_t ruleId, bool isPrimary,
                                                                   bool routeSide) {
  using namespace VettorLocationReferencing;
  const IFieldsPtr fields = Fields();
  if (!fields || !m_Dataset) return E_FAIL;
  BString datasetName;
  m_Dataset->get_Name(&datasetName);
  IWorkspacePtr workspace;
  m_Dataset->get_Workspace(&workspace);
  VettorLrsList systems;
  try {
    systems = VettorLrs::LoadFromWorkspace(IFeatureWorkspacePtr(workspace), nullptr);
  } catch (...) {
    return E_FAIL;
  }
  // Networks hold table names without a qualifier, so the dataset's name is reduced before the
  // comparison. The full name is still needed for the qualified list at the end.
  const auto parser = CreateObject<IDatasetNameParser>(kServerNameParserClass);
  BString tableName;
  if (!parser || FAILED(parser->GetUnqualifiedName(datasetName.View(), &tableName))) return E_FAIL;

  const auto add = [&](const String& name) {
    const auto field = FindRuleField(fields, name, name);
    if (field) m_RuleFields[ruleId].push_back(*field);
    return field.has_value();
  };

  std::vector<String> skipped;
  if (isPrimary && routeSide) {
    const VettorLrsNetwork* matched = nullptr;
    for (const auto& system : systems) {
      for (const auto& network : system->Networks) {
        if (EqualsNoCase(network->PersistedFeatureClassName, tableName.View())) {
          matched = network.get();
          break;
        }
      }
    }
    // A dataset that is no route class names no route id field, which no field answers.
    if (!matched) return E_FAIL;
    if (!add(matched->PersistedFeatureClassRouteIdFieldName)) return E_FAIL;
    if (!matched->RouteNameFieldName.empty() && !add(matched->RouteNameFieldName)) return E_FAIL;
    if (!add(matched->FromDateFieldName) || !add(matched->ToDateFieldName)) return E_FAIL;
    if (matched->IsLineNetwork()) {
      if (!add(matched->LineNameFieldName) || !add(matched->LineIdFieldName) ||
          !add(matched->LineOrderFieldName)) {
        return E_FAIL;
      }
    }
    // These fields were added above, so the qualified list below must not add them again.
    skipped = {matched->PersistedFeatureClassRouteIdFieldName, matched->FromDateFieldName,
               matched->ToDateFieldName};
  } else {
    bool found = false;
    for (const auto& system : systems) {
      for (const auto& network : system->Networks) {
        const bool lines = network->IsLineNetwork();
        for (const auto& events : network->EventTables) {
          if (!EqualsNoCase(events->FeatureClassName, tableName.View())) continue;
          found = true;
          if (!add(events->RouteIdFieldName) || !add(events->FromMeasureFieldName) ||
              !add(events->ToMeasureFieldName) || !add(events->FromDateFieldName) ||
              !add(events->ToDateFieldName)) {
            return E_FAIL;
          }
          if (lines && !events->ToRouteIdFieldName.empty() && !add(events->ToRouteIdFieldName)) {
            return E_FAIL;
          }
          skipped.push_back(events->FromMeasureFieldName);
          skipped.push_back(events->ToMeasureFieldName);
        }
        if (found) break;
      }
      if (found) break;
    }
  }

  // The part before the last dot must be this dataset's full name. For "gis.Roads.Name" the dot is
  // at 9, which gives "gis.Roads" and "Name". Items without a qualifier or of another dataset are
  // passed over.
  for (const String& item : VettorUtilities::SplitNameList(qualifiedFields)) {
    const int32_t dot = item.ReverseFind(u'.');
    if (dot <= 0) continue;
    if (!EqualsNoCase(item.Left(dot), datasetName.View())) continue;
    const String field = item.Mid(dot + 1);
    if (std::ranges::any_of(skipped, [&](const String& s) { return EqualsNoCase(s, field); })) {
      continue;
    }
    if (!add(field)) return E_FAIL;
  }
  return S_OK;
}

// The two vectors run in parallel: entry i of one belongs to entry i of the other, so they must
// grow together.
void VettorDataManagerRecord::AddAdditionalFeaturesRequest(int32_t ruleId, String name) {
  m_AdditionalFeatureNames.push_back(std::move(name));
  m_AdditionalFeatureRuleIds.push_back(ruleId);
}

}  // namespace morvath
