// The selection sets of tables: rows of one table known by their object ids.
//
// Two classes are registered, one for tables that take SQL and one for those that don't. Both keep
// the ids in a set of their own and find the rows through a filter that carries that set, which the
// table's storage honours; so they differ only in their class id. Rows named by their global ids
// are taken by their object ids too.

#include <algorithm>
#include <span>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/where_clauses.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

/// The global ids asked for in one query when rows are added by them.
constexpr size_t kGlobalIdsPerQuery = 1000;

// The whole state is a table and a set of ids. A selection gets both either from one of the Init
// methods or from `WithIds`, which builds the results of `Combine` and `Select`; before that, most
// methods answer E_UNEXPECTED through `CheckInitialized`. Ids are kept as given: nothing checks
// that a row of that id exists in the table until a search runs or `Refresh` is called.
template <const GUID& kClassId>
class IdSelection final : public Implements<ISelectionSet64, ISelectionSetInit,
                                            IFIDSetSelectionImpl, ISelectionSetGlobalIDs> {
 public:
  HRESULT GetCLSID(GUID* classId) override { return Answer(classId, kClassId); }

  // ---- Filling

  HRESULT InitEmpty(ITable* target) override {
    if (!target) return E_POINTER;
    // Runs before the target is taken, and drops the ids of any earlier initialization. When no
    // set can be made, `ids_` is left null, so the object counts as uninitialized even if it still
    // has an older target.
    RETURN_IF_FAILED(Renew());
    target_ = target;
    return S_OK;
  }

  // The selection type and the workspace play no part. A null filter selects every row of the
  // target, and the Empty option returns before any query is made.
  HRESULT Init(ITable* target, IQueryFilter* filter, qeltSelectionType, qeltSelectionOption option,
               IWorkspace*) override {
    RETURN_IF_FAILED(InitEmpty(target));
    if (option == qeltSelectionOptionEmpty) return S_OK;
    IQueryFilterPtr idsOnly;
    RETURN_IF_FAILED(IdsOnly(filter, &idsOnly));
    ICursorPtr cursor;
    // A recycling cursor is enough here, since `TakeIds` reads just the id of each row before it
    // moves to the next.
    RETURN_IF_FAILED(target->Search(idsOnly, VARIANT_TRUE, &cursor));
    return TakeIds(cursor, option == qeltSelectionOptionOnlyOne);
  }

  HRESULT InitFromCursor(ITable* target, ICursor* cursor, qeltSelectionOption option,
                         IWorkspace*) override {
    // Checked before `InitEmpty`, so that a null cursor leaves an earlier selection as it was.
    // Nothing compares the cursor with the target: the caller must pass a cursor over the target's
    // own rows, or ids of another table are taken as if they were this one's.
    if (!cursor) return E_POINTER;
    RETURN_IF_FAILED(InitEmpty(target));
    return option == qeltSelectionOptionEmpty
               ? S_OK
               : TakeIds(cursor, option == qeltSelectionOptionOnlyOne);
  }

  // ---- ISelectionSet

  HRESULT get_FullName(IName** name) override {
    RETURN_IF_FAILED(ClearOut(name));
    return kErrorNotSupported;  // a selection in memory has no name to open it by
  }

  HRESULT get_Target(ITable** table) override { return Answer(table, target_); }

  HRESULT MakePermanent() override { return S_OK; }  // the ids are all it holds

  HRESULT get_Count(int64_t* count) override {
    RETURN_IF_FAILED(ClearOut(count));
    // Unlike the methods that call `CheckInitialized`, this answers 0 with S_OK when there is no
    // set yet.
    return ids_ ? ids_->Count(count) : S_OK;
  }

  HRESULT Add(int64_t oid) override {
    RETURN_IF_FAILED(CheckInitialized());
    RETURN_IF_FAILED(ids_->Add(oid));
    return S_OK;
  }

  HRESULT AddList(int64_t count, const int64_t* oids) override {
    return ChangeEach(count, oids, &IFIDSet::Add);
  }

  HRESULT RemoveList(int64_t count, const int64_t* oids) override {
    return ChangeEach(count, oids, &IFIDSet::Delete);
  }

  // Makes a new selection on this one's target; the target of `other` is not compared, so both
  // must be of the same table for the ids to mean the same rows. For {1, 2, 3} combined with {3,
  // 4}, the intersection is {3} and the symmetric difference {1, 2, 4}. The operators are called
  // on this selection's ids with the other's as argument, an order that matters for the
  // difference.
  HRESULT Combine(ISelectionSet* other, qeltSetOperation operation,
                  ISelectionSet** result) override {
    RETURN_IF_FAILED(ClearOut(result));
    if (!other) return E_POINTER;
    RETURN_IF_FAILED(CheckInitialized());
    IFIDSetPtr theirs;
    RETURN_IF_FAILED(IdsOf(other, &theirs));
    const IFIDSetOperatorPtr operations(ids_);
    if (!operations) return E_NOINTERFACE;
    IFIDSetPtr combined;
    switch (operation) {
      case qeltSetUnion:
        RETURN_IF_FAILED(operations->Union(theirs, &combined));
        break;
      case qeltSetIntersection:
        RETURN_IF_FAILED(operations->Intersect(theirs, &combined));
        break;
      case qeltSetDifference:
        RETURN_IF_FAILED(operations->Difference(theirs, &combined));
        break;
      case qeltSetSymDifference:
        RETURN_IF_FAILED(operations->SymmetricDifference(theirs, &combined));
        break;
      default:
        return E_INVALIDARG;
    }
    return Answer(result, WithIds(std::move(combined)));
  }

  HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override {
    RETURN_IF_FAILED(ClearOut(cursor));
    RETURN_IF_FAILED(CheckInitialized());
    IQueryFilterPtr narrowed;
    RETURN_IF_FAILED(Narrowed(filter, &narrowed));
    return target_->Search(narrowed, recycling, cursor);
  }

  HRESULT Update(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override {
    RETURN_IF_FAILED(ClearOut(cursor));
    RETURN_IF_FAILED(CheckInitialized());
    IQueryFilterPtr narrowed;
    RETURN_IF_FAILED(Narrowed(filter, &narrowed));
    return target_->Update(narrowed, recycling, cursor);
  }

  // Answers a separate selection and leaves this one alone. With the Empty option the new one has
  // no ids and the table is not queried; with OnlyOne it has at most one.
  HRESULT Select(IQueryFilter* filter, qeltSelectionType, qeltSelectionOption option, IWorkspace*,
                 ISelectionSet** selection) override {
    RETURN_IF_FAILED(ClearOut(selection));
    RETURN_IF_FAILED(CheckInitialized());
    IFIDSetPtr chosen = MakeFIDSet();
    if (!chosen) return REGDB_E_CLASSNOTREG;
    if (option != qeltSelectionOptionEmpty) {
      RETURN_IF_FAILED(Matching(filter, option == qeltSelectionOptionOnlyOne, *chosen));
    }
    return Answer(selection, WithIds(std::move(chosen)));
  }

  // Asks the table for all rows of the set, with no other condition, and keeps the ids that come
  // back. If the selection is {1, 2, 3} and row 2 has been deleted, it becomes {1, 3}.
  HRESULT Refresh() override {
    RETURN_IF_FAILED(CheckInitialized());
    IFIDSetPtr existing = MakeFIDSet();
    if (!existing) return REGDB_E_CLASSNOTREG;
    RETURN_IF_FAILED(Matching(nullptr, false, *existing));
    // Replaced only once the whole query has succeeded, so a failure halfway leaves the old ids in
    // place. Whoever got the former set from `get_FIDSet` still holds that one and doesn't see the
    // refreshed ids.
    ids_ = std::move(existing);
    return S_OK;
  }

  HRESULT get_IDs(IEnumIDs** ids) override {
    RETURN_IF_FAILED(ClearOut(ids));
    RETURN_IF_FAILED(CheckInitialized());
    return ids_->get_IDs(ids);
  }

  // ---- ISelectionSetGlobalIDs

  HRESULT AddGlobalIDs(std::span<const GUID> globalIds) override {
    RETURN_IF_FAILED(CheckInitialized());
    if (globalIds.empty()) return S_OK;
    const String field = TextOf(IClassExPtr(target_), &IClassEx::get_GlobalIDFieldName);
    // Without the name of a global id field there is nothing to build the IN clause on.
    if (field.empty()) return E_UNEXPECTED;
    const String oidField = TextOf(target_, &ITable::get_OIDFieldName);
    // Splits the list to keep each IN clause bounded: 2500 ids make three queries, starting at 0,
    // 1000 and 2000, the last with 500 ids. The `min` is what shortens that last piece.
    for (size_t first = 0; first < globalIds.size(); first += kGlobalIdsPerQuery) {
      BString where;
      RETURN_IF_FAILED(KivCoreUtil::GetInClauseWithGlobalIDs(
          field, globalIds.subspan(first, std::min(kGlobalIdsPerQuery, globalIds.size() - first)),
          &where));
      const IQueryFilterPtr query = MakeQueryFilter(where, oidField);
      if (!query) return REGDB_E_CLASSNOTREG;
      ICursorPtr cursor;
      RETURN_IF_FAILED(target_->Search(query, VARIANT_TRUE, &cursor));
      // Added to the ids already held, batch by batch, so a failure in a later batch leaves the
      // rows of the earlier ones selected. A global id that matches no row adds nothing and is not
      // reported.
      RETURN_IF_FAILED(TakeIds(cursor, false));
    }
    return S_OK;
  }

  // ---- IFIDSetSelectionImpl

  HRESULT get_HasFIDSet(VARIANT_BOOL* hasSet) override { return Answer(hasSet, bool(ids_)); }
  // Hands out the set itself and not a copy, so a caller that changes it changes this selection.
  HRESULT get_FIDSet(IFIDSet** ids) override { return Answer(ids, ids_); }
  HRESULT get_HasKeysetTable(VARIANT_BOOL* hasTable) override { return Answer(hasTable, false); }

 private:
  HRESULT Renew() {
    ids_ = MakeFIDSet();
    return ids_ ? S_OK : REGDB_E_CLASSNOTREG;
  }

  // Guards the methods that use `target_` and `ids_` without a null test of their own; a new
  // method that does so must call it first.
  HRESULT CheckInitialized() const { return target_ && ids_ ? S_OK : E_UNEXPECTED; }

  /// Adds or deletes, as `change` says, each of `count` ids.
  HRESULT ChangeEach(int64_t count, const int64_t* oids, HRESULT (IFIDSet::*change)(int64_t)) {
    if (count < 0) return E_INVALIDARG;
    // A null array is accepted when the count is zero, as there is nothing to read from it.
    if (count > 0 && !oids) return E_POINTER;
    RETURN_IF_FAILED(CheckInitialized());
    // Stops at the first failure and undoes nothing: if the third of five ids fails, the first two
    // stay changed and the last two are not tried.
    for (int64_t i = 0; i < count; ++i) RETURN_IF_FAILED((ids_.Get()->*change)(oids[i]));
    return S_OK;
  }

  /// A copy of the filter, or a new one, that fetches only the object ids.
  HRESULT IdsOnly(IQueryFilter* filter, IQueryFilter** idsOnly) const {
    IQueryFilterPtr made = filter ? nullptr : MakeQueryFilter();
    // The caller's filter is cloned because its field list is about to be replaced; its other
    // conditions come along in the clone.
    if (filter) RETURN_IF_FAILED(CloneObject(filter, &made));
    if (!made) return REGDB_E_CLASSNOTREG;
    RETURN_IF_FAILED(made->put_SubFields(TextOf(target_, &ITable::get_OIDFieldName)));
    return Answer(idsOnly, made);
  }

  /// A copy of the filter, or a new one, that selects no row outside the set.
  HRESULT Narrowed(IQueryFilter* filter, IQueryFilter** narrowed) const {
    IQueryFilterPtr made = filter ? nullptr : MakeQueryFilter();
    if (filter) RETURN_IF_FAILED(CloneObject(filter, &made));
    const IQueryFilterIDSetPtr limit(made);
    // The cast gives null in two cases, told apart here: there is no filter at all, or there is
    // one that can't carry a set of ids.
    if (!limit) return made ? E_NOINTERFACE : REGDB_E_CLASSNOTREG;
    IFIDSetPtr ids;
    // A filter may already be limited to some ids. Putting this set in their place would let back
    // in rows that the filter had excluded, so the two are intersected: {2, 3, 9} in the filter
    // and {1, 2, 3} here leave {2, 3}.
    if (const IFIDSetPtr earlier = ObjectOf(limit, &IQueryFilterIDSet::get_FIDSet)) {
      const IFIDSetOperatorPtr operations(ids_);
      if (!operations) return E_NOINTERFACE;
      RETURN_IF_FAILED(operations->Intersect(earlier, &ids));
    } else {
      // The filter gets a set of its own. With `ids_` itself, a later `Add` or `RemoveList` could
      // change what a cursor still being read is limited to.
      RETURN_IF_FAILED(CloneObject(ids_, &ids));
    }
    RETURN_IF_FAILED(limit->putref_FIDSet(ids));
    return Answer(narrowed, made);
  }

  // Adds to `ids_` directly, so the set must exist before the call. With `onlyOne` the loop ends
  // after the first row has been added.
  HRESULT TakeIds(ICursor* cursor, bool onlyOne) {
    return ForEachRow(cursor, [&](IRow* row) {
      RETURN_IF_FAILED(ids_->Add(ValueOf(row, &IRow::get_OID, -1)));
      return onlyOne ? kStopLoop : S_OK;
    });
  }

  /// The ids of the set whose rows match the filter.
  HRESULT Matching(IQueryFilter* filter, bool onlyOne, IFIDSet& chosen) const {
    IQueryFilterPtr idsOnly, narrowed;
    RETURN_IF_FAILED(IdsOnly(filter, &idsOnly));
    // Narrows the filter that `IdsOnly` made, so the query has both the short field list and the
    // limit to this set. Results go to `chosen`, apart from `ids_`, which the query itself depends
    // on.
    RETURN_IF_FAILED(Narrowed(idsOnly, &narrowed));
    ICursorPtr cursor;
    RETURN_IF_FAILED(target_->Search(narrowed, VARIANT_TRUE, &cursor));
    return ForEachRow(cursor, [&](IRow* row) {
      RETURN_IF_FAILED(chosen.Add(ValueOf(row, &IRow::get_OID, -1)));
      return onlyOne ? kStopLoop : S_OK;
    });
  }

  // Takes the other selection's own set when it offers one, which saves a copy, but means that
  // callers may only read it. Otherwise the ids are enumerated into a new set, so a selection of
  // another class can be combined too.
  static HRESULT IdsOf(ISelectionSet* selection, IFIDSet** ids) {
    if (const IFIDSetSelectionImplPtr held{selection}) {
      if (FlagOf(held, &IFIDSetSelectionImpl::get_HasFIDSet)) return held->get_FIDSet(ids);
    }
    IEnumIDsPtr members;
    RETURN_IF_FAILED(selection->get_IDs(&members));
    IFIDSetPtr copy = MakeFIDSet();
    if (!copy) return REGDB_E_CLASSNOTREG;
    RETURN_IF_FAILED(ForEach(members, [&](int64_t id) { return copy->Add(id); }));
    return Answer(ids, copy);
  }

  // Fills the members directly instead of going through `InitEmpty`, whose new set would be thrown
  // away at once. The result has the same class id as this selection and takes over `ids`.
  ComPtr<IdSelection> WithIds(IFIDSetPtr ids) const {
    auto made = MakeObject<IdSelection>();
    made->target_ = target_;
    made->ids_ = std::move(ids);
    return made;
  }

  ITablePtr target_;
  IFIDSetPtr ids_;
};

// Nothing reads these constants; they exist so that their initializers register the classes.
const auto kPlainRegistered = RegisterClass<IdSelection<kSelectionSetClass>>(kSelectionSetClass);
const auto kSqlRegistered =
    RegisterClass<IdSelection<kSqlSelectionSetClass>>(kSqlSelectionSetClass);

}  // namespace
}  // namespace morvath
