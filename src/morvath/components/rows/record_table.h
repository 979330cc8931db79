#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "morvath/core/rows/row_buffers.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/values/property_set.h"
#include "morvath/platform/com/variant.h"

namespace morvath {

/// The fields and rows of a record set. Values go in and out as copies, so that neither a reused
/// buffer nor a reader that projects its shapes changes what is held.
class RecordTable {
 public:
  /// Takes copies of the fields. One whose name an earlier one has is renamed, and entered in
  /// `renamed`; a second object-id field becomes an integer field.
  HRESULT Define(const std::vector<IFieldPtr>& fields, IPropertySet& renamed);

  IFields* Fields() const { return fields_; }
  bool HasShapes() const { return indexes_.shape != -1; }
  size_t RowCount() const { return rowCount_; }

  /// A row of null values.
  HRESULT CreateRow(IRow** row) const;
  /// Appends the row's values at `sources`, one for each field. A row without an object id gets
  /// the next one. `id` may be null.
  HRESULT Append(IRowBuffer& row, std::span<const int32_t> sources, VARIANT* id);
  HRESULT Read(size_t position, IRow* row) const;

  bool exceededTransferLimit = false;

 private:
  IFieldsPtr fields_;
  RowFieldIndexes indexes_;
  size_t fieldCount_ = 0;
  size_t rowCount_ = 0;
  std::vector<Variant> values_;  // row after row
  int64_t highestId_ = 0;
};

}  // namespace morvath
