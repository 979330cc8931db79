/*
 * Answers which of the caller's global IDs are dirty, either from the dirty area table or from the
 * status bits of association rows. The dirty area functions read the whole table and match IDs in
 * memory, while the association functions put the IDs into WHERE clauses and test the bits of the
 * rows that come back. AssociationColumns must be filled by Find, and STATUS must be present,
 * before SearchAssociations builds its filter and reads rows with it. Results gather in a
 * DirtyList, which is handed to the caller only once the search has succeeded or there is nothing
 * to search.
 */
#include "morvath/networks/util/dirty_features.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/sql_literals.h"
#include "morvath/core/queries/where_clauses.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/networks/util/system_table_definitions.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::UtilityNetworkUtil {
namespace {

// The field names, as the definitions of the two system tables give them.
TextView DirtyAreaField(int32_t position) { return c_UNMetadataTables[0].fields[position].name; }
TextView AssociationField(int32_t position) { return c_UNMetadataTables[1].fields[position].name; }
// The positions count from 0 in the field lists of c_UNMetadataTables. Inserting or moving a field
// there changes which names these constants hold, and the compiler does not notice.
const TextView kSourceId = DirtyAreaField(4);
const TextView kFeatureGuid = DirtyAreaField(5);
const TextView kFromSourceId = AssociationField(1);
const TextView kFromGlobalId = AssociationField(2);
const TextView kToSourceId = AssociationField(4);
const TextView kToGlobalId = AssociationField(5);
const TextView kStatus = AssociationField(10);

// Bits of an association's STATUS.
constexpr int32_t kDirtyFrom = 0x12;
// The three masks share no bit, so one row can be dirty in several ways at once. A STATUS of 0x06
// marks both ends, since 0x06 & 0x12 is 0x02 and 0x06 & 0x24 is 0x04, but not the row itself,
// since 0x06 & 0x09 is 0.
constexpr int32_t kDirtyTo = 0x24;
constexpr int32_t kDirtyRow = 0x09;

// Bounds the IDs in one IN list or batch for HasDirtyAssociation and the batched search. The
// search by field does not use it.
constexpr size_t kIdsPerQuery = 1000;

/// The source ID that stands for an association row itself.
constexpr int32_t kAssociationSourceId = 1;

// Treats a null list as empty, so callers can pass both of their lists without testing each one.
HRESULT AppendIds(IStringArray* list, std::vector<String>& ids) {
  return list ? ReadAll(list, ids) : S_OK;
}

/// The IDs of both lists in their order, duplicates kept.
HRESULT ReadIds(IStringArray* first, IStringArray* second, std::vector<String>& ids) {
  RETURN_IF_FAILED(AppendIds(first, ids));
  return AppendIds(second, ids);
}

// The set drops duplicates and sorts the IDs. Intersect and the binary search over batches both
// depend on that order.
HRESULT ReadIdSet(IStringArray* first, IStringArray* second, std::set<String>& ids) {
  std::vector<String> list;
  RETURN_IF_FAILED(ReadIds(first, second, list));
  ids.insert(list.begin(), list.end());
  return S_OK;
}

// An array of another element type counts as empty rather than as an error. Only the first
// dimension is read, and the smaller of its bound and the accessible elements limits the loop.
void AppendIds(SAFEARRAY* list, std::set<String>& ids) {
  if (!list || list->vt != VT_BSTR) return;
  const size_t count = list->cDims == 0 ? 0 : list->rgsabound[0].cElements;
  const auto elements = ElementsOf<BSTR>(list);
  for (size_t i = 0; i < std::min(count, elements.size()); ++i) {
    ids.emplace(BstrView(elements[i]));
  }
}

// Folds a null table, a failed lookup and a missing field into -1, so callers need only one test.
int32_t FieldIndex(ITable* table, TextView name) {
  int32_t index = -1;
  return table && SUCCEEDED(table->FindField(name, &index)) ? index : -1;
}

HRESULT Search(ITable* table, IQueryFilter* filter, ICursor** cursor) {
  return table->Search(filter, VARIANT_TRUE, cursor);
}

/// The text of every row's value at `index`, into `texts`.
HRESULT CollectTexts(ITable* table, IQueryFilter* filter, int32_t index, std::set<String>& texts) {
  ICursorPtr cursor;
  RETURN_IF_FAILED(Search(table, filter, &cursor));
  return ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    Variant value;
    RETURN_IF_FAILED(row->get_Value(index, &value));
    texts.emplace(TextOf(value));
    return S_OK;
  });
}

