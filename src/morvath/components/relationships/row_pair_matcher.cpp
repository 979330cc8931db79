// Pairs each of a list of objects with the objects of the other class of a simple relationship
// class that are related to it.

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morvath/components/relationships/row_pairs.h"
#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/query_names.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/relationships.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/relationships.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/relationships/related_queries.h"
#include "morvath/model/relationships/relationship.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/sql/workspace/key_values.h"

namespace morvath {
namespace {

/// Keys per query, so that no where clause grows with the number of objects.
constexpr size_t kKeysPerQuery = 100;

/// Which end the objects are, and where their keys are matched on the other end.
struct MatchPlan {
  // Position of the key field in the source objects' rows. The other end is described by field
  // name instead, because its position is looked up in each cursor.
  int32_t sourceKeyIndex = -1;
  IObjectClassPtr relatedClass;
  BString relatedKeyField;
};

// Works in three steps: collect the key of each source object, read the related rows for the
// distinct keys in batches, then join the two in memory. The pairs and the reading position live
// in the base class.
class RowPairMatcher final : public RowPairs<IRowPairMatcher> {
 public:
  // The two unnamed indexes are not used: a simple relationship is matched on the origin primary
  // key and the origin foreign key alone. MatchSet differs only in the container it reads.
  HRESULT MatchArray(IRelationshipClass* relationshipClass, IArray* objects,
                     int32_t originPrimaryKey, int32_t, int32_t originForeignKey, int32_t,
                     VARIANT_BOOL includeUnmatched, IQueryFilter* filter) override {
    if (!relationshipClass || !objects) return E_INVALIDARG;
    std::vector<IObjectPtr> sources;
    RETURN_IF_FAILED(ReadAll(objects, sources));
    return Match(relationshipClass, sources, originPrimaryKey, originForeignKey, includeUnmatched,
                 filter);
  }

  HRESULT MatchSet(IRelationshipClass* relationshipClass, ISet* objects, int32_t originPrimaryKey,
                   int32_t, int32_t originForeignKey, int32_t, VARIANT_BOOL includeUnmatched,
                   IQueryFilter* filter) override {
    if (!relationshipClass || !objects) return E_INVALIDARG;
    std::vector<IObjectPtr> sources;
    RETURN_IF_FAILED(ReadAll(objects, sources));
    return Match(relationshipClass, sources, originPrimaryKey, originForeignKey, includeUnmatched,
                 filter);
  }

  const char16_t* GetClassNameW() const override { return u"RowPairMatcher"; }

 private:
  /// The objects all belong to the class of the first: its name decides which end they are.
  HRESULT Match(IRelationshipClass* relationshipClass, const std::vector<IObjectPtr>& sources,
                int32_t originPrimaryKey, int32_t originForeignKey, VARIANT_BOOL includeUnmatched,
                IQueryFilter* filter) {
    // Old results go first, so a matcher can be used again and an empty list leaves no pairs. New
    // pairs are added only after all reads have succeeded, so a failed call past this point leaves
    // the list empty too.
    pairs_.clear();
    next_ = 0;
    if (sources.empty()) return S_OK;

    MatchPlan plan;
    RETURN_IF_FAILED(
        PlanFor(relationshipClass, sources.front(), originPrimaryKey, originForeignKey, plan));

    std::vector<String> sourceKeys;
    std::vector<String> distinctKeys;
    // Has a slot for each key in use, created before any related row is read. ReadRelated fills
    // only slots that exist.
    std::unordered_map<String, std::vector<IRowPtr>> relatedByKey;
    for (const auto& source : sources) {
      String key;
      const HRESULT read =
          KivCoreUtil::ExtractKeyValue(source.Get(), plan.sourceKeyIndex, true, key);
      if (FAILED(read)) return read;
      if (read == S_FALSE) key.Empty();  // a null key relates to nothing
      // try_emplace reports an insertion only the first time a key is seen, so keys 5, 5, 8 put 5
      // and 8 into distinctKeys. An empty key gets no slot, so its source finds no match later.
      if (!key.IsEmpty() && relatedByKey.try_emplace(key).second) distinctKeys.push_back(key);
      // Added for every source, even with an empty key, so that sourceKeys[i] belongs to
      // sources[i]. It comes last because the move gives up the key's text.
      sourceKeys.push_back(std::move(key));
    }
    RETURN_IF_FAILED(ReadRelated(plan, distinctKeys, filter, relatedByKey));

    for (size_t i = 0; i < sources.size(); ++i) {
      const IRowPtr source(sources[i]);
      const auto found = relatedByKey.find(sourceKeys[i]);
      // A slot alone is no match: a key that no related row holds still has the empty slot made
      // for it above.
      const bool matched = found != relatedByKey.end() && !found->second.empty();
      if (matched) {
        // Pairs follow the order of the sources. If A and B share key 5, rows r1 and r2 hold it,
        // and C has a null key, the result is A-r1, A-r2, B-r1, B-r2, then C with null if
        // unmatched objects are wanted.
        for (const auto& related : found->second) pairs_.emplace_back(source, related);
      } else if (includeUnmatched) {
        pairs_.emplace_back(source, nullptr);
      }
    }
    return S_OK;
  }

