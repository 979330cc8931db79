/*
 * Tells what a query filter selects by. The two pattern tests work on plain text, while the others
 * read the filter's properties through the getter helpers. AnalyzeQueryFilter looks at the where
 * clause, the id set and the spatial relation; NeedToFilter builds on it and adds the clauses and
 * definitions of IQueryFilterDefinition. HasDisjointRelation joins the filter's relation type with
 * the test of its pattern.
 */
#include "morvath/core/queries/filter_analysis.h"

#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/values/id_sets.h"

namespace morvath::FdaCoreUtil {

bool IsDisjointPattern(TextView pattern) {
  const TextView cells = pattern.substr(0, 5);
  // The prefix test must come first: it fails for fewer than two characters, so size() - 2 can't
  // wrap. For "FF*FF****" the cells are "FF*FF", and the third of them is not looked at.
  return StartsWithNoCase(cells, u"FF") && EqualsNoCase(cells.substr(cells.size() - 2), u"FF");
}

bool PatternRequiresIntersection(TextView pattern) {
  for (const size_t cell : {0, 1, 3, 4}) {
    if (cell < pattern.size() && TextView(u"Tt012").find(pattern[cell]) != TextView::npos)
      return true;
  }
  return false;
}

HRESULT HasDisjointRelation(ISpatialFilter* filter, VARIANT_BOOL* disjoint) {
  RETURN_IF_FAILED(ClearOut(disjoint));
  if (!filter) return E_POINTER;

  const bool holds = ObjectOf(filter, &ISpatialFilter::get_Geometry) &&
                     ValueOf(filter, &ISpatialFilter::get_SpatialRel) == qeltSpatialRelRelation &&
                     IsDisjointPattern(TextOf(filter, &ISpatialFilter::get_SpatialRelDescription));
  *disjoint = ToVariantBool(holds);
  return holds ? S_OK : S_FALSE;
}

bool NeedToFilter(IQueryFilter* filter) {
  bool hasAttributePart = false;
  bool hasSpatialPart = false;
  AnalyzeQueryFilter(filter, hasAttributePart, hasSpatialPart);

  const IQueryFilterDefinitionPtr clauses(filter);
  return hasAttributePart || hasSpatialPart ||
         StartsWithNoCase(TextOf(clauses, &IQueryFilterDefinition::get_PrefixClause),
                          u"DISTINCT") ||
         !TextOf(clauses, &IQueryFilterDefinition::get_PostfixClause).empty() ||
         CountOf(ObjectOf(clauses, &IQueryFilterDefinition::get_FilterDefs)) > 0;
}

bool HasFilterDefinitions(IQueryFilter* filter) {
  return CountOf(ObjectOf(IQueryFilterDefinitionPtr(filter),
                          &IQueryFilterDefinition::get_FilterDefs)) > 0;
}

void AnalyzeQueryFilter(IQueryFilter* filter, bool& hasAttributePart, bool& hasSpatialPart) {
  // An id set counts by being there; its size is not asked.
  hasAttributePart = !TextOf(filter, &IQueryFilter::get_WhereClause).empty() ||
                     ObjectOf(IQueryFilterIDSetPtr(filter), &IQueryFilterIDSet::get_FIDSet);
  hasSpatialPart = ValueOf(ISpatialFilterPtr(filter), &ISpatialFilter::get_SpatialRel) !=
                   qeltSpatialRelUndefined;
}

}  // namespace morvath::FdaCoreUtil