/// Whether the two sets share a string.
bool Intersect(const std::set<String>& a, const std::set<String>& b) {
  auto i = a.begin();
  auto j = b.begin();
  while (i != a.end() && j != b.end()) {
    if (*i < *j) {
      ++i;
    } else if (*j < *i) {
      ++j;
    } else {
      return true;
    }
  }
  return false;
}

// Reads the GUIDs of all dirty areas, with no WHERE clause, and compares them in memory, so the
// number of IDs asked for never affects the query. An empty ID set answers false before the table
// is touched.
HRESULT HasDirtyFeatureIn(IFeatureClass* dirtyAreas, const std::set<String>& ids, bool* dirty) {
  *dirty = false;
  if (ids.empty()) return S_OK;
  const ITablePtr table(dirtyAreas);
  const int32_t guidIndex = FieldIndex(table, kFeatureGuid);
  if (guidIndex < 0) return kErrorFieldNotFound;
  const IQueryFilterPtr filter = MakeQueryFilter({}, kFeatureGuid);
  if (!filter) return E_OUTOFMEMORY;
  std::set<String> stored;
  RETURN_IF_FAILED(CollectTexts(table, filter, guidIndex, stored));
  *dirty = Intersect(ids, stored);
  return S_OK;
}

/// The two result arrays, handed back together.
struct DirtyList {
  // Either array can be null if its creation failed, so users of this type test both before the
  // first Add or HandBack.
  ILongArrayPtr sourceIds = MakeLongArray();
  IStringArrayPtr globalIds = MakeStringArray();

  // Entry i of one array belongs to entry i of the other. If the second Add fails, the arrays
  // differ in length, so the caller must give up the list, as the RETURN_IF_FAILED around each
  // call does.
  HRESULT Add(int32_t sourceId, TextView globalId) {
    RETURN_IF_FAILED(sourceIds->Add(sourceId));
    return globalIds->Add(globalId);
  }
  HRESULT HandBack(ILongArray** sourceOut, IStringArray** globalOut) const {
    RETURN_IF_FAILED(Answer(sourceOut, sourceIds));
    return Answer(globalOut, globalIds);
  }
};

/// The field positions of the association table that the searches read.
struct AssociationColumns {
  int32_t fromSource = -1;
  int32_t fromGlobal = -1;
  int32_t toSource = -1;
  int32_t toGlobal = -1;
  int32_t status = -1;
  int32_t globalId = -1;
  String globalIdName;

  /// kErrorFieldNotFound for a missing field other than STATUS.
  HRESULT Find(ITable* table) {
    // A missing STATUS leaves -1 here and still gives S_OK. Callers must test `status` before they
    // use SubFields or ReadAssociation, which both take the field as present.
    fromSource = FieldIndex(table, kFromSourceId);
    fromGlobal = FieldIndex(table, kFromGlobalId);
    toSource = FieldIndex(table, kToSourceId);
    toGlobal = FieldIndex(table, kToGlobalId);
    status = FieldIndex(table, kStatus);
    globalIdName = TextOf(IClassExPtr(table), &IClassEx::get_GlobalIDFieldName);
    // A class that reports no global ID field keeps -1 here, which makes the whole lookup fail
    // below.
    globalId = globalIdName.empty() ? -1 : FieldIndex(table, globalIdName);
    const bool complete =
        fromSource >= 0 && fromGlobal >= 0 && toSource >= 0 && toGlobal >= 0 && globalId >= 0;
    return complete ? S_OK : kErrorFieldNotFound;
  }
  String SubFields() const {
    // Must list every column that ReadAssociation reads, because the search asks for these fields
    // only.
    return Format(u"%s,%s,%s,%s,%s,%s", kFromSourceId, kFromGlobalId, kToSourceId, kToGlobalId,
                  kStatus, globalIdName);
  }
};

