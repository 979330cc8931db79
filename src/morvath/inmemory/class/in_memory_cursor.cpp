/*
 * Walks, reads and edits the rows of an in-memory class through one cursor object whose mode
 * decides which calls it accepts. Setup turns a filter into two parts: a sorted list of ids that
 * bounds which records are visited, and tests that run on each visited record. NextRow then loops
 * over Fetch, which takes the next record from a store walk or from that list, tests the where
 * clause, fills the row, projects its shape and tests the spatial relation. The id of the last
 * filled record stays in the cursor, and UpdateRow and DeleteRow act on it, so they need a NextRow
 * before them. Inserts bypass the filter and share the write preparation with updates.
 */
#include "morvath/inmemory/class/in_memory_cursor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/geometry/spatial_relations.h"
#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/queries/filter_analysis.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/spatial_reference_equality.h"
#include "morvath/inmemory/class/in_memory_class.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/errors/sql.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/queries/spatial_filter.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/framework/errors/conversion_log.h"
#include "morvath/sql/simple/sql_query.h"

namespace morvath {
namespace {

/// Owns the values that a sub-clause hands out.
struct SafeVariantArray : BaseArray<Variant*> {
  SafeVariantArray() = default;
  // Copying is barred because two arrays holding the same pointers would each delete them.
  SafeVariantArray(const SafeVariantArray&) = delete;
  SafeVariantArray& operator=(const SafeVariantArray&) = delete;
  ~SafeVariantArray() {
    for (Variant* value : *this) delete value;
  }
};

/// The whole ids on either side of a bound, clamped to the range of ids.
int64_t FloorId(double value) {
  // The negated comparison also catches NaN, which therefore gives the largest id. The limit
  // 9.2e18 lies just inside the 64-bit range, so the cast below never sees a value that it can't
  // represent.
  if (!(value < 9.2e18)) return std::numeric_limits<int64_t>::max();
  if (value < -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(std::floor(value));
}
int64_t CeilId(double value) {
  if (!(value < 9.2e18)) return std::numeric_limits<int64_t>::max();
  if (value < -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(std::ceil(value));
}

// Fails for a null pointer, a value that has no conversion to double, and NaN. Callers must test
// the result before they use the number.
bool AsNumber(const Variant* value, double* number) {
  if (!value) return false;
  Variant converted;
  if (FAILED(VariantChangeType(&converted, *value, VT_R8))) return false;
  *number = converted.dblVal;
  return !std::isnan(*number);
}

}  // namespace

InMemoryClassCursor::InMemoryClassCursor() = default;
InMemoryClassCursor::~InMemoryClassCursor() {
  // These entries are plain structures whose VARIANT doesn't free itself, so whatever the last
  // test left in them is cleared here.
  for (tagFieldValue& entry : whereEntries_) VariantClear(&entry.value);
}

bool InMemoryClassCursor::HasFeatures() const { return owner_ && owner_->HasShape(); }

HRESULT InMemoryClassCursor::Begin(InMemoryClassBase* owner, Mode mode, bool recycling) {
  if (!owner) return E_POINTER;
  owner_ = owner;
  mode_ = mode;
  recycling_ = recycling;
  // Shapes leave the cursor in the class's own reference unless a later step of the setup replaces
  // this one. An insert cursor keeps it, because Setup skips the filter in that mode.
  output_ = owner->SpatialReference();
  return S_OK;
}

// Gathers the conditions that can be answered as id lists in restriction_, where they intersect,
// and leaves the others as per-row tests. For example, ids 1 to 10 from the where clause and {4,
// 12} from the filter's id set leave only record 4 to visit.
HRESULT InMemoryClassCursor::Setup(InMemoryClassBase* owner, IQueryFilter* filter, Mode mode,
                                   bool recycling) {
  RETURN_IF_FAILED(Begin(owner, mode, recycling));
  if (filter && mode != kInsert) {
    RETURN_IF_FAILED(ReadSubFields(filter));
    const String clause = TextOf(filter, &IQueryFilter::get_WhereClause);
    if (!clause.empty()) RETURN_IF_FAILED(PrepareWhereClause(clause));
    if (owner->HasShape()) {
      // The output reference has to be settled first: the spatial filter uses it for a geometry
      // that has no reference of its own, and projects its test geometry to it.
      RETURN_IF_FAILED(PrepareOutputReference(filter));
      RETURN_IF_FAILED(PrepareSpatialFilter(filter));
    }
    if (mode != kRandomAccess) {
      if (const IQueryFilterIDSetPtr withIds(filter); withIds) {
        IFIDSetPtr ids;
        RETURN_IF_FAILED(withIds->get_FIDSet(&ids));
        if (ids) {
          std::vector<int64_t> listed;
          RETURN_IF_FAILED(ReadAll(ids, listed));
          Restrict(std::move(listed));
        }
      }
    }
  }
  if (mode == kSearch || mode == kUpdate) {
    // A where clause that is false for every row gives an empty list, so the first Fetch already
    // reports the end. Without a restriction the whole store is walked; an empty restriction is
    // different and visits nothing.
    if (whereIsFalse_) {
      enum_ = {};
    } else if (restriction_) {
      enum_.ids = std::move(*restriction_);
      enum_.position = 0;
    } else {
      owner->Store().StartWalk(walk_);
      walking_ = true;
    }
  }
  // The list has either moved into enum_ or, for the other modes, has no use: GetRow sets its own
  // single id.
  restriction_.reset();
  return PrepareRecycling();
}

// Sets up a search over given ids alone, with no where clause and no spatial test. A null output
// reference leaves the shapes in the class's reference.
HRESULT InMemoryClassCursor::SetupIdList(InMemoryClassBase* owner, IFIDSet* ids,
                                         ISpatialReference* output, bool recycling) {
  RETURN_IF_FAILED(Begin(owner, kSearch, recycling));
  if (owner->HasShape() && output) {
    output_ = output;
    // Identical pointers settle the question without a comparison. Any result other than S_OK, a
    // failure included, counts as different references and turns projection on.
    needsProjection_ =
        output != owner->SpatialReference() &&
        KivCoreUtil::SpatialReferencesEqual(output, owner->SpatialReference()) != S_OK;
  }
  RETURN_IF_FAILED(owner->Store().RecordEnum(enum_, ids));
  return PrepareRecycling();
}

HRESULT InMemoryClassCursor::PrepareRecycling() {
  if (!recycling_) return S_OK;
  // One row and one shape, filled in place, serve every row of the cursor.
  RETURN_IF_FAILED(NewRow(recycled_));
  if (owner_->HasShape()) {
    RETURN_IF_FAILED(GeometryPacking::CreateEmptyGeometryByType(owner_->Packing().GeometryType(),
                                                                &recycledShape_));
  }
  return S_OK;
}

HRESULT InMemoryClassCursor::ReadSubFields(IQueryFilter* filter) {
  // Every field is fetched; a sub-field must still name one.
  for (String item : Split(TextOf(filter, &IQueryFilter::get_SubFields), u',')) {
    if (item.Trim().empty() || item == u"*") continue;
    String name;
    RETURN_IF_FAILED(owner_->ColumnOf(item, name));
    // A qualified item can still come down to "*" once ColumnOf has resolved it, so the test is
    // repeated on the resolved name.
    if (name == u"*") continue;
    if (IndexOfField(owner_->Fields(), name) < 0) {
      return FdaCoreUtil::ChainError(kErrorTableColumnNotFound, ICursor::kId);
    }
  }
  return S_OK;
}

// Checks the clause against the class's fields, moves a usable condition on the object id into the
// restriction, and prepares the tables by which FetchIfSelected tests what remains. query_ is set
// only near the end, so a null query_ means that no row needs a where test.
HRESULT InMemoryClassCursor::PrepareWhereClause(const String& clause) {
  auto query = std::make_unique<SqlQuery>(clause);
  // An unknown data type is no error yet, because the column types are supplied further down and
  // IsValid gives the final verdict.
  if (query->GetReturnCode() != SqlQuery::eSuccess &&
      query->GetReturnCode() != SqlQuery::eUnknownDataType) {
    return FdaCoreUtil::ChainError(kErrorInvalidSql, ICursor::kId);
  }
  StringArray columns;
  query->QueryExpressionColumns(columns);
  std::vector<qeltFieldType> types;
  for (const String& qualified : columns) {
    String column;
    RETURN_IF_FAILED(owner_->ColumnOf(qualified, column));
    const int32_t index = IndexOfField(owner_->Fields(), column);
    if (index < 0) return FdaCoreUtil::ChainError(kErrorTableColumnNotFound, ICursor::kId);
    // Kept in the order in which the query lists its columns, repeats included, since the values
    // are later handed to the query by that position.
    whereFields_.push_back(index);
    types.push_back(TypeOf(FieldAt(owner_->Fields(), index)));
  }
  query->SetColumnTypes(types);
  if (!query->IsValid()) return FdaCoreUtil::ChainError(kErrorInvalidSql, ICursor::kId);

  if (columns.empty()) {
    // A condition on no column holds for every row or for none.
    std::vector<Variant> none;
    whereIsFalse_ = !query->EvaluateExpression(none);
    return S_OK;
  }
  if (owner_->Indexes().oid >= 0) {
    const String oidName = NameOf(FieldAt(owner_->Fields(), owner_->Indexes().oid));
    RETURN_IF_FAILED(RestrictByObjectId(*query, oidName));
  }
  // The id condition was the whole clause, so the restriction alone answers it and the per-row
  // test is left out.
  if (query->GetReturnCode() == SqlQuery::eNoRemainingClause) {
    whereFields_.clear();
    return S_OK;
  }
  // Each field that the clause names is read once into a slot, whatever number of times it is
  // named; the first column that names it takes the value over, the others copy it.
  whereValues_.resize(whereFields_.size());
  // whereMap_ leads from a class field to its slot, and restMap_ marks the fields still to be read
  // after the test. If the clause names fields 3, 1, 3, the slot fields are {3, 1}, the slots by
  // column {0, 1, 0} and the owners {0, 1}; whereMap_ holds 0 at field 3 and 1 at field 1, and
  // restMap_ starts 0, -1, 2, -1.
  whereMap_.assign(static_cast<size_t>(FieldCountOf(owner_->Fields())), -1);
  restMap_.resize(whereMap_.size());
  std::iota(restMap_.begin(), restMap_.end(), 0);
  for (size_t column = 0; column < whereFields_.size(); ++column) {
    const auto field = static_cast<size_t>(whereFields_[column]);
    if (whereMap_[field] < 0) {
      whereMap_[field] = static_cast<int32_t>(whereSlotFields_.size());
      whereSlotFields_.push_back(whereFields_[column]);
      whereSlotOwners_.push_back(column);
    }
    whereSlots_.push_back(whereMap_[field]);
    restMap_[field] = -1;
  }
  whereEntries_.resize(whereSlotFields_.size());
  // The entries must hold valid empty variants before the first read, because reads, swaps and the
  // destructor all treat them as initialised.
  for (tagFieldValue& entry : whereEntries_) VariantInit(&entry.value);
  query_ = std::move(query);
  PrepareNumberTest();
  return S_OK;
}

// Switches on the shorter test that works on bare numbers. One slot field of another type, or a
// query without such a test, leaves numberTest_ unset and every row goes through variants.
void InMemoryClassCursor::PrepareNumberTest() {
  // Fields of these types hold plain numbers, so that the test seldom has to go the general way.
  const auto plain = [&](int32_t field) {
    switch (TypeOf(FieldAt(owner_->Fields(), field))) {
      case qeltFieldTypeSmallInteger:
      case qeltFieldTypeInteger:
      case qeltFieldTypeSingle:
      case qeltFieldTypeDouble:
        return true;
      case qeltFieldTypeOID:
        return !owner_->HasOID64();
      default:
        return false;
    }
  };
  if (!std::ranges::all_of(whereSlotFields_, plain) || !query_->HasNumberTest()) return;
  const int32_t last = std::ranges::max(whereSlotFields_);
  // The map is cut after the highest field that the clause names. For fields 3 and 1 it has four
  // entries: -1, 1, -1, 0.
  numberMap_.assign(whereMap_.begin(), whereMap_.begin() + last + 1);
  slotNumbers_.resize(whereSlotFields_.size());
  whereNumbers_.resize(whereValues_.size());
  numberTest_ = true;
}

// Takes a numeric condition on the object id out of the query and answers it with ids from the
// store. A condition that can't be used this way goes to ReleaseSubClause, while one that has
// become a restriction doesn't, as the rows need no further test for it.
HRESULT InMemoryClassCursor::RestrictByObjectId(SqlQuery& query, const String& oidName) {
  SqlSubClause* condition = query.ExtractSubClause(oidName);
  if (!condition) return S_OK;
  if (condition->GetVariantType() != VT_R8) {
    query.ReleaseSubClause(condition);
    return S_OK;
  }
  SafeVariantArray values;
  const SqlSubClause::SubClauseTypeEnum kind = condition->GetClauseType();
  if (!condition->GetValueList(values) || values.empty()) {
    query.ReleaseSubClause(condition);
    return S_OK;
  }
  RecordStore& store = owner_->Store();
  constexpr int64_t kFirst = std::numeric_limits<int64_t>::min();
  constexpr int64_t kLast = std::numeric_limits<int64_t>::max();
  double bound = 0;
  const bool numeric = AsNumber(values[0], &bound);
  // Bounds compare by their true value, so "> 10.5" starts at 11 and "< 5.5" takes 5.
  switch (kind) {
    case SqlSubClause::eGreater:
      if (!numeric) break;
      // A floor at the top of the range means that no id can be greater, and adding 1 to it would
      // overflow. A bound of 10 starts at 11, just as 10.5 does.
      Restrict(FloorId(bound) == kLast ? std::vector<int64_t>{}
                                       : store.IDsInRange(FloorId(bound) + 1, kLast));
      return S_OK;
    case SqlSubClause::eGreaterOrEqual:
      if (!numeric) break;
      Restrict(store.IDsInRange(CeilId(bound), kLast));
      return S_OK;
    case SqlSubClause::eLess:
      if (!numeric) break;
      // This mirrors the case above: at the lowest id, subtracting 1 would overflow. A bound of 5
      // ends at 4, and 5.5 has the ceiling 6 and ends at 5.
      Restrict(CeilId(bound) == kFirst ? std::vector<int64_t>{}
                                       : store.IDsInRange(kFirst, CeilId(bound) - 1));
      return S_OK;
    case SqlSubClause::eLessOrEqual:
      if (!numeric) break;
      Restrict(store.IDsInRange(kFirst, FloorId(bound)));
      return S_OK;
    case SqlSubClause::eEqual:
    case SqlSubClause::eNotEqual: {
      std::vector<int64_t> listed;
      for (const Variant* value : values) {
        double number = 0;
        // A fraction or a non-number matches no id and is dropped. "= 10.5" thus gives an empty
        // list and no rows, while "<> 10.5" removes nothing and keeps every id.
        if (!AsNumber(value, &number) || std::floor(number) != number) continue;  // no id
        const int64_t oid = FloorId(number);
        // In a class with 32-bit ids, a listed value such as 3000000000 is reported as an error
        // instead of being treated as an id that isn't there. Range bounds have no such check.
        if (!owner_->HasOID64() && (oid > std::numeric_limits<int32_t>::max() ||
                                    oid < std::numeric_limits<int32_t>::min())) {
          LogOIDConversionError(oid);
          return kErrorTableObjectIdTooLarge;
        }
        listed.push_back(oid);
      }
      std::sort(listed.begin(), listed.end());
      // A value listed twice must not make its row appear twice.
      listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
      if (kind == SqlSubClause::eNotEqual) {
        std::vector<int64_t> all = store.IDsInRange(kFirst, kLast);
        std::vector<int64_t> rest;
        // set_difference needs both inputs in ascending order, so this step depends on IDsInRange
        // returning its ids sorted.
        std::set_difference(all.begin(), all.end(), listed.begin(), listed.end(),
                            std::back_inserter(rest));
        listed = std::move(rest);
      }
      Restrict(std::move(listed));
      return S_OK;
    }
    default:
      break;
  }
  query.ReleaseSubClause(condition);
  return S_OK;
}

// Narrows the ids to visit. The first call sets the list and later ones keep only the ids common
// to both, so the order of calls doesn't matter. The sort is needed by set_intersection and also
// fixes the ascending order in which rows are visited.
void InMemoryClassCursor::Restrict(std::vector<int64_t> ids) {
  std::sort(ids.begin(), ids.end());
  if (!restriction_) {
    restriction_ = std::move(ids);
    return;
  }
  std::vector<int64_t> both;
  std::set_intersection(restriction_->begin(), restriction_->end(), ids.begin(), ids.end(),
                        std::back_inserter(both));
  restriction_ = std::move(both);
}

HRESULT InMemoryClassCursor::PrepareOutputReference(IQueryFilter* filter) {
  ISpatialReferencePtr requested;
  const String shapeName = NameOf(FieldAt(owner_->Fields(), owner_->Indexes().shape));
  RETURN_IF_FAILED(filter->get_OutputSpatialReference(shapeName, &requested));
  if (!requested) return S_OK;
  output_ = requested;
  needsProjection_ =
      requested != owner_->SpatialReference() &&
      KivCoreUtil::SpatialReferencesEqual(requested, owner_->SpatialReference()) != S_OK;
  return S_OK;
}

// Works in two stages: an envelope search that narrows the ids, then, where the relation asks for
// more, an exact test on each row. Without a geometry or a defined relation, the filter has no
// spatial effect.
HRESULT InMemoryClassCursor::PrepareSpatialFilter(IQueryFilter* filter) {
  const ISpatialFilterPtr spatial(filter);
  if (!spatial) return S_OK;
  IGeometryPtr geometry;
  RETURN_IF_FAILED(spatial->get_Geometry(&geometry));
  if (!geometry) return S_OK;
  RETURN_IF_FAILED(spatial->get_SpatialRel(&relation_));
  bool disjointLike = false;
  if (relation_ == qeltSpatialRelRelation) {
    relationText_ = TextOf(spatial, &ISpatialFilter::get_SpatialRelDescription);
    if (relationText_.empty()) relation_ = qeltSpatialRelUndefined;
    // A pattern that shapes lying apart can satisfy must not go through the envelope search, which
    // would drop the very rows that match. Such a relation is tested on every visited row instead.
    disjointLike = !FdaCoreUtil::PatternRequiresIntersection(relationText_);
  }
  if (relation_ == qeltSpatialRelUndefined) return S_OK;

  // The envelope search works in the class's reference, the per-row test in the output's.
  ISpatialReference* classReference = owner_->SpatialReference();
  IGeometryPtr inClass = geometry;
  ISpatialReferencePtr own = ObjectOf(geometry, &IGeometry::get_SpatialReference);
  // A geometry without a reference is taken to be in the output reference.
  if (!own) own = output_;
  if (own && classReference && own != classReference &&
      KivCoreUtil::SpatialReferencesEqual(own, classReference) != S_OK) {
    // The projection is done on a clone, so the caller's geometry keeps its coordinates. The clone
    // is given its reference explicitly, because the original may have had none.
    inClass = nullptr;
    RETURN_IF_FAILED(CloneObject(geometry, &inClass));
    RETURN_IF_FAILED(inClass->putref_SpatialReference(own));
    if (FAILED(inClass->Project(classReference))) return kErrorProjectionFailed;
  }
  if (!disjointLike) {
    IEnvelopePtr envelope;
    RETURN_IF_FAILED(inClass->get_Envelope(&envelope));
    IFIDSetPtr found;
    RETURN_IF_FAILED(owner_->Store().GetRowIDsFromEnvelope(envelope, &found));
    std::vector<int64_t> ids;
    RETURN_IF_FAILED(ReadAll(found, ids));
    Restrict(std::move(ids));
    // These relations are fully answered by the search, so no per-row test is set up for them.
    if (relation_ == qeltSpatialRelEnvelopeIntersects ||
        relation_ == qeltSpatialRelIndexIntersects) {
      return S_OK;
    }
  }
  // The cursor tests against its own copy, which it may project. It must end up in the output
  // reference, because Fetch has already projected a row's shape when the two are compared.
  RETURN_IF_FAILED(CloneObject(geometry, &testGeometry_));
  if (own && output_ && own != output_ &&
      KivCoreUtil::SpatialReferencesEqual(own, output_) != S_OK) {
    RETURN_IF_FAILED(testGeometry_->putref_SpatialReference(own));
    if (FAILED(testGeometry_->Project(output_))) return kErrorProjectionFailed;
  }
  relational_ = IRelationalOperatorPtr(testGeometry_);
  if (!relational_) return kErrorSpatialFilterInvalidGeometry;
  perRowTest_ = true;
  return S_OK;
}

HRESULT InMemoryClassCursor::get_Fields(IFields** fields) {
  if (!fields) return E_POINTER;
  if (!owner_) return ClearOut(fields);
  return Answer(fields, owner_->Fields());
}

HRESULT InMemoryClassCursor::NewRow(IRowPtr& row) {
  row = nullptr;
  return owner_->CreateRowObject(owner_->Fields(), &row);
}

// Moves on by one record and tries to fill the row with it. S_OK with accepted unset means that
// the record was passed over and the caller may go on; S_FALSE means the end. GetRow turns the
// filters off through applyFilters.
HRESULT InMemoryClassCursor::Fetch(IRow* row, bool applyFilters, bool* accepted) {
  *accepted = false;
  RecordStore& store = owner_->Store();
  int64_t oid = -1;
  RowRecord_st* record = nullptr;
  if (walking_) {
    const HRESULT next = store.NextWalk(walk_, &oid, &record);
    if (next != S_OK) {
      current_ = -1;
      return next;
    }
  } else {
    if (enum_.position < 0 || static_cast<size_t>(enum_.position) >= enum_.ids.size()) {
      enum_.position = -1;
      current_ = -1;
      return S_FALSE;
    }
    oid = enum_.ids[static_cast<size_t>(enum_.position++)];
    const HRESULT found = store.GetRecordByOID(oid, &record);
    // The id list was made earlier, so a record may have been deleted since. It is skipped, not
    // reported as an error.
    if (found == kErrorRowNotFound) return S_OK;  // gone meanwhile
    RETURN_IF_FAILED(found);
  }
  // The row's state and value records are looked up only when the row object changes. A recycling
  // cursor therefore does this once for all its rows.
  if (row != filled_) {
    filledState_ = IRowBufferStatePtr(row);
    if (!filledState_) return E_FAIL;
    RETURN_IF_FAILED(filledState_->GetValueRecords(&filledValues_));
    filled_ = row;
  }
  IRowBufferState* state = filledState_;
  const std::span<tagFieldValue> values = filledValues_;

  if (applyFilters && query_) {
    bool selected = false;
    RETURN_IF_FAILED(FetchIfSelected(record, state, values, &selected));
    if (!selected) return S_OK;
  } else {
    RETURN_IF_FAILED(state->Recycle());
    RETURN_IF_FAILED(store.ReadRecord(record, values, {}, recycledShape_, nullptr));
  }
  // Set before the spatial test, so a record rejected there is briefly the current one. NextRow
  // hides this by going on until a row is accepted or the end resets the id to -1.
  current_ = oid;

  const int32_t shapeIndex = owner_->Indexes().shape;
  if (shapeIndex >= 0) {
    const VARIANT& shape = values[static_cast<size_t>(shapeIndex)].value;
    const IGeometryPtr geometry =
        shape.vt == VT_UNKNOWN ? IGeometryPtr(shape.punkVal) : IGeometryPtr();
    if (geometry) {
      // Must come before the spatial test, which compares in the output reference.
      RETURN_IF_FAILED(FixUpShape(shape));
      if (applyFilters) {
        bool passes = false;
        RETURN_IF_FAILED(PassesSpatialTest(geometry, &passes));
        if (!passes) return S_OK;
      }
    } else if (applyFilters && perRowTest_) {
      return S_OK;
    }
  }
  *accepted = true;
  return S_OK;
}

// Tests the where clause before the row is filled, by numbers if possible and by variants
// otherwise. The row's own values are touched only once the record has been selected.
HRESULT InMemoryClassCursor::FetchIfSelected(RowRecord_st* record, IRowBufferState* state,
                                             std::span<tagFieldValue> values, bool* selected) {
  *selected = false;
  RecordStore& store = owner_->Store();
  if (numberTest_) {
    // Without a field named twice, the slots are the columns.
    const bool copies = whereNumbers_.size() != slotNumbers_.size();
    const HRESULT read =
        store.ReadNumbers(*record, numberMap_, copies ? slotNumbers_ : whereNumbers_);
    RETURN_IF_FAILED(read);
    // A success code other than S_OK means that this record couldn't be read as plain numbers; it
    // then falls through to the general test below.
    if (read == S_OK) {
      for (size_t column = 0; copies && column < whereNumbers_.size(); ++column) {
        whereNumbers_[column] = slotNumbers_[static_cast<size_t>(whereSlots_[column])];
      }
      if (!query_->EvaluateNumbers(whereNumbers_)) return S_OK;
      RETURN_IF_FAILED(state->Recycle());
      RETURN_IF_FAILED(store.ReadRecord(record, values, {}, recycledShape_, nullptr));
      *selected = true;
      return S_OK;
    }
  }
  // The where clause is tested on its own columns first, so that a row it rejects costs no
  // more than those; a row it takes then reads only the others, and is given those it read.
  RETURN_IF_FAILED(store.ReadRecord(record, whereEntries_, whereMap_, nullptr, nullptr));
  for (size_t column = 0; column < whereValues_.size(); ++column) {
    const auto slot = static_cast<size_t>(whereSlots_[column]);
    // The owner is the first column that names the slot, so its value is already in place when a
    // later column copies it. For fields 3, 1, 3, column 2 copies from column 0. Swapping hands a
    // value over without duplicating it and leaves the old one in the entry, so each value keeps
    // exactly one owner.
    if (whereSlotOwners_[slot] == column) {
      std::swap(static_cast<VARIANT&>(whereValues_[column]), whereEntries_[slot].value);
    } else {
      whereValues_[column] = whereValues_[whereSlotOwners_[slot]];
    }
  }
  if (!query_->EvaluateExpression(whereValues_)) return S_OK;
  RETURN_IF_FAILED(state->Recycle());
  RETURN_IF_FAILED(store.ReadRecord(record, values, restMap_, recycledShape_, nullptr));
  // restMap_ left out the fields of the where clause, so their values are moved into the row here.
  // Without this step the row would lack them.
  for (size_t slot = 0; slot < whereSlotFields_.size(); ++slot) {
    std::swap(values[static_cast<size_t>(whereSlotFields_[slot])].value,
              static_cast<VARIANT&>(whereValues_[whereSlotOwners_[slot]]));
  }
  *selected = true;
  return S_OK;
}

HRESULT InMemoryClassCursor::FixUpShape(const VARIANT& value) {
  const IGeometryPtr geometry(value.punkVal);
  // Project needs to know which reference the coordinates are in, so the class's is set first.
  // This happens even when no projection follows, so that a delivered shape carries its reference.
  RETURN_IF_FAILED(geometry->putref_SpatialReference(owner_->SpatialReference()));
  if (!needsProjection_) return S_OK;
  const HRESULT projected = geometry->Project(output_);
  if (FAILED(projected) && projected != E_ABORT) return kErrorProjectionFailed;
  return S_OK;
}

HRESULT InMemoryClassCursor::PassesSpatialTest(IGeometry* shape, bool* passes) {
  *passes = true;
  if (!perRowTest_) return S_OK;
  // A relation that no operation answers lets every shape through.
  bool related = false;
  const HRESULT tested =
      TestSpatialRelation(*relational_, relation_, shape, relationText_, related);
  RETURN_IF_FAILED(tested);
  *passes = tested == S_FALSE || related;
  return S_OK;
}

// Returns the next row that passes all the filters, or S_FALSE at the end. Without recycling each
// call makes one new row, which is refilled for as long as records are rejected, so skipped
// records cost no row objects.
HRESULT InMemoryClassCursor::NextRow(IRow** row) {
  RETURN_IF_FAILED(ClearOut(row));
  if (!owner_ || mode_ == kInsert || mode_ == kRandomAccess) return kErrorCursorInvalidOperation;
  IRowPtr fetched = recycled_;
  if (!fetched) RETURN_IF_FAILED(NewRow(fetched));
  for (;;) {
    bool accepted = false;
    const HRESULT result = Fetch(fetched, true, &accepted);
    if (result != S_OK) return result;
    if (accepted) return Answer(row, fetched);
  }
}

// Brings the shape into the class's reference and returns the values to store. Empty places mean
// that the values stand in the class's field order; otherwise places[field] is the position in the
// buffer, or negative if the buffer lacks the field. With places {0, -1, 1}, field 2 is taken from
// position 1.
HRESULT InMemoryClassCursor::PrepareWrite(IRowBuffer* buffer, std::span<tagFieldValue>* values,
                                          std::vector<int32_t>& places) {
  const IRowBufferStatePtr state(buffer);
  if (!state) return E_FAIL;
  // A buffer made before a field was added or deleted is written by its fields' names; any other
  // is written as it stands.
  bool ownLayout = HoldsOwnFields(*state);
  if (!ownLayout) RETURN_IF_FAILED(owner_->PlacesOfValues(state, places, ownLayout));
  if (ownLayout) places.clear();
  const int32_t shapeIndex = owner_->Indexes().shape;
  const int32_t shapePlace = places.empty() || shapeIndex < 0 ? shapeIndex : places[shapeIndex];
  if (shapePlace >= 0) {
    Variant value;
    RETURN_IF_FAILED(buffer->get_Value(shapePlace, &value));
    const IGeometryPtr shape = value.vt == VT_UNKNOWN ? IGeometryPtr(value.punkVal) : nullptr;
    if (shape) {
      // A shape without a reference is taken to be in the cursor's output reference, the one in
      // which NextRow delivers shapes.
      if (!ObjectOf(shape, &IGeometry::get_SpatialReference)) {
        RETURN_IF_FAILED(shape->putref_SpatialReference(output_));
      }
      if (ISpatialReference* own = owner_->SpatialReference()) {
        const HRESULT projected = shape->Project(own);
        if (FAILED(projected)) return projected;
      }
    }
  }
  return state->GetValueRecords(values);
}

bool InMemoryClassCursor::HoldsOwnFields(IRowBufferState& buffer) const {
  IFieldsPtr fields;
  // Compares the identity of the field collection, not its contents. A different collection may
  // still have the same layout, which PlacesOfValues decides.
  return SUCCEEDED(buffer.get_RowFields(&fields)) && fields.Get() == owner_->Fields();
}

// Leaves whole null if the buffer can be inserted as it stands, and otherwise builds a complete
// one in the class's layout.
HRESULT InMemoryClassCursor::BufferOfOwnFields(IRowBuffer* buffer, IRowBufferPtr& whole) {
  whole = nullptr;
  const IRowBufferStatePtr state(buffer);
  if (!state) return E_FAIL;
  if (HoldsOwnFields(*state)) return S_OK;
  std::vector<int32_t> places;
  bool ownLayout = true;
  RETURN_IF_FAILED(owner_->PlacesOfValues(state, places, ownLayout));
  if (ownLayout) return S_OK;
  // A new record needs a value for each field: a field that the buffer lacks takes the one that a
  // new buffer of the class gives it.
  IRowBufferPtr made;
  RETURN_IF_FAILED(owner_->CreateRowBuffer(&made));
  const IRowBufferImplPtr setter(made);
  if (!setter) return E_NOINTERFACE;
  for (int32_t field = 0; field < std::ssize(places); ++field) {
    if (places[field] < 0) continue;
    Variant value;
    RETURN_IF_FAILED(buffer->get_Value(places[field], &value));
    RETURN_IF_FAILED(setter->put_InternalValue(field, value));
  }
  whole = std::move(made);
  return S_OK;
}

// May redirect buffer to the completed copy. The caller holds whole, which keeps that copy alive
// for as long as buffer and values refer to it.
HRESULT InMemoryClassCursor::PrepareInsert(IRowBuffer*& buffer, IRowBufferPtr& whole,
                                           std::span<tagFieldValue>* values) {
  RETURN_IF_FAILED(BufferOfOwnFields(buffer, whole));
  if (whole) buffer = whole.Get();
  std::vector<int32_t> places;
  return PrepareWrite(buffer, values, places);
}

HRESULT InMemoryClassCursor::UpdateRow(IRow* row) {
  if (!row) return E_POINTER;
  if (mode_ != kUpdate) return kErrorCursorInvalidOperation;
  // There is no current record after a delete or once the end has been reached. The row passed in
  // isn't matched against the current record: its values go to the id that NextRow fetched last.
  if (current_ < 0) return E_FAIL;
  std::span<tagFieldValue> values;
  std::vector<int32_t> places;
  RETURN_IF_FAILED(PrepareWrite(row, &values, places));
  return owner_->Store().PutValues(current_, values, places);
}

HRESULT InMemoryClassCursor::DeleteRow() {
  if (mode_ != kUpdate) return kErrorCursorInvalidOperation;
  if (current_ < 0) return E_FAIL;
  RETURN_IF_FAILED(owner_->Store().DeleteRecord(current_));
  // Forgetting the id makes a second delete, or an update of the deleted row, fail until NextRow
  // has moved on.
  current_ = -1;
  return S_OK;
}

HRESULT InMemoryClassCursor::InsertRow(IRowBuffer* buffer, VARIANT* id) {
  if (!buffer) return E_POINTER;
  if (mode_ != kInsert) return kErrorCursorInvalidOperation;
  IRowBufferPtr whole;
  std::span<tagFieldValue> values;
  RETURN_IF_FAILED(PrepareInsert(buffer, whole, &values));
  const int64_t oid = owner_->Store().HighestOID() + 1;
  RETURN_IF_FAILED(owner_->Store().InsertRecordWithOID(values, {}, oid));
  // The id is optional, and a caller that passes null still gets its row inserted. Otherwise the
  // variant must be initialised, because it is cleared before the new id is written.
  if (!id) return S_OK;
  VariantClear(id);
  if (owner_->HasOID64()) return Answer(id, Variant(oid));
  if (oid > std::numeric_limits<int32_t>::max()) {
    LogOIDConversionError(oid);
    return kErrorObjectIdOverflow;
  }
  return Answer(id, Variant(static_cast<int32_t>(oid)));
}

HRESULT InMemoryClassCursor::InsertRowWithOID(IRowBuffer* buffer) {
  if (!buffer) return E_POINTER;
  if (mode_ != kInsert) return kErrorCursorInvalidOperation;
  const int32_t oidIndex = owner_->Indexes().oid;
  if (oidIndex < 0) return E_FAIL;
  IRowBufferPtr whole;
  std::span<tagFieldValue> values;
  RETURN_IF_FAILED(PrepareInsert(buffer, whole, &values));
  Variant given;
  // Read after PrepareInsert, when buffer is in the class's layout and the class's index for the
  // id field applies to it.
  RETURN_IF_FAILED(buffer->get_Value(oidIndex, &given));
  Variant oid;
  RETURN_IF_FAILED(VariantChangeType(&oid, given, VT_I8));
  return owner_->Store().InsertRecordWithOID(values, {}, oid.llVal);
}

// Reads a single record by running Fetch over a list of one id, with the filters off. Where
// NextRow would skip a missing record, this returns S_FALSE.
HRESULT InMemoryClassCursor::GetRow(int64_t oid, IRow** row) {
  RETURN_IF_FAILED(ClearOut(row));
  if (mode_ != kRandomAccess) return kErrorCursorInvalidOperation;
  if (!owner_->HasOID64() && oid > std::numeric_limits<int32_t>::max()) {
    LogOIDConversionError(oid);
    return kErrorTableObjectIdTooLarge;
  }
  walking_ = false;
  enum_.ids.assign(1, oid);
  enum_.position = 0;
  IRowPtr fetched = recycled_;
  if (!fetched) RETURN_IF_FAILED(NewRow(fetched));
  bool accepted = false;
  const HRESULT result = Fetch(fetched, false, &accepted);
  if (result != S_OK) return result;
  return accepted ? Answer(row, fetched) : S_FALSE;  // S_FALSE: no such row
}

}  // namespace morvath
