// The domain, subtype and duplicate-value queries of a record, run against its staged table.

#include <cmath>
#include <map>

#include "morvath/linearref/queries/workspace_utils.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/field.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/number_text.h"
#include "morvath/platform/sqlite/sql_names.h"
#include "morvath/quality/manager/data_manager_record.h"
#include "morvath/quality/utilities/local_store_text.h"

namespace morvath {
namespace {

// Writes SQL conditions that find rows breaking a field's domain, rows with an unknown subtype
// code and rows with repeated values. Domains and subtypes are first read from the dataset into
// caches, and the query text is then built from the caches alone. GetDomainQueryForRule fills the
// domain cache itself when it is empty, whereas GetSubtypeQuery relies on CacheAllSubtypes having
// run. Domain cache keys are field names in lower case, so lookups must use the same form.
String Name(TextView name) { return FromUtf8(sqlite::QuoteName(name)); }

/// The values of a domain: its codes, or its minimum and maximum. Nothing when it does not offer
/// the interface that its type calls for.
std::optional<std::pair<int32_t, std::vector<Variant>>> DomainValues(IDomain* domain) {
  qeltDomainType type = qeltDomainType{};
  domain->get_Type(&type);
  std::vector<Variant> values;
  if (type == qeltDTCodedValue) {
    const ICodedValueDomainPtr coded(domain);
    if (!coded) return std::nullopt;
    int32_t count = 0;
    coded->get_CodeCount(&count);
    for (int32_t i = 0; i < count; ++i) {
      Variant value;
      coded->get_Value(i, &value);
      // Null codes are dropped: a NULL inside a NOT IN list would keep the test from ever being
      // true.
      if (value.vt != VT_NULL) values.push_back(std::move(value));
    }
  } else if (type == qeltDTRange) {
    const IRangeDomainPtr range(domain);
    if (!range) return std::nullopt;
    Variant low, high;
    range->get_MinValue(&low);
    range->get_MaxValue(&high);
    // A missing bound is left out, so a range may yield fewer than two values; GetDomainQuery
    // tests a range only when it has both.
    if (low.vt != VT_NULL) values.push_back(std::move(low));
    if (high.vt != VT_NULL) values.push_back(std::move(high));
  }
  return std::pair{static_cast<int32_t>(type), std::move(values)};
}

}  // namespace

String VettorDataManagerRecord::FieldDomainEntry::Literal(const Variant& value) const {
  if (fieldType == qeltFieldTypeString) {
    String text = ToText(value).value_or(String());
    // Doubling the quotes keeps the literal whole: O'Brien becomes 'O''Brien'.
    text.Replace(u"'", u"''");
    return u"'" + text + u"'";
  }
  if (fieldType == qeltFieldTypeDate) {
    return u"'" + VettorUtilities::DateVariantToSqliteDateString(value) + u"'";
  }
  // A fraction is written so that it reads back as the very number the store holds; a value at
  // a bound of its domain must not break it.
  if (value.vt == VT_R8 || value.vt == VT_R4) {
    const double number = value.vt == VT_R8 ? value.dblVal : value.fltVal;
    if (std::isnan(number)) return u"NULL";
    // SQLite has no word for infinity, but a literal too large for a double, such as 9e999, reads
    // as one.
    if (std::isinf(number)) return number > 0 ? u"9e999" : u"-9e999";
    return NumberToText(number);
  }
  return ToText(value).value_or(String());
}

HRESULT VettorDataManagerRecord::CacheAllDomains() {
  if (!m_Dataset) return kErrorNotInitialized;
  const IFieldsPtr fields = Fields();
  const ISubtypesPtr subtypes(m_Dataset);
  VARIANT_BOOL hasSubtype = VARIANT_FALSE;
  IEnumSubtypePtr codes;
  if (subtypes && SUCCEEDED(subtypes->get_HasSubtype(&hasSubtype)) && hasSubtype) {
    subtypes->get_Subtypes(&codes);
  }
  if (!fields) return kErrorFieldsEmpty;
  int32_t count = 0;
  fields->get_FieldCount(&count);
  // Cleared only after the checks, so an early error leaves the previous cache in place.
  m_DomainCache.clear();
  for (int32_t i = 0; i < count; ++i) {
    IFieldPtr field;
    if (FAILED(fields->get_Field(i, &field)) || !field) continue;
    BString name;
    field->get_Name(&name);
    qeltFieldType type = qeltFieldTypeUnknown;
    field->get_Type(&type);
    const String key = ToLower(name.View());
    const auto add = [&](int32_t code, std::pair<int32_t, std::vector<Variant>> values) {
      // Neither try_emplace replaces what is there, so the field type and the values stored first
      // are kept.
      auto [entry, created] = m_DomainCache.try_emplace(key);
      if (created) entry->second.fieldType = type;
      entry->second.domainsBySubtype.try_emplace(code).first->second.try_emplace(
          values.first, std::move(values.second));
    };
    if (codes) {
      // One enumerator serves all the fields, so it must go back to its start for each of them.
      codes->Reset();
      int32_t code = 0;
      BString subtypeName;
      while (codes->Next(&code, &subtypeName) == S_OK) {
        IDomainPtr domain;
        subtypes->get_Domain(code, name.View(), &domain);
        if (!domain) continue;
        if (auto values = DomainValues(domain)) {
          // A code that already has a domain keeps it. Each code thus holds one domain, and
          // GetDomainQuery needs no operator between the domains of a code.
          const auto existing = m_DomainCache.find(key);
          if (existing == m_DomainCache.end() ||
              !existing->second.domainsBySubtype.contains(code)) {
            add(code, std::move(*values));
          }
        }
      }
    } else {
      IDomainPtr domain;
      field->get_Domain(&domain);
      if (!domain || m_DomainCache.contains(key)) continue;
      // The code -1 marks a domain that holds for the field whatever the subtype; GetDomainQuery
      // writes no subtype test for it.
      if (auto values = DomainValues(domain)) add(-1, std::move(*values));
    }
  }
  return S_OK;
}

BString VettorDataManagerRecord::GetDomainQuery(std::vector<String>& names, bool searchNullValues) {
  String query;
  for (const String& name : names) {
    // The names must already be in lower case. Those without a cached domain are skipped, and if
    // none is found the query is empty.
    const auto found = m_DomainCache.find(name);
    if (found == m_DomainCache.end()) continue;
    const FieldDomainEntry& entry = found->second;
    const String field = Name(name);
    query += query.empty() ? u"(" : u" OR (";
    // NULL compared with a list or a bound is neither true nor false, so null values need a test
    // of their own. The bracket opened here is closed after the subtypes.
    if (searchNullValues) query += u"(" + field + u" IS NULL) OR (";
    const size_t start = query.size();
    // Subtypes in the order of their codes, so that the text does not depend on hashing.
    const std::map<int32_t, std::unordered_map<int32_t, std::vector<Variant>>> ordered(
        entry.domainsBySubtype.begin(), entry.domainsBySubtype.end());
    for (const auto& [code, domains] : ordered) {
      if (code != -1) {
        // The first subtype uses the bracket already open, and later ones open their own. For
        // field F, subtype field T and code 1 with values 1 and 2, then code 2 with range 0 to 9,
        // the text without name quotes is ((T = 1) AND (F NOT IN(1, 2))) OR ((T = 2) AND ((F < 0
        // OR F > 9))).
        if (query.size() > start) query += u" OR (";
        query += Format(u"(%s = %d) AND (", Name(m_SubtypeFieldName), code);
      }
      const size_t before = query.size();
      for (const auto& [type, values] : domains) {
        if (type == qeltDTCodedValue) {
          query += field + u" NOT IN(";
          for (size_t v = 0; v < values.size(); ++v) {
            if (v) query += u", ";
            query += entry.Literal(values[v]);
          }
          query += u")";
        } else if (type == qeltDTRange && values.size() == 2) {
          query += u"(" + field + u" < " + entry.Literal(values[0]) + u" OR " + field + u" > " +
                   entry.Literal(values[1]) + u")";
        }
      }
      // A range without both bounds, or a domain of another type, tells of no break; the text
      // must still be SQL.
      if (query.size() == before) query += u"1 = 0";
      query += u")";
      if (code != -1) query += u")";
    }
    if (searchNullValues) query += u")";
  }
  return BString(query);
}

BString VettorDataManagerRecord::GetDomainQueryForRule(int32_t ruleId, const String& fieldList,
                                                       bool searchNullValues) {
  using namespace VettorLocationReferencing;
  if (m_DomainCache.empty()) CacheAllDomains();
  const ITablePtr table(m_Dataset);
  std::vector<String> names;
  try {
    std::vector<String> listed = StringUtils::ResolveFieldNamesInList(table, fieldList);
    names = StringUtils::GetTableFieldNames(table, listed);
  } catch (...) {
    // A field list that cannot be resolved ends in an empty query instead of an exception.
    names.clear();
  }
  for (String& name : names) name = ToLower(name);
  // Copies the list, which is still needed below; a rule id seen before keeps its first list.
  m_DomainFieldsByRule.try_emplace(ruleId, names);
  return GetDomainQuery(names, searchNullValues);
}

HRESULT VettorDataManagerRecord::CacheAllSubtypes() {
  if (!m_Dataset) return kErrorNotInitialized;
  const ISubtypesPtr subtypes(m_Dataset);
  VARIANT_BOOL hasSubtype = VARIANT_FALSE;
  if (!subtypes || FAILED(subtypes->get_HasSubtype(&hasSubtype)) || !hasSubtype) return E_FAIL;
  IEnumSubtypePtr codes;
  RETURN_IF_FAILED(subtypes->get_Subtypes(&codes));
  if (!codes) return E_FAIL;
  codes->Reset();
  int32_t code = 0;
  BString name;
  while (codes->Next(&code, &name) == S_OK) m_SubtypeCache[code] = String(name.View());
  return S_OK;
}

BString VettorDataManagerRecord::GetSubtypeQuery(bool searchNullValues) const {
  const String field = Name(m_SubtypeFieldName);
  String query = u" (" + field + u" NOT IN( ";
  bool first = true;
  // Sorting by code keeps the text the same from run to run. Codes 1 and 2 on field T give (T NOT
  // IN( 1 ,2 )), name quotes aside.
  for (const auto& [code, name] :
       std::map<int32_t, String>(m_SubtypeCache.begin(), m_SubtypeCache.end())) {
    if (!first) query += u" ,";
    query += Format(u"%d", code);
    first = false;
  }
  query += u" ))";
  // This OR stands outside the brackets, so a caller that adds an AND must bracket the whole text.
  if (searchNullValues) query += u" OR (" + field + u" IS NULL )";
  return BString(query);
}

String VettorDataManagerRecord::GetDuplicateValueQuery(const String& field) const {
  // Gives a condition with its ordering, not a full statement, so no further condition can follow
  // it. With values 5, 5 and 7 both rows holding 5 match, side by side. Nulls are grouped
  // together, but IN is not true for NULL, so they are not returned.
  const String name = Name(field);
  return name + u" in ( select " + name + u" from " + Name(m_SQLiteTableName) + u" group by " +
         name + u" having COUNT(*) > 1 )  order by " + name;
}

}  // namespace morvath