/// A row's values that the association searches test.
struct AssociationValues {
  int32_t fromSource = 0;
  String fromGlobal;
  int32_t toSource = 0;
  String toGlobal;
  int32_t status = 0;
  String globalId;
};

HRESULT ReadAssociation(IRow* row, const AssociationColumns& columns, AssociationValues& values) {
  Variant value;
  // One variant serves all six reads. It is emptied before each, so no value from the previous
  // column can carry over.
  const auto read = [&](int32_t index) -> HRESULT {
    value = Variant();
    return row->get_Value(index, &value);
  };
  RETURN_IF_FAILED(read(columns.fromSource));
  values.fromSource = value.AsInt32();
  RETURN_IF_FAILED(read(columns.fromGlobal));
  values.fromGlobal = TextOf(value);
  RETURN_IF_FAILED(read(columns.toSource));
  values.toSource = value.AsInt32();
  RETURN_IF_FAILED(read(columns.toGlobal));
  values.toGlobal = TextOf(value);
  RETURN_IF_FAILED(read(columns.status));
  values.status = value.AsInt32();
  RETURN_IF_FAILED(read(columns.globalId));
  values.globalId = TextOf(value);
  return S_OK;
}

/// Calls `visit(values)` for each association row that the clause selects and whose STATUS is
/// above 0.
template <class Visit>
HRESULT SearchAssociations(ITable* table, const AssociationColumns& columns, TextView idClause,
                           Visit visit) {
  const IQueryFilterPtr filter =
      MakeQueryFilter(Format(u"%s AND %s > 0", idClause, kStatus), columns.SubFields());
  if (!filter) return E_OUTOFMEMORY;
  ICursorPtr cursor;
  RETURN_IF_FAILED(Search(table, filter, &cursor));
  return ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    AssociationValues values;
    RETURN_IF_FAILED(ReadAssociation(row, columns, values));
    return visit(values);
  });
}

/// "IN ('a','b')": literals without blanks between them.
String CompactInList(std::span<const String> ids) {
  // Expects at least one ID, since an empty span would give "IN ()". HasDirtyAssociation meets
  // this because its chunks are never empty.
  String list = u"IN (";
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i) list += u',';
    list += StringLiteral(ids[i]);
  }
  list += u')';
  return list;
}

HRESULT GlobalIdClause(TextView field, std::span<const String> ids, String& clause) {
  BString text;
  RETURN_IF_FAILED(KivCoreUtil::GetInClauseWithGlobalIDs(field, ids, &text));
  clause = String(text.View());
  return S_OK;
}

/// The common start of both ways: the empty lists, the fields, and whether there is work.
HRESULT StartAssociationSearch(ITable* associations, IStringArray* first, IStringArray* second,
                               ILongArray** sourceIds, IStringArray** globalIds, DirtyList& results,
                               AssociationColumns& columns, bool* done) {
  *done = true;
  // `done` is already true at this point, so each early return leaves it so. With S_OK it means
  // that the empty arrays have been handed back and the caller must stop; only the last path
  // clears it.
  if (!associations) return E_INVALIDARG;
  if (!sourceIds || !globalIds) return E_POINTER;
  if (!results.sourceIds || !results.globalIds) return E_OUTOFMEMORY;
  if (!first && !second) return results.HandBack(sourceIds, globalIds);
  RETURN_IF_FAILED(columns.Find(associations));
  // Without STATUS no row can be marked, so the answer is two empty arrays, not an error.
  if (columns.status < 0) return results.HandBack(sourceIds, globalIds);
  *done = false;
  return S_OK;
}

}  // namespace

