#include "morvath/storage/sqlite/cursors/shape_index_writer.h"

#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/geometry/curve.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/storage/sqlite/editing/edit_journal.h"
#include "morvath/storage/sqlite/engine/sql_text.h"

namespace morvath::sqlite {

String ShapeIndexTable(TextView table) { return table + u"$shapes"; }

std::string ShapeIndexName(TextView table) { return QuoteName(ShapeIndexTable(table)); }

HRESULT CreateShapeIndex(Database& database, TextView table) {
  return database.Execute("CREATE VIRTUAL TABLE " + ShapeIndexName(table) +
                          " USING rtree(id, minx, maxx, miny, maxy)");
}

ShapeIndexWriter::ShapeIndexWriter(Database& database, TableSchema table, int32_t shapeColumn,
                                   ShapeUpkeep upkeep)
    : RowWriter(database, table),
      shapeColumn_(shapeColumn),
      upkeep_(std::move(upkeep)),
      index_(ShapeIndexName(table.name)) {}

namespace {

/// The row and its extent together. A row of a batch stays in it, rather than committing it.
template <class Work>
HRESULT Together(Database& database, Work work) {
  return database.InBatch() ? database.AtomicallyDeferred(work) : WriteAtomically(database, work);
}

}  // namespace

HRESULT ShapeIndexWriter::Prepare(Values& values, WKSEnvelope& extent) {
  extent.SetEmpty();
  IGeometryPtr shape = ObjectOf<IGeometry>(values[shapeColumn_]);
  if (!shape || FlagOf(shape, &IGeometry::get_IsEmpty)) {
    for (const int32_t column : {upkeep_.areaColumn, upkeep_.lengthColumn}) {
      if (column >= 0) values[column] = Variant::Null();
    }
    return S_OK;
  }
  if (const ISpatialReferencePtr& own = upkeep_.spatialReference) {
    const ISpatialReferencePtr given = ObjectOf(shape, &IGeometry::get_SpatialReference);
    if (given && !IsSameObject(given, own) && !HaveSameCoordinateSystem(given, own)) {
      // The caller's shape stays as it was.
      IGeometryPtr projected;
      RETURN_IF_FAILED(CloneObject(shape, &projected));
      RETURN_IF_FAILED(projected->Project(own));
      shape = std::move(projected);
      values[shapeColumn_] = Variant(shape);
    }
  }
  if (upkeep_.areaColumn >= 0) {
    values[upkeep_.areaColumn] = Variant(ValueOf(IAreaPtr(shape), &IArea::get_Area, 0.0));
  }
  if (upkeep_.lengthColumn >= 0) {
    values[upkeep_.lengthColumn] = Variant(ValueOf(ICurvePtr(shape), &ICurve::get_Length, 0.0));
  }
  return shape->QueryWKSEnvelope(&extent);
}

HRESULT ShapeIndexWriter::Widen(const WKSEnvelope& extent) {
  return extent.IsEmpty() || !upkeep_.widen ? S_OK : upkeep_.widen(extent);
}

HRESULT ShapeIndexWriter::Insert(Values& values, int64_t& id) {
  WKSEnvelope extent;
  RETURN_IF_FAILED(Prepare(values, extent));
  const auto indexed = [&] {
    RETURN_IF_FAILED(Index(id, extent));
    return Widen(extent);
  };
  if (!database_.InBatch()) {
    return WriteAtomically(database_, [&] {
      RETURN_IF_FAILED(RowWriter::Insert(values, id));
      return indexed();
    });
  }
  // A savepoint for each row of a batch would cost more than the row, so a new row whose extent
  // can't be kept is taken out again by hand. Each statement is atomic by itself.
  RETURN_IF_FAILED(RowWriter::Insert(values, id));
  const HRESULT result = indexed();
  if (SUCCEEDED(result) || !database_.InBatch()) return result;  // else SQLite undid the batch
  if (FAILED(Unindex(id)) || FAILED(RowWriter::Delete(id))) database_.AbandonBatch();
  return result;
}

HRESULT ShapeIndexWriter::Update(int64_t id, Values& values) {
  if (values[shapeColumn_].IsEmpty()) return RowWriter::Update(id, values);
  WKSEnvelope extent;
  RETURN_IF_FAILED(Prepare(values, extent));
  const auto all = [&] {
    RETURN_IF_FAILED(RowWriter::Update(id, values));
    RETURN_IF_FAILED(Index(id, extent));
    return Widen(extent);
  };
  // The write that the update is part of is taken back whole when the extent can't be kept.
  return writesPartsOfOne_ ? all() : Together(database_, all);
}

HRESULT ShapeIndexWriter::Delete(int64_t id) {
  const auto both = [&] {
    RETURN_IF_FAILED(RowWriter::Delete(id));
    return Unindex(id);
  };
  // The write that the deletion is part of is taken back whole when the extent can't go.
  return writesPartsOfOne_ ? both() : Together(database_, both);
}

bool ShapeIndexWriter::IsOfOpenConnection() const {
  return RowWriter::IsOfOpenConnection() && (!put_ || put_.IsOfOpenConnection()) &&
         (!remove_ || remove_.IsOfOpenConnection());
}

HRESULT ShapeIndexWriter::Index(int64_t id, const WKSEnvelope& extent) {
  if (extent.IsEmpty()) return Unindex(id);
  if (!put_) {
    RETURN_IF_FAILED(database_.Prepare(
        "INSERT OR REPLACE INTO " + index_ + " (id, minx, maxx, miny, maxy) VALUES (?, ?, ?, ?, ?)",
        put_));
  }
  put_.BindInteger(1, id);
  put_.BindReal(2, extent.XMin);
  put_.BindReal(3, extent.XMax);
  put_.BindReal(4, extent.YMin);
  put_.BindReal(5, extent.YMax);
  return put_.Run();
}

HRESULT ShapeIndexWriter::Unindex(int64_t id) {
  if (!remove_) {
    RETURN_IF_FAILED(database_.Prepare("DELETE FROM " + index_ + " WHERE id = ?", remove_));
  }
  remove_.BindInteger(1, id);
  return remove_.Run();
}

}  // namespace morvath::sqlite
