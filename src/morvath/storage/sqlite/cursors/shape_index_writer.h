#pragma once

#include <string>

#include "morvath/storage/sqlite/cursors/row_writer.h"

namespace morvath::sqlite {

/// The R*Tree that indexes the shapes of a table, by the extent of each, under the row's id.
std::string ShapeIndexName(TextView table);
HRESULT CreateShapeIndex(Database& database, TextView table);

/// Writes the rows of a table whose shapes an R*Tree indexes, and keeps the tree in step with them
/// in the same transaction. A row without a shape, or with an empty one, is not in the tree.
class ShapeIndexWriter final : public RowWriter {
 public:
  ShapeIndexWriter(Database& database, TableSchema table, int32_t shapeColumn);

  HRESULT Insert(Values& values, int64_t& id) override;
  HRESULT Update(int64_t id, Values& values) override;
  HRESULT Delete(int64_t id) override;

 private:
  /// Puts the row's extent in the tree, or takes the row out of it.
  HRESULT Index(int64_t id, const VARIANT& shape);
  HRESULT Unindex(int64_t id);

  const int32_t shapeColumn_;
  const std::string index_;
  Statement put_;
  Statement remove_;
};

}  // namespace morvath::sqlite
