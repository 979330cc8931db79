// The cursors of an in-memory class: searches, updates and inserts, rows by their ids, selections,
// counts, and random access.

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/queries/filter_analysis.h"
#include "morvath/core/rows/feature_forms.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/inmemory/class/in_memory_class.h"
#include "morvath/inmemory/class/in_memory_cursor.h"
#include "morvath/inmemory/class/in_memory_selection_set.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/platform/com/safe_array.h"

namespace morvath {
namespace {

/// For a filter that carries conditions that only some storage modules run.
template <class Out>
HRESULT NotSupported(Out* out) {
  // The out value is cleared before the error goes back, so the caller is not left with an old
  // pointer or count.
  RETURN_IF_FAILED(ClearOut(out));
  return kErrorNotSupported;
}

/// The ids of an array of VT_I4 or VT_I8; E_INVALIDARG for anything else.
HRESULT ReadIdArray(const VARIANT& oids, IFIDSetPtr& ids) {
  // The whole type is compared, flags included, so an array passed by reference, with VT_BYREF
  // added, is refused too.
  if (oids.vt != (VT_ARRAY | VT_I4) && oids.vt != (VT_ARRAY | VT_I8)) return E_INVALIDARG;
  ids = MakeFIDSet();
  if (!ids) return E_OUTOFMEMORY;
  return ids->AddSafeArray(oids);
}

/// Keeps the class's rows in sight of `cursor` while it is counted on.
template <class Interface>
HRESULT HandOut(const ComPtr<InMemoryClassCursor>& cursor, Interface** out) {
  // Asks the cursor object for the interface wanted, which lets one helper serve both ICursor and
  // IRandomAccessCursor.
  const ComPtr<Interface> wanted(cursor->AsUnknown());
  if (!wanted) return E_NOINTERFACE;
  return Answer(out, wanted);
}

}  // namespace

// ---- cursors

HRESULT InMemoryClassBase::MakeCursor(IQueryFilter* filter, int32_t mode, bool recycling,
                                      ICursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  const auto made = MakeObject<InMemoryClassCursor>();
  // The mode comes as a plain int32_t and the cast tests nothing, so callers must pass a value of
  // InMemoryClassCursor::Mode. A cursor whose Setup fails is not handed out, and the caller keeps
  // the cleared pointer.
  RETURN_IF_FAILED(
      made->Setup(this, filter, static_cast<InMemoryClassCursor::Mode>(mode), recycling));
  return HandOut(made, cursor);
}

// Passes the filter on as it is. Refusing filter definitions and widening the subfields are done
// in Search, so a direct call here gets neither.
HRESULT InMemoryClassBase::SearchBasic(IQueryFilter* filter, VARIANT_BOOL recycling,
                                       ICursor** cursor) {
  if (!cursor) return E_POINTER;
  return MakeCursor(filter, InMemoryClassCursor::kSearch, recycling == VARIANT_TRUE, cursor);
}
HRESULT InMemoryClassBase::UpdateBasic(IQueryFilter* filter, VARIANT_BOOL recycling,
                                       ICursor** cursor) {
  if (!cursor) return E_POINTER;
  return MakeCursor(filter, InMemoryClassCursor::kUpdate, recycling == VARIANT_TRUE, cursor);
}
HRESULT InMemoryClassBase::InsertBasic(VARIANT_BOOL, ICursor** cursor) {
  if (!cursor) return E_POINTER;
  // An insert cursor gets no filter and does not recycle, and the buffering flag of the callers
  // has no effect.
  return MakeCursor(nullptr, InMemoryClassCursor::kInsert, false, cursor);
}

// Decides which filter the cursor gets. With recycling off, a filter for the subfields NAME, CODE
// is cloned and the clone asks for *; a null filter, or one whose subfields are empty or already
// *, is used as it is. Callers compare used with filter to see whether a clone was made.
HRESULT InMemoryClassBase::WithEveryFieldUnlessRecycling(IQueryFilter* filter,
                                                         VARIANT_BOOL recycling,
                                                         IQueryFilterPtr& used) {
  used = filter;
  if (recycling || !filter) return S_OK;
  const String subFields = TextOf(filter, &IQueryFilter::get_SubFields);
  if (subFields.empty() || subFields == u"*") return S_OK;
  IQueryFilterPtr clone;
  // The filter is the caller's and may serve again, so the subfields are changed in a clone.
  RETURN_IF_FAILED(CloneObject(filter, &clone));
  RETURN_IF_FAILED(clone->put_SubFields(u"*"));
  used = clone;
  return S_OK;
}

// Leaves the out pointer alone when the ids cannot be read or the setup fails; a caller has to
// clear it first, as GetRows does.
HRESULT InMemoryClassBase::MakeIdCursor(const VARIANT& oids, bool recycling,
                                        ISpatialReference* reference, ICursor** cursor) {
  IFIDSetPtr ids;
  RETURN_IF_FAILED(ReadIdArray(oids, ids));
  const auto made = MakeObject<InMemoryClassCursor>();
  RETURN_IF_FAILED(made->SetupIdList(this, ids, reference, recycling));
  return HandOut(made, cursor);
}

// ---- ITable

HRESULT InMemoryClassBase::Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) {
  if (!cursor) return E_POINTER;
  *cursor = nullptr;
  if (FdaCoreUtil::HasFilterDefinitions(filter)) return kErrorNotSupported;
  IQueryFilterPtr used;
  RETURN_IF_FAILED(WithEveryFieldUnlessRecycling(filter, recycling, used));
  return SearchBasic(used, used == filter ? recycling : VARIANT_FALSE, cursor);
}

