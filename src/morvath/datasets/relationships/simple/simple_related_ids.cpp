// The object ids related to lists of object ids, in the classes' own tables or in the tables of
// the two states that a reconcile compares.

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/query_names.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/datasets/relationships/simple/fdb_simple_relationship_class.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/relationships.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/relationships/related_queries.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/cursor_internals.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/sql/workspace/key_values.h"

namespace morvath {
namespace {

/// Appends the object id of every row, and returns a failing read of the cursor.
HRESULT AppendObjectIds(ICursor* rows, std::vector<int64_t>& related) {
  return ForEachRow(rows, [&](IRow* row) -> HRESULT {
    // A failed read returns before the push, so the -1 never reaches the list. Ids appended from
    // earlier rows are not taken back.
    int64_t id = -1;
    RETURN_IF_FAILED(row->get_OID(&id));
    related.push_back(id);
    return S_OK;
  });
}

// Asks for the id column alone and appends what it finds, without clearing the list. The clause is
// used as given, so the caller must already have spelt its field names for this table. A failing
// Search becomes E_FAIL, while errors met in reading the rows keep their own code. Either value of
// recycling will do, because a number is copied out of the row and the row itself is not kept.
HRESULT SearchIds(ITable* table, TextView oidField, TextView whereClause, VARIANT_BOOL recycling,
                  std::vector<int64_t>& related) {
  const auto filter = MakeQueryFilter(whereClause, FdaCoreUtil::QueryFieldNameOf(table, oidField));
  if (!filter) return E_OUTOFMEMORY;
  ICursorPtr rows;
  if (FAILED(table->Search(filter.Get(), recycling, &rows))) return E_FAIL;
  return AppendObjectIds(rows.Get(), related);
}

/// "IN ( 5, 7 )".
String IdList(const std::vector<int64_t>& ids) {
  String list = u"IN ( ";
  // The separator goes before each id but the first: 5 and 7 are added as "5" and then ", 7", and
  // a single id gets no comma.
  for (size_t i = 0; i < ids.size(); ++i) list += Format(i == 0 ? u"%lld" : u", %lld", ids[i]);
  return list + u" )";
}

}  // namespace

// ---- The tables searched ------------------------------------------------------------------------

/// The first state's tables for a flag of 0, else the second's; null until a resolve fills them.
void FdbSimpleRelationshipClass::ResolveTables(VARIANT_BOOL flag, ITablePtr& origin,
                                               ITablePtr& destination) const {
  // A flag of 0 reads the destination from slot 0 and the origin from slot 1; any other flag,
  // VARIANT_TRUE (-1) included, reads slots 2 and 3. Code that fills the array must keep this
  // order.
  const size_t first = flag ? 2 : 0;  // destination, then origin, of each state
  destination = resolveTables_[first];
  origin = resolveTables_[first + 1];
}

/// The resolve tables that the flag picks, when its origin table is there, searched without
/// recycling; else the classes' own tables, with recycling.
HRESULT FdbSimpleRelationshipClass::TablesToSearch(VARIANT_BOOL flag, ITablePtr& origin,
                                                   ITablePtr& destination,
                                                   VARIANT_BOOL& recycling) {
  ResolveTables(flag, origin, destination);
  // The origin alone decides between the two sources. The destination may still be null on this
  // path, so callers have to test it before they search it.
  if (origin) {
    recycling = VARIANT_FALSE;
    return S_OK;
  }
  // The flag goes back to the caller because it must fit the tables chosen here; the caller passes
  // it on to its own search.
  recycling = VARIANT_TRUE;
  IObjectClassPtr originClass, destinationClass;
  RETURN_IF_FAILED(get_OriginClass(&originClass));
  RETURN_IF_FAILED(get_DestinationClass(&destinationClass));
  origin = ITablePtr(originClass);
  destination = ITablePtr(destinationClass);
  return S_OK;
}

// ---- By where clause ----------------------------------------------------------------------------

HRESULT FdbSimpleRelationshipClass::GetRelatedObjectIDsBasic(int32_t classId,
                                                             const std::vector<int64_t>& ids,
                                                             std::vector<int64_t>& related,
                                                             VARIANT_BOOL flag) {
  // The class id tells to which end the input ids belong. Origin ids lead to the destinations
  // whose foreign key holds one of the origins' primary keys; destination ids lead back through
  // their foreign keys to the origins. A failed bind is reported as E_FAIL, whatever its own code
  // was.
  if (FAILED(BindRelationshipClass())) return E_FAIL;
  IObjectClassPtr originClass, destinationClass;
  RETURN_IF_FAILED(get_OriginClass(&originClass));
  // The names of the id fields come from the classes' own tables even when the resolve tables are
  // searched; QueryFieldNameOf then spells them for the table that a query runs on.
  const String originOid = TextOf(ITablePtr(originClass), &ITable::get_OIDFieldName);
  RETURN_IF_FAILED(get_DestinationClass(&destinationClass));
  const String destinationOid = TextOf(ITablePtr(destinationClass), &ITable::get_OIDFieldName);

  ITablePtr originTable, destinationTable;
  VARIANT_BOOL recycling = VARIANT_FALSE;
  RETURN_IF_FAILED(TablesToSearch(flag, originTable, destinationTable, recycling));
  // Exact: this test decides whether ids may stand for keys, which only the same name allows.
  const bool keyedOnOid = originPrimaryKey_ == originOid;

  // Reads the rows of the input ids, with the two named fields, into a set, which is the form that
  // ExtractKeyQuery and ForEachMember are given below. The set is made anew on each call, so the
  // caller's pointer may start out null.
  const auto keyRows = [&](ITable* table, TextView subFields, ISetPtr& rows) -> HRESULT {
    const auto filter = MakeQueryFilter({}, subFields);
    rows = MakeSet();
    if (!filter || !rows) return E_OUTOFMEMORY;
    ICursorPtr cursor;
    if (FAILED(GetRows(table, ids, filter.Get(), &cursor))) return E_FAIL;
    return ForEachRow(cursor.Get(), [&](IRow* row) { return rows->Add(row); });
  };

  // Should one class serve as both ends, its ids are taken as origin ids, because this end is
  // tested first.
  if (classId == OriginClassID()) {
    String condition;
    // S_OK means that the condition can be used; S_FALSE means that there is no key to look for,
    // and the condition is then left out of the where clause.
    HRESULT formed = S_OK;
    // With the object id as primary key the input ids are the keys already, so the origin rows
    // need not be read: ids 5 and 7 give a foreign key condition of "IN ( 5, 7 )" straight away.
    if (keyedOnOid) {
      // No id, like no usable key, relates to nothing; "IN (  )" would be no SQL at all.
      formed = ids.empty() ? S_FALSE : S_OK;
      if (formed == S_OK) condition = IdList(ids);
    } else {
      ISetPtr rows;
      RETURN_IF_FAILED(
          keyRows(originTable.Get(),
                  Format(u"%s , %s", FdaCoreUtil::QueryFieldNameOf(originTable, originOid),
                         FdaCoreUtil::QueryFieldNameOf(originTable, originPrimaryKey_)),
                  rows));
      // The index is the relationship class's own, also when the rows come from a resolve table,
      // so the key must stand at the same position in both.
      formed = KivCoreUtil::ExtractKeyQuery(rows.Get(), originPrimaryKeyIndex_, condition);
      if (FAILED(formed)) return E_FAIL;
    }
    // Without a key the clause asks for negative object ids, which matches no row as long as ids
    // are not negative. The caller thus gets success and no ids, through the same search as for
    // real keys.
    const String where =
        formed == S_FALSE
            ? Format(u"%s < 0", FdaCoreUtil::QueryFieldNameOf(destinationTable, destinationOid))
            : Format(u"%s %s", FdaCoreUtil::QueryFieldNameOf(destinationTable, originForeignKey_),
                     condition);
    if (!destinationTable) {
      return FdaCoreUtil::ChainError(kErrorTableNotFound, IRelationshipClass::kId);
    }
    return SearchIds(destinationTable.Get(), destinationOid, where, recycling, related);
  }

  if (classId == DestClassID()) {
    if (!destinationTable) {
      return FdaCoreUtil::ChainError(kErrorTableNotFound, IRelationshipClass::kId);
    }
    ISetPtr rows;
    RETURN_IF_FAILED(
        keyRows(destinationTable.Get(),
                Format(u"%s , %s", FdaCoreUtil::QueryFieldNameOf(destinationTable, destinationOid),
                       FdaCoreUtil::QueryFieldNameOf(destinationTable, originForeignKey_)),
                rows));
    // No origin table is searched here: the foreign key values are themselves the answer. They are
    // listed row by row, so two destinations with foreign key 5 and one with a null key give 5, 5.
    if (keyedOnOid) {
      // The foreign keys are the origins' ids; a null or unreadable one names no origin.
      return ForEachMember<IRow>(rows.Get(), [&](IRow* row) -> HRESULT {
        Variant key;
        RETURN_IF_FAILED(row->get_Value(originForeignKeyIndex_, &key));
        if (const auto id = ToInt64(key)) related.push_back(*id);
        return S_OK;
      });
    }
    String condition;
    const HRESULT formed =
        KivCoreUtil::ExtractKeyQuery(rows.Get(), originForeignKeyIndex_, condition);
    if (FAILED(formed)) return E_FAIL;
    // The same clause as in the other direction, with the ends exchanged: the destinations'
    // foreign keys are looked for in the origins' primary key field.
    const String where =
        formed == S_FALSE
            ? Format(u"%s < 0", FdaCoreUtil::QueryFieldNameOf(originTable, originOid))
            : Format(u"%s %s", FdaCoreUtil::QueryFieldNameOf(originTable, originPrimaryKey_),
                     condition);
    related.clear();
    return SearchIds(originTable.Get(), originOid, where, recycling, related);
  }
  return kErrorNotInRelationshipClass;
}

// ---- By keyset join -----------------------------------------------------------------------------

HRESULT FdbSimpleRelationshipClass::GetRelatedObjectIDsUsingJoin(ITable* keysetTable,
                                                                 int32_t keysetId, int32_t classId,
                                                                 const std::vector<int64_t>& ids,
                                                                 std::vector<int64_t>& related,
                                                                 VARIANT_BOOL flag) {
  // Gives the same kind of answer as GetRelatedObjectIDsBasic, but the keys go into the keyset
  // table under keysetId and are joined there, rather than being spelt out in a where clause.
  RETURN_IF_FAILED(BindRelationshipClass());
  // An empty list is an error here, whereas GetRelatedObjectIDsBasic accepts one for the origin
  // end when the key is the object id. Callers have to rule it out.
  if (ids.empty()) return E_FAIL;
  ITablePtr originTable, destinationTable;
  VARIANT_BOOL recycling = VARIANT_FALSE;
  RETURN_IF_FAILED(TablesToSearch(flag, originTable, destinationTable, recycling));

  // Once these four are set, the rest is the same for both directions. For destination ids the
  // input key is the foreign key, and the other key is the origins' primary key.
  ITablePtr inputTable, otherTable;
  String inputKey, otherKey;
  if (classId == OriginClassID()) {
    inputTable = originTable;
    inputKey = originPrimaryKey_;
    otherTable = destinationTable;
    otherKey = originForeignKey_;
  } else if (classId == DestClassID()) {
    inputTable = destinationTable;
    inputKey = originForeignKey_;
    otherTable = originTable;
    otherKey = originPrimaryKey_;
  } else {
    return kErrorNotInRelationshipClass;
  }
  if (!inputTable || !otherTable) return E_POINTER;

  const String inputOid = TextOf(inputTable, &ITable::get_OIDFieldName);
  const String otherOid = TextOf(otherTable, &ITable::get_OIDFieldName);
  const auto idSet = MakeFIDSet(ids);
  if (!idSet) return E_INVALIDARG;

  // The keys are passed on in one of two forms: the id set itself with an index of -1, when the
  // input key is the object id field, or else a cursor over the input rows with the position of
  // the key in it.
  IUnknownPtr keys(idSet);
  int32_t keyIndex = -1;
  if (!EqualsNoCase(inputOid, inputKey)) {
    ISelectionSetPtr selection;
    // The selection starts empty and is then filled with exactly the given ids through the 64-bit
    // interface, which takes the int64_t values as they are.
    RETURN_IF_FAILED(inputTable->Select(nullptr, qeltSelectionTypeIDSet, qeltSelectionOptionEmpty,
                                        nullptr, &selection));
    const ISelectionSet64Ptr selection64(selection);
    if (!selection64) return E_NOINTERFACE;
    RETURN_IF_FAILED(selection64->AddList(static_cast<int64_t>(ids.size()), ids.data()));
    const auto filter = MakeQueryFilter({}, FdaCoreUtil::QueryFieldNameOf(inputTable, inputKey));
    if (!filter) return E_OUTOFMEMORY;
    ICursorPtr rows;
    RETURN_IF_FAILED(selection->Search(filter.Get(), VARIANT_TRUE, &rows));
    // The position is looked up in the cursor rather than the table, since it is the cursor that
    // will be read with it. A lookup may succeed and still leave -1, hence the second test.
    RETURN_IF_FAILED(rows->FindField(inputKey, &keyIndex));
    if (keyIndex < 0) return E_FAIL;
    keys = IUnknownPtr(rows);
  }

  const IObjectClassPtr otherClass(otherTable);
  if (!otherClass) return E_POINTER;
  int32_t inputIndex = -1;
  qeltFieldType inputType{};
  // Just the type is used further on; where the key stands was settled above with keyIndex.
  RETURN_IF_FAILED(GetFieldInfo(inputTable.Get(), inputKey, &inputIndex, &inputType));

  IKeysetJoinPtr join;
  const HRESULT joined = KeysetJoin(keysetTable, keysetId, keys.Get(), keyIndex, inputType,
                                    otherClass.Get(), otherKey, &join);
  // S_FALSE is a success code and passes this test, so the case without keys is still open below.
  RETURN_IF_FAILED(joined);
  const String otherOidField = FdaCoreUtil::QueryFieldNameOf(otherTable, otherOid);
  ICursorPtr rows;
  // No key was written, so there is nothing to join with. An empty cursor on the same field lets
  // the reading below run unchanged and add no ids.
  if (joined == S_FALSE) {
    RETURN_IF_FAILED(EmptyCursor(otherTable.Get(), otherOidField, &rows));
  } else {
    const IKeysetSearchPtr search(otherTable);
    if (!search) return E_POINTER;
    RETURN_IF_FAILED(search->SearchByKeyset(join.Get(), otherOidField, recycling, &rows));
  }

  int32_t oidIndex = -1;
  RETURN_IF_FAILED(rows->FindField(otherOid, &oidIndex));
  return ForEachRow(rows.Get(), [&](IRow* row) -> HRESULT {
    Variant value;
    RETURN_IF_FAILED(row->get_Value(oidIndex, &value));
    // The id is read as a plain field value, so its width depends on the field. The three integer
    // widths are all widened to 64 bits; anything else, a null included, ends the read with
    // E_FAIL.
    switch (value.vt) {
      case VT_I2:
      case VT_I4:
      case VT_I8:
        related.push_back(value.AsInt64());
        return S_OK;
      default:
        return E_FAIL;  // an object id is an integer
    }
  });
}

}  // namespace morvath