  static HRESULT PlanFor(IRelationshipClass* relationshipClass, const IObjectPtr& first,
                         int32_t originPrimaryKey, int32_t originForeignKey, MatchPlan& plan) {
    IObjectClassPtr objectClass;
    RETURN_IF_FAILED(first->get_Class(&objectClass));
    const IDatasetPtr dataset(objectClass);
    if (!dataset) return kErrorNotInRelationshipClass;
    BString name;
    RETURN_IF_FAILED(dataset->get_Name(&name));

    IObjectClassPtr originClass, destinationClass;
    RETURN_IF_FAILED(relationshipClass->get_OriginClass(&originClass));
    RETURN_IF_FAILED(relationshipClass->get_DestinationClass(&destinationClass));
    // The origin is tested first, so when both ends are the same class the objects count as
    // origins. An origin's primary key is looked for in the destination's foreign key field; the
    // branch below does the reverse.
    if (HasName(originClass, name)) {
      plan.sourceKeyIndex = originPrimaryKey;
      plan.relatedClass = destinationClass;
      return relationshipClass->get_OriginForeignKey(&plan.relatedKeyField);
    }
    if (HasName(destinationClass, name)) {
      plan.sourceKeyIndex = originForeignKey;
      plan.relatedClass = originClass;
      return relationshipClass->get_OriginPrimaryKey(&plan.relatedKeyField);
    }
    return kErrorNotInRelationshipClass;
  }

  // Ignores case. A class that is missing, is no dataset or cannot give its name counts as a
  // different class, not as an error.
  static bool HasName(const IObjectClassPtr& objectClass, TextView name) {
    const IDatasetPtr dataset(objectClass);
    BString own;
    return dataset && SUCCEEDED(dataset->get_Name(&own)) && CompareNoCase(own, name) == 0;
  }

  /// The related rows that meet the caller's filter, by the literal of their key.
  static HRESULT ReadRelated(const MatchPlan& plan, const std::vector<String>& keys,
                             IQueryFilter* filter,
                             std::unordered_map<String, std::vector<IRowPtr>>& relatedByKey) {
    const ITablePtr table(plan.relatedClass);
    if (!table) return E_NOINTERFACE;
    BString callerWhere, subFields;
    if (filter) {
      RETURN_IF_FAILED(filter->get_WhereClause(&callerWhere));
      RETURN_IF_FAILED(filter->get_SubFields(&subFields));
    }
    // 250 keys make three searches, of 100, 100 and 50. With no keys the loop does not run, and
    // every source stays unmatched.
    for (size_t first = 0; first < keys.size(); first += kKeysPerQuery) {
      const size_t last = std::min(keys.size(), first + kKeysPerQuery);
      String where = FdaCoreUtil::QueryFieldNameOf(table, plan.relatedKeyField.View()) + u" IN ( ";
      for (size_t i = first; i < last; ++i) {
        if (i > first) where += u", ";
        where += keys[i];
      }
      where += u" )";
      // The parentheses keep an OR in the caller's clause from escaping the key condition: A = 1
      // OR B = 2 becomes (A = 1 OR B = 2) AND the IN list.
      if (!callerWhere.IsEmpty()) where = u"(" + String(callerWhere.View()) + u") AND " + where;

      auto query = MakeQueryFilter(where, subFields.IsEmpty() ? TextView(u"*") : subFields.View());
      if (!query) return E_OUTOFMEMORY;
      // The key must be among the fetched fields even if the caller left it out, since each row is
      // sorted into its slot by it. A star already includes it.
      if (!subFields.IsEmpty() && subFields.View() != u"*") {
        RETURN_IF_FAILED(query->AddField(plan.relatedKeyField));
      }
      ICursorPtr rows;
      // The rows are kept in the map after the cursor moves on, so they must not be recycled.
      RETURN_IF_FAILED(table->Search(query.Get(), VARIANT_FALSE, &rows));
      int32_t keyIndex = -1;
      RETURN_IF_FAILED(rows->FindField(plan.relatedKeyField, &keyIndex));
      RETURN_IF_FAILED(ForEachRow(rows.Get(), [&](IRow* row) -> HRESULT {
        String key;
        const HRESULT read = KivCoreUtil::ExtractKeyValue(row, keyIndex, true, key);
        // S_FALSE stands for a null key, and such a row is skipped; only a real failure is passed
        // on.
        if (read != S_OK) return FAILED(read) ? read : S_OK;
        // Both ends get their key text from ExtractKeyValue, so equal keys compare equal as text.
        // The comparison is exact: a row that the database matched more loosely, for example by
        // ignoring case, finds no slot and is dropped.
        const auto slot = relatedByKey.find(key);
        if (slot != relatedByKey.end()) slot->second.emplace_back(row);
        return S_OK;
      }));
    }
    return S_OK;
  }
};

const auto kRegistered = RegisterClass<RowPairMatcher>(kRowPairMatcherClass);

}  // namespace
}  // namespace morvath
