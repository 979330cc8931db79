#include "morvath/storage/sqlite/cursors/shape_index_writer.h"

#include "morvath/core/values/getters.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/storage/sqlite/engine/sql_text.h"

namespace morvath::sqlite {

std::string ShapeIndexName(TextView table) { return QuoteName(table + u"$shapes"); }

HRESULT CreateShapeIndex(Database& database, TextView table) {
  return database.Execute("CREATE VIRTUAL TABLE " + ShapeIndexName(table) +
                          " USING rtree(id, minx, maxx, miny, maxy)");
}

ShapeIndexWriter::ShapeIndexWriter(Database& database, TableSchema table, int32_t shapeColumn)
    : RowWriter(database, table), shapeColumn_(shapeColumn), index_(ShapeIndexName(table.name)) {}

namespace {

/// The row and its extent together. A row of a batch stays in it, rather than committing it.
template <class Work>
HRESULT Together(Database& database, Work work) {
  return database.InBatch() ? database.AtomicallyDeferred(work) : database.Atomically(work);
}

}  // namespace

HRESULT ShapeIndexWriter::Insert(Values& values, int64_t& id) {
  const Variant shape = values[shapeColumn_];
  return Together(database_, [&] {
    RETURN_IF_FAILED(RowWriter::Insert(values, id));
    return Index(id, shape);
  });
}

HRESULT ShapeIndexWriter::Update(int64_t id, Values& values) {
  const Variant shape = values[shapeColumn_];
  return Together(database_, [&] {
    RETURN_IF_FAILED(RowWriter::Update(id, values));
    return shape.IsEmpty() ? S_OK : Index(id, shape);
  });
}

HRESULT ShapeIndexWriter::Delete(int64_t id) {
  return Together(database_, [&] {
    RETURN_IF_FAILED(RowWriter::Delete(id));
    return Unindex(id);
  });
}

HRESULT ShapeIndexWriter::Index(int64_t id, const VARIANT& shape) {
  const IGeometryPtr geometry = ObjectOf<IGeometry>(shape);
  const IEnvelopePtr extent = geometry && !FlagOf(geometry, &IGeometry::get_IsEmpty)
                                  ? ObjectOf(geometry, &IGeometry::get_Envelope)
                                  : nullptr;
  if (!extent) return Unindex(id);
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  RETURN_IF_FAILED(extent->QueryCoords(&xMin, &yMin, &xMax, &yMax));
  if (!put_) {
    RETURN_IF_FAILED(database_.Prepare(
        "INSERT OR REPLACE INTO " + index_ + " (id, minx, maxx, miny, maxy) VALUES (?, ?, ?, ?, ?)",
        put_));
  }
  put_.BindInteger(1, id);
  put_.BindReal(2, xMin);
  put_.BindReal(3, xMax);
  put_.BindReal(4, yMin);
  put_.BindReal(5, yMax);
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
