// The relationships of an object, or of a set of objects, as an enumerator.

#include <unordered_map>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/model/class_ids/relationships.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/relationships/related_queries.h"
#include "morvath/model/relationships/relationship.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/relationships/relationship_class_impl.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/variant.h"

namespace morvath {
namespace {

/// The relationship object of a simple class for one destination row.
HRESULT MakeSimpleRelationship(IRelationshipClass* relationshipClass, IRow* destinationRow,
                               IRelationshipPtr& relationship) {
  // The conversion asks the row for its IObject interface and leaves the pointer null if the row
  // has none, as with a row of a plain table.
  const IObjectPtr destination(destinationRow);
  if (!destination) return E_NOINTERFACE;
  auto init = CreateObject<ISimpleRelationshipInit>(kSimpleRelationshipClass);
  if (!init) return E_OUTOFMEMORY;
  // The object is initialised through ISimpleRelationshipInit before it is asked for
  // IRelationship, so the caller's pointer is never set to a relationship without its class and
  // row.
  RETURN_IF_FAILED(init->Init(relationshipClass, destination.Get()));
  relationship = IRelationshipPtr(init);
  return relationship ? S_OK : E_NOINTERFACE;
}

/// Reads the relationships once, when it is built, and then hands them out in that order.
class RelationshipEnumerator final
    : public Implements<IEnumRelationship, IRelationshipEnumeratorBuilder> {
 public:
  /// The destination rows that hold the object's relationships, whole.
  HRESULT ForObject(IRelationshipClass* simpleClass, IObject* object,
                    IEnumRelationship** relationships) override {
    // The result is cleared before the arguments are checked, so a caller that ignores an error
    // finds null and not a stale pointer.
    RETURN_IF_FAILED(ClearOut(relationships));
    if (!simpleClass || !object) return E_INVALIDARG;
    IRelationshipClassImplPtr impl(simpleClass);
    if (!impl) return E_NOINTERFACE;
    ICursorPtr rows;
    RETURN_IF_FAILED(impl->GetRelationshipsForObject(object, &rows));
    RETURN_IF_FAILED(ForEachRow(rows.Get(), [&](IRow* row) { return Add(simpleClass, row); }));
    // The builder hands itself out as the enumerator; the cast picks one of its two interfaces.
    // The For methods append to items_ and do not clear it, so one object serves one query.
    return Answer(relationships, static_cast<IEnumRelationship*>(this));
  }

  /// The relationship rows of a set carry only their keys, so the destination rows are fetched
  /// whole by their ids, and the relationships keep the order of the relationship rows.
  HRESULT ForObjectSet(IRelationshipClass* simpleClass, ISet* objects,
                       IEnumRelationship** relationships) override {
    RETURN_IF_FAILED(ClearOut(relationships));
    if (!simpleClass || !objects) return E_INVALIDARG;
    IRelationshipClassImplPtr impl(simpleClass);
    if (!impl) return E_NOINTERFACE;
    ICursorPtr keyRows;
    RETURN_IF_FAILED(impl->GetRelationshipsForObjectSet(objects, &keyRows));
    // One id for each relationship row, in cursor order and with repeats kept. This list, not the
    // map below, decides the order and number of results.
    std::vector<int64_t> ids;
    RETURN_IF_FAILED(ForEachRow(keyRows.Get(), [&](IRow* row) -> HRESULT {
      int64_t id = -1;
      RETURN_IF_FAILED(row->get_OID(&id));
      ids.push_back(id);
      return S_OK;
    }));
    // With no relationships there is nothing to fetch, so GetRows is not called with an empty
    // array. The caller still gets an enumerator, whose first Next returns S_FALSE.
    if (ids.empty()) return Answer(relationships, static_cast<IEnumRelationship*>(this));

    std::unordered_map<int64_t, IRowPtr> rowsById;
    RETURN_IF_FAILED(FetchDestinationRows(simpleClass, ids, rowsById));
    // Walking the ids and not the map restores the order, which an unordered map does not keep.
    // Ids 7, 3, 7 fetch two rows but give three relationships, the first and last on the same row.
    // An id whose row did not come back is passed over without an error.
    for (const int64_t id : ids) {
      const auto found = rowsById.find(id);
      if (found != rowsById.end()) RETURN_IF_FAILED(Add(simpleClass, found->second.Get()));
    }
    return Answer(relationships, static_cast<IEnumRelationship*>(this));
  }

  /// The rows of the intermediate table are the relationships themselves.
  HRESULT ForAttributedObject(IRelationshipClass* attributedClass, IObject* object,
                              IEnumRelationship** relationships) override {
    RETURN_IF_FAILED(ClearOut(relationships));
    if (!attributedClass || !object) return E_INVALIDARG;
    IRelationshipClassImplPtr impl(attributedClass);
    if (!impl) return E_NOINTERFACE;
    ICursorPtr rows;
    RETURN_IF_FAILED(impl->GetRelationshipsForObject(object, &rows));
    RETURN_IF_FAILED(AddRelationshipRows(rows));
    return Answer(relationships, static_cast<IEnumRelationship*>(this));
  }

  // Differs from ForObjectSet in needing no second fetch: the rows that the cursor returns are
  // handed out as they are, so no id list or map is used.
  HRESULT ForAttributedObjectSet(IRelationshipClass* attributedClass, ISet* objects,
                                 IEnumRelationship** relationships) override {
    RETURN_IF_FAILED(ClearOut(relationships));
    if (!attributedClass || !objects) return E_INVALIDARG;
    IRelationshipClassImplPtr impl(attributedClass);
    if (!impl) return E_NOINTERFACE;
    ICursorPtr rows;
    RETURN_IF_FAILED(impl->GetRelationshipsForObjectSet(objects, &rows));
    RETURN_IF_FAILED(AddRelationshipRows(rows));
    return Answer(relationships, static_cast<IEnumRelationship*>(this));
  }

  // Returns S_FALSE with a null result once the items run out, and goes on doing so until Reset.
  // With two items, the third call is the first to return S_FALSE.
  HRESULT Next(IRelationship** relationship) override {
    RETURN_IF_FAILED(ClearOut(relationship));
    if (next_ >= items_.size()) return S_FALSE;
    return Answer(relationship, items_[next_++]);
  }

  // Only the position is rewound. The relationships are not read again, so later changes to the
  // tables add or remove no items.
  HRESULT Reset() override {
    next_ = 0;
    return S_OK;
  }

  const char16_t* GetClassNameW() const override { return u"RelationshipEnumerator"; }

 private:
  HRESULT Add(IRelationshipClass* simpleClass, IRow* destination) {
    IRelationshipPtr relationship;
    RETURN_IF_FAILED(MakeSimpleRelationship(simpleClass, destination, relationship));
    items_.push_back(std::move(relationship));
    return S_OK;
  }

  // Here the row itself must answer IRelationship, where Add builds a new object around the row. A
  // row that does not is reported to ForEachRow as E_NOINTERFACE, not skipped.
  HRESULT AddRelationshipRows(ICursor* rows) {
    return ForEachRow(rows, [&](IRow* row) -> HRESULT {
      IRelationshipPtr relationship(row);
      if (!relationship) return E_NOINTERFACE;
      items_.push_back(std::move(relationship));
      return S_OK;
    });
  }

  // Fills the map by object id and promises no order. Ids without a row simply have no entry,
  // which ForObjectSet allows for.
  static HRESULT FetchDestinationRows(IRelationshipClass* simpleClass,
                                      const std::vector<int64_t>& ids,
                                      std::unordered_map<int64_t, IRowPtr>& rowsById) {
    IObjectClassPtr destinationClass;
    RETURN_IF_FAILED(simpleClass->get_DestinationClass(&destinationClass));
    const ITablePtr table(destinationClass);
    if (!table) return E_NOINTERFACE;
    ICursorPtr rows;
    // VARIANT_FALSE asks for rows that are not recycled. The map keeps the rows after the cursor
    // has moved on, and with one reused row object every entry would end up showing the last row
    // read.
    RETURN_IF_FAILED(table->GetRows(Variant::Array(ids), VARIANT_FALSE, &rows));
    return ForEachRow(rows.Get(), [&](IRow* row) -> HRESULT {
      int64_t id = -1;
      RETURN_IF_FAILED(row->get_OID(&id));
      // The map holds a reference to the row, which keeps it alive beyond this callback. If an id
      // comes twice, emplace keeps the first row.
      rowsById.emplace(id, row);
      return S_OK;
    });
  }

  // Filled by the For methods only; Next and Reset move next_ and leave the list unchanged.
  std::vector<IRelationshipPtr> items_;
  size_t next_ = 0;
};

const auto kRegistered = RegisterClass<RelationshipEnumerator>(kRelationshipEnumeratorClass);

}  // namespace
}  // namespace morvath
