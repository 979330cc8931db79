/*
 * Finds the fields of a table that carry a domain, and pairs the field names that two lists share.
 * The domain search walks the fields and, for each, the table's subtypes. The pairing functions
 * rest on one helper that sorts both lists and intersects them; two of them lower-case the lists
 * first, because the match is exact. The caller's lists are changed by this.
 */
#include "morvath/quality/utilities/common_fields.h"

#include <algorithm>
#include <iterator>

#include "morvath/core/values/getters.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_domains.h"

namespace morvath::VettorUtilities {
namespace {

// Compares exactly, so callers lower-case the name first. Names already in the caller's list count
// as present, and the order of first appearance is kept.
void AddOnce(std::vector<String>& names, String name) {
  if (std::ranges::find(names, name) == names.end()) names.push_back(std::move(name));
}

/// The names that both sorted lists hold, each paired with itself.
VettorAttributeComparisonHelper::FieldPairs SharedNames(std::vector<String>& first,
                                                        std::vector<String>& second) {
  // The intersection needs both lists sorted in the same order. For b, a, c and c, d, b it yields
  // the pairs (b, b) and (c, c). A name held twice by both lists is paired twice.
  std::ranges::sort(first);
  std::ranges::sort(second);
  std::vector<String> shared;
  std::ranges::set_intersection(first, second, std::back_inserter(shared));
  VettorAttributeComparisonHelper::FieldPairs pairs;
  for (String& name : shared) pairs.emplace_back(name, name);
  return pairs;
}

void LowerAll(std::vector<String>& names) {
  for (String& name : names) name = ToLower(name);
}

}  // namespace

HRESULT GetDomainFieldNames(ITable* table, std::vector<String>& names) {
  if (!table) return E_INVALIDARG;
  const IWorkspaceDomainsPtr domains(ObjectOf(IDatasetPtr(table), &IDataset::get_Workspace));
  if (!domains || !ObjectOf(domains, &IWorkspaceDomains::get_Domains)) return S_OK;

  const ISubtypesPtr subtypes(table);
  // Stays null for a table without subtypes; the field loop then looks at the field's own domain
  // only.
  IEnumSubtypePtr codes;
  if (subtypes && FlagOf(subtypes, &ISubtypes::get_HasSubtype)) {
    RETURN_IF_FAILED(subtypes->get_Subtypes(&codes));
  }
  IFieldsPtr fields;
  RETURN_IF_FAILED(table->get_Fields(&fields));
  const int32_t count = ValueOf(fields, &IFields::get_FieldCount);
  for (int32_t i = 0; i < count; ++i) {
    IFieldPtr field;
    // A failure here ends the search, but the names found so far remain in the caller's list.
    RETURN_IF_FAILED(fields->get_Field(i, &field));
    const String name = NameOf(field);
    if (ObjectOf(field, &IField::get_Domain)) AddOnce(names, ToLower(name));
    if (!codes) continue;
    // One enumerator serves all fields. Without the reset, it would already be at its end for the
    // second field.
    RETURN_IF_FAILED(codes->Reset());
    int32_t code = 0;
    for (BString subtypeName; codes->Next(&code, &subtypeName) == S_OK;) {
      IDomainPtr domain;
      // A subtype whose domain cannot be read counts as having none and does not end the search.
      // The lookup uses the name as the table spells it; only the stored name is lower-cased.
      if (SUCCEEDED(subtypes->get_Domain(code, name, &domain)) && domain) {
        AddOnce(names, ToLower(name));
      }
    }
  }
  return S_OK;
}

void AppendToCommonFieldsMap(const String& key, std::vector<String>& firstNames,
                             const String& value, std::vector<String>& secondNames,
                             VettorCommonFieldsMap& map) {
  // A new key gets an empty entry here. A repeated key has its text replaced but keeps its earlier
  // pairs, so the ascending order holds only within the pairs of one call. The names are not
  // lower-cased: "ID" and "id" do not match.
  auto& [text, pairs] = map[key];
  text = value;
  std::ranges::move(SharedNames(firstNames, secondNames), std::back_inserter(pairs));
}

void AppendToAttributeComparisonHelperCollection(
    const String& primaryTable, std::vector<String>& primaryFields, const String& secondaryTable,
    std::vector<String>& secondaryFields, std::vector<VettorAttributeComparisonHelper>& helpers) {
  // Must come before the sort and intersection, so that "ObjectID" in one list meets "OBJECTID" in
  // the other.
  LowerAll(primaryFields);
  LowerAll(secondaryFields);
  helpers.emplace_back(primaryTable, secondaryTable, SharedNames(primaryFields, secondaryFields));
}

void GetCommonFieldNames(const String& primaryTable, const String& primaryAlias,
                         std::vector<String>& primaryFields, const String& secondaryTable,
                         const String& secondaryAlias, std::vector<String>& secondaryFields,
                         std::vector<VettorAttributeComparisonHelper>& helpers) {
  LowerAll(primaryFields);
  LowerAll(secondaryFields);
  helpers.emplace_back(primaryTable, primaryAlias, secondaryTable, secondaryAlias,
                       SharedNames(primaryFields, secondaryFields));
}

}  // namespace morvath::VettorUtilities