HRESULT HasDirtyFeature(IFeatureClass* dirtyAreas, SAFEARRAY* first, SAFEARRAY* second,
                        bool* dirty) {
  if (!dirty) return E_POINTER;
  // This test comes before the one for `dirtyAreas`, so two null lists give S_OK even without a
  // class. The overload for string arrays tests the class first and gives E_INVALIDARG.
  if (!first && !second) return S_OK;
  if (!dirtyAreas) return E_INVALIDARG;
  *dirty = false;
  std::set<String> ids;
  AppendIds(first, ids);
  AppendIds(second, ids);
  return HasDirtyFeatureIn(dirtyAreas, ids, dirty);
}

HRESULT HasDirtyFeature(IFeatureClass* dirtyAreas, IStringArray* first, IStringArray* second,
                        bool* dirty) {
  if (!dirtyAreas) return E_INVALIDARG;
  if (!dirty) return E_POINTER;
  if (!first && !second) return S_OK;
  *dirty = false;
  std::set<String> ids;
  RETURN_IF_FAILED(ReadIdSet(first, second, ids));
  return HasDirtyFeatureIn(dirtyAreas, ids, dirty);
}

// Runs up to three queries for each chunk of IDs, one for each end and one for the row's own ID,
// and stops at the first row whose STATUS has a bit of the matching mask.
HRESULT HasDirtyAssociation(ITable* associations, IStringArray* first, IStringArray* second,
                            bool* dirty) {
  if (!associations) return E_INVALIDARG;
  if (!dirty) return E_POINTER;
  if (!first && !second) return S_OK;
  *dirty = false;
  AssociationColumns columns;
  RETURN_IF_FAILED(columns.Find(associations));
  if (columns.status < 0) return S_OK;

  std::vector<std::vector<String>> chunks;
  // The lists are cut separately and duplicates stay in. Lists of 2500 and 10 IDs give chunks of
  // 1000, 1000, 500 and 10, hence at most 12 queries. An empty or null list adds no chunk.
  for (IStringArray* list : {first, second}) {
    std::vector<String> ids;
    RETURN_IF_FAILED(AppendIds(list, ids));
    for (size_t at = 0; at < ids.size(); at += kIdsPerQuery) {
      const auto end =
          ids.begin() + static_cast<ptrdiff_t>(std::min(ids.size(), at + kIdsPerQuery));
      chunks.emplace_back(ids.begin() + static_cast<ptrdiff_t>(at), end);
    }
  }
  // Pairs each field with its own mask, so an ID found at the from end is not called dirty because
  // of a bit that concerns the to end. The third name is a view into `columns`, which must outlive
  // this table.
  const struct {
    TextView field;
    int32_t mask;
  } sides[] = {
      {kFromGlobalId, kDirtyFrom}, {kToGlobalId, kDirtyTo}, {columns.globalIdName, kDirtyRow}};
  for (const std::vector<String>& chunk : chunks) {
    const String inList = CompactInList(chunk);
    for (const auto& [field, mask] : sides) {
      RETURN_IF_FAILED(SearchAssociations(associations, columns, Format(u"%s %s", field, inList),
                                          [&](const AssociationValues& values) -> HRESULT {
                                            if (!(values.status & mask)) return S_OK;
                                            *dirty = true;
                                            // Ends only the walk over the current cursor. The test
                                            // of `*dirty` after the search is what leaves the two
                                            // outer loops.
                                            return kStopLoop;
                                          }));
      if (*dirty) return S_OK;
    }
  }
  return S_OK;
}