HRESULT InMemoryClassBase::Update(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) {
  // This test belongs to the ITable form. UpdateRows, which ITableWrite reaches directly, goes on
  // to the cursor without it.
  if (FdaCoreUtil::HasFilterDefinitions(filter)) return NotSupported(cursor);
  return UpdateRows(filter, recycling, cursor);
}

HRESULT InMemoryClassBase::Insert(VARIANT_BOOL useBuffering, ICursor** cursor) {
  return InsertBasic(useBuffering, cursor);
}

HRESULT InMemoryClassBase::GetRows(const VARIANT& oids, VARIANT_BOOL recycling, ICursor** cursor) {
  // The null reference picks the overload with four parameters, which does the work.
  return GetRows(oids, recycling, nullptr, cursor);
}

HRESULT InMemoryClassBase::Select(IQueryFilter* filter, qeltSelectionType type,
                                  qeltSelectionOption option, IWorkspace* container,
                                  ISelectionSet** selection) {
  RETURN_IF_FAILED(ClearOut(selection));
  // A set of ids, whose searches pass the ids to the cursor as its id restriction.
  const auto made = MakeObject<InMemorySelectionSet>();
  // The set is handed out only after Init has succeeded; until then the caller's pointer stays
  // cleared.
  RETURN_IF_FAILED(made->Init(this, filter, type, option, container));
  return Answer(selection, ISelectionSetPtr(made->AsUnknown()));
}

HRESULT InMemoryClassBase::RowCountBasic(IQueryFilter* filter, int64_t* count) {
  RETURN_IF_FAILED(ClearOut(count));
  // Without a filter to apply, the store's own row count is the answer and no cursor is made.
  if (!FdaCoreUtil::NeedToFilter(filter)) return Answer(count, int64_t{store_.GetRowCount()});
  ICursorPtr cursor;
  // Recycling suits a count, as no row is kept after its turn, and it leaves the filter's
  // subfields alone instead of widening them to every field. Since the call goes through Search,
  // filter definitions are refused on this path too.
  RETURN_IF_FAILED(Search(filter, VARIANT_TRUE, &cursor));
  int64_t counted = 0;
  RETURN_IF_FAILED(ForEachRow(cursor, [&](IRow*) { ++counted; }));
  // The rows are counted in a local, so a failure partway leaves the caller the cleared value and
  // not a partial count.
  return Answer(count, counted);
}

