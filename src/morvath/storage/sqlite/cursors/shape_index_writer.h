#pragma once

#include <functional>
#include <string>

#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/geometry/wks.h"
#include "morvath/storage/sqlite/cursors/row_writer.h"

namespace morvath::sqlite {

/// The R*Tree that indexes the shapes of a table, by the extent of each, under the row's id: its
/// name, and the same quoted.
String ShapeIndexTable(TextView table);
std::string ShapeIndexName(TextView table);
HRESULT CreateShapeIndex(Database& database, TextView table);

/// What a feature class keeps in step with the shape of each row that it stores.
struct ShapeUpkeep {
  /// A shape in another spatial reference is projected into this one before it is stored. Null
  /// stores shapes as they come.
  ISpatialReferencePtr spatialReference;
  /// The columns that hold the shape's area and length; -1 for none.
  int32_t areaColumn = -1;
  int32_t lengthColumn = -1;
  /// Told the extent of each shape stored, inside the row's transaction. The class knows which
  /// widen what it stored, even once a rollback has taken some back.
  std::function<HRESULT(const WKSEnvelope&)> widen;
};

/// Writes the rows of a table whose shapes an R*Tree indexes, and keeps the tree in step with them
/// in the same transaction. A row without a shape, or with an empty one, is not in the tree.
class ShapeIndexWriter final : public RowWriter {
 public:
  ShapeIndexWriter(Database& database, TableSchema table, int32_t shapeColumn,
                   ShapeUpkeep upkeep = {});

  HRESULT Insert(Values& values, int64_t& id) override;
  bool InsertsTogether() const override { return false; }
  HRESULT Update(int64_t id, Values& values) override;
  HRESULT Delete(int64_t id) override;
  /// A shape given writes its measures too.
  bool UpdateWrites(const Values& values, int32_t column) const override {
    return RowWriter::UpdateWrites(values, column) ||
           (!values[shapeColumn_].IsEmpty() &&
            (column == upkeep_.areaColumn || column == upkeep_.lengthColumn));
  }
  bool IsOfOpenConnection() const override;

 private:
  /// Projects the shape when it must be, and measures it. The extent of a shape that is null or
  /// empty is empty.
  HRESULT Prepare(Values& values, WKSEnvelope& extent);
  /// Tells the class of the extent of a shape stored.
  HRESULT Widen(const WKSEnvelope& extent);
  /// Puts the row's extent in the tree, or takes the row out of it.
  HRESULT Index(int64_t id, const WKSEnvelope& extent);
  HRESULT Unindex(int64_t id);

  const int32_t shapeColumn_;
  ShapeUpkeep upkeep_;
  const std::string index_;
  Statement put_;
  Statement remove_;
};

}  // namespace morvath::sqlite