HRESULT get_DirtyFeaturesFromDirtyAreas(IFeatureClass* dirtyAreas, IStringArray* first,
                                        IStringArray* second, ILongArray** sourceIds,
                                        IStringArray** globalIds) {
  if (!dirtyAreas) return E_INVALIDARG;
  if (!sourceIds || !globalIds) return E_POINTER;
  DirtyList results;
  if (!results.sourceIds || !results.globalIds) return E_OUTOFMEMORY;
  if (!first && !second) return results.HandBack(sourceIds, globalIds);
  std::set<String> ids;
  RETURN_IF_FAILED(ReadIdSet(first, second, ids));
  if (ids.empty()) return results.HandBack(sourceIds, globalIds);

  const ITablePtr table(dirtyAreas);
  const int32_t sourceIndex = FieldIndex(table, kSourceId);
  const int32_t guidIndex = FieldIndex(table, kFeatureGuid);
  if (sourceIndex < 0 || guidIndex < 0) return kErrorFieldNotFound;
  const IQueryFilterPtr filter = MakeQueryFilter({}, Format(u"%s,%s", kSourceId, kFeatureGuid));
  if (!filter) return E_OUTOFMEMORY;
  ICursorPtr cursor;
  RETURN_IF_FAILED(Search(table, filter, &cursor));
  // A later row for the same GUID overwrites an earlier one. Rows (G1, 5) and (G1, 7) leave 7 for
  // G1.
  std::map<String, int32_t> sourceOf;
  RETURN_IF_FAILED(ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    Variant source;
    RETURN_IF_FAILED(row->get_Value(sourceIndex, &source));
    Variant guid;
    RETURN_IF_FAILED(row->get_Value(guidIndex, &guid));
    // A dirty area without a source reads as -1, which is refused below.
    sourceOf[String(TextOf(guid))] = source.AsInt32(-1);
    return S_OK;
  }));
  // Walking the ID set rather than the map gives ascending order and one entry for each ID, and
  // passes over dirty areas nobody asked about.
  for (const String& id : ids) {
    const auto stored = sourceOf.find(id);
    if (stored == sourceOf.end()) continue;
    // Reached only for a requested ID, so an area without a source does no harm while its GUID is
    // not in the lists. One such match fails the whole call, and the entries already added are
    // dropped with `results`.
    if (stored->second == -1) return E_UNEXPECTED;
    RETURN_IF_FAILED(results.Add(stored->second, id));
  }
  return results.HandBack(sourceIds, globalIds);
}

HRESULT get_DirtyFeaturesOrObjectsFromAssociations(ITable* associations, IStringArray* first,
                                                   IStringArray* second, ILongArray** sourceIds,
                                                   IStringArray** globalIds) {
  if (!associations) return E_INVALIDARG;
  if (!sourceIds || !globalIds) return E_POINTER;
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(IDatasetPtr(associations) ? IDatasetPtr(associations)->get_Workspace(&workspace)
                                             : E_NOINTERFACE);
  const HRESULT found =
      KivCoreUtil::IsFileKIVWorkspace(workspace)
          ? DirtyObjectsFromAssociationsPerField(associations, first, second, sourceIds, globalIds)
          : DirtyObjectsFromAssociationsBatched(associations, first, second, sourceIds, globalIds);
  // Folds any other success code into S_OK, so callers see either a failure or S_OK.
  return FAILED(found) ? found : S_OK;
}

// Sends the complete ID list three times, once for each field. Each query selects by a single
// field, so a row that comes back has that side among the IDs and only its bits remain to be
// tested.
HRESULT DirtyObjectsFromAssociationsPerField(ITable* associations, IStringArray* first,
                                             IStringArray* second, ILongArray** sourceIds,
                                             IStringArray** globalIds) {
  DirtyList results;
  AssociationColumns columns;
  bool done = true;
  RETURN_IF_FAILED(StartAssociationSearch(associations, first, second, sourceIds, globalIds,
                                          results, columns, &done));
  if (done) return S_OK;
  std::vector<String> ids;
  RETURN_IF_FAILED(ReadIds(first, second, ids));
  if (ids.empty()) return results.HandBack(sourceIds, globalIds);

  String fromClause, toClause, rowClause;
  RETURN_IF_FAILED(GlobalIdClause(kFromGlobalId, ids, fromClause));
  RETURN_IF_FAILED(GlobalIdClause(kToGlobalId, ids, toClause));
  RETURN_IF_FAILED(GlobalIdClause(columns.globalIdName, ids, rowClause));
  RETURN_IF_FAILED(SearchAssociations(
      associations, columns, fromClause, [&](const AssociationValues& values) -> HRESULT {
        // The & binds tighter than the conditional operator, so the masked status is what is
        // tested.
        return values.status & kDirtyFrom ? results.Add(values.fromSource, values.fromGlobal)
                                          : S_OK;
      }));
  RETURN_IF_FAILED(SearchAssociations(
      associations, columns, toClause, [&](const AssociationValues& values) -> HRESULT {
        return values.status & kDirtyTo ? results.Add(values.toSource, values.toGlobal) : S_OK;
      }));
  // The row's own global ID is reported here, paired with the fixed source ID, because neither
  // end's source describes the association itself.
  RETURN_IF_FAILED(SearchAssociations(
      associations, columns, rowClause, [&](const AssociationValues& values) -> HRESULT {
        return values.status & kDirtyRow ? results.Add(kAssociationSourceId, values.globalId)
                                         : S_OK;
      }));
  return results.HandBack(sourceIds, globalIds);
}