HRESULT InMemoryClassBase::RowCount(IQueryFilter* filter, int64_t* count) {
  if (FdaCoreUtil::HasFilterDefinitions(filter)) return NotSupported(count);
  return RowCountBasic(filter, count);
}

// ---- IFeatureClass

HRESULT InMemoryClassBase::Search(IQueryFilter* filter, VARIANT_BOOL recycling,
                                  IFeatureCursor** cursor) {
  // The lambda's ICursor** picks the ITable overload of Search; an IFeatureCursor** in its place
  // would call this method again. Update and Insert below depend on the same choice.
  return AsFeatureForm<ICursor>(cursor,
                                [&](ICursor** rows) { return Search(filter, recycling, rows); });
}

HRESULT InMemoryClassBase::Update(IQueryFilter* filter, VARIANT_BOOL recycling,
                                  IFeatureCursor** cursor) {
  return AsFeatureForm<ICursor>(cursor,
                                [&](ICursor** rows) { return Update(filter, recycling, rows); });
}

HRESULT InMemoryClassBase::Insert(VARIANT_BOOL useBuffering, IFeatureCursor** cursor) {
  return AsFeatureForm<ICursor>(cursor, [&](ICursor** rows) { return Insert(useBuffering, rows); });
}

HRESULT InMemoryClassBase::GetFeatures(const VARIANT& oids, VARIANT_BOOL recycling,
                                       IFeatureCursor** cursor) {
  return GetFeatures(oids, recycling, nullptr, cursor);
}

HRESULT InMemoryClassBase::FeatureCount(IQueryFilter* filter, int64_t* count) {
  // Features are counted as rows, with the same refusal of filter definitions.
  return RowCount(filter, count);
}

// ---- ITableUtil, IFeatureClassUtil

HRESULT InMemoryClassBase::GetRows(const VARIANT& oids, VARIANT_BOOL recycling,
                                   ISpatialReference* reference, ICursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  return MakeIdCursor(oids, recycling == VARIANT_TRUE, reference, cursor);
}

HRESULT InMemoryClassBase::GetFeatures(const VARIANT& oids, VARIANT_BOOL recycling,
                                       ISpatialReference* reference, IFeatureCursor** cursor) {
  // A wrong array type is turned away before AsFeatureForm starts. ReadIdArray makes the same test
  // for callers of the table form.
  if (oids.vt != (VT_ARRAY | VT_I4) && oids.vt != (VT_ARRAY | VT_I8)) return E_INVALIDARG;
  return AsFeatureForm<ICursor>(
      cursor, [&](ICursor** rows) { return GetRows(oids, recycling, reference, rows); });
}

// ---- ITableWrite

HRESULT InMemoryClassBase::UpdateRows(IQueryFilter* filter, VARIANT_BOOL recycling,
                                      ICursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  IQueryFilterPtr used;
  // The same widening as in Search, so an update cursor that does not recycle also asks for every
  // field.
  RETURN_IF_FAILED(WithEveryFieldUnlessRecycling(filter, recycling, used));
  return UpdateBasic(used, used == filter ? recycling : VARIANT_FALSE, cursor);
}

HRESULT InMemoryClassBase::InsertRows(VARIANT_BOOL useBuffering, ICursor** cursor) {
  return InsertBasic(useBuffering, cursor);
}

// ---- IRandomAccessTable

HRESULT InMemoryClassBase::GetRandomRows(TextView subFields, VARIANT_BOOL recycling,
                                         IRandomAccessCursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  const IQueryFilterPtr filter = CreateObject<IQueryFilter>(kQueryFilterClass);
  if (!filter) return E_OUTOFMEMORY;
  // The filter is made just to carry the subfields. No condition is set on it, so it limits the
  // fields and not the rows. Unlike Search, this method passes the subfields on as given even with
  // recycling off.
  RETURN_IF_FAILED(filter->put_SubFields(subFields));
  const auto made = MakeObject<InMemoryClassCursor>();
  RETURN_IF_FAILED(
      made->Setup(this, filter, InMemoryClassCursor::kRandomAccess, recycling == VARIANT_TRUE));
  return HandOut(made, cursor);
}

}  // namespace morvath