// Sends one query for each batch of distinct IDs, with the three fields joined by OR. A returned
// row therefore matched on at least one field, but which one is not known, and `visit` has to work
// it out.
HRESULT DirtyObjectsFromAssociationsBatched(ITable* associations, IStringArray* first,
                                            IStringArray* second, ILongArray** sourceIds,
                                            IStringArray** globalIds) {
  DirtyList results;
  AssociationColumns columns;
  bool done = true;
  RETURN_IF_FAILED(StartAssociationSearch(associations, first, second, sourceIds, globalIds,
                                          results, columns, &done));
  if (done) return S_OK;
  std::set<String> idSet;
  RETURN_IF_FAILED(ReadIdSet(first, second, idSet));
  if (idSet.empty()) return results.HandBack(sourceIds, globalIds);

  // A row can come back in more than one batch, one end in each. Each end is reported by the batch
  // that holds it, so that a row marks each of its ends once, as the search by field does.
  const std::vector<String> ids(idSet.begin(), idSet.end());
  for (size_t at = 0; at < ids.size(); at += kIdsPerQuery) {
    const std::span<const String> batch(ids.data() + at, std::min(kIdsPerQuery, ids.size() - at));
    const auto inBatch = [&](const String& id) {
      return std::binary_search(batch.begin(), batch.end(), id);
    };
    const auto visit = [&](const AssociationValues& values) -> HRESULT {
      // Both tests are needed. If the from end A is in this batch and the to end B is not, a
      // STATUS of 0x06 has bits for both, yet only A is added. B follows from its own batch, or
      // not at all if it was never asked for.
      if (values.status & kDirtyFrom && inBatch(values.fromGlobal)) {
        RETURN_IF_FAILED(results.Add(values.fromSource, values.fromGlobal));
      }
      if (values.status & kDirtyTo && inBatch(values.toGlobal)) {
        RETURN_IF_FAILED(results.Add(values.toSource, values.toGlobal));
      }
      if (values.status & kDirtyRow && inBatch(values.globalId)) {
        RETURN_IF_FAILED(results.Add(kAssociationSourceId, values.globalId));
      }
      return S_OK;
    };
    String fromClause, toClause, rowClause;
    RETURN_IF_FAILED(GlobalIdClause(kFromGlobalId, batch, fromClause));
    RETURN_IF_FAILED(GlobalIdClause(kToGlobalId, batch, toClause));
    RETURN_IF_FAILED(GlobalIdClause(columns.globalIdName, batch, rowClause));
    // The outer parentheses keep the STATUS condition that SearchAssociations appends applied to
    // all three alternatives, not just the last.
    const String clause = Format(u"(%s OR %s OR %s)", fromClause, toClause, rowClause);
    RETURN_IF_FAILED(SearchAssociations(associations, columns, clause, visit));
  }
  return results.HandBack(sourceIds, globalIds);
}

}  // namespace morvath::UtilityNetworkUtil
