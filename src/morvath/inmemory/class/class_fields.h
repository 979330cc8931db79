#pragma once

#include "morvath/core/rows/row_buffers.h"
#include "morvath/inmemory/class/record_codec.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/schema/indexes.h"

namespace morvath {

/// The fields of an in-memory class, with the indexes of the fields that its rows need, the width
/// of its object ids, and the attribute indexes that it answers and does not keep.
class ClassFields {
 public:
  ClassFields() = default;
  ClassFields(const ClassFields&) = delete;
  ClassFields& operator=(const ClassFields&) = delete;

  /// Takes a copy of `fields`. A field whose default value does not fit it gets the value that
  /// validating it gave. Without an object-id field one named "ObjectId" is added at the end; the
  /// one that there is becomes a plain object-id field of 4 or 8 bytes as its length says.
  /// kErrorMultipleObjectIdFields, chained, for two of them.
  HRESULT Take(IFields* fields);
  /// The fields after a field went or came: the object-id field is found anew.
  void TakeChanged(IFields* changed, int32_t shapeIndex);
  void SetShapeIndex(int32_t shapeIndex) { indexes_.shape = shapeIndex; }

  IFields* List() const { return fields_; }
  const RowFieldIndexes& Indexes() const { return indexes_; }
  bool OID64() const { return oid64_; }
  /// What the record images of the fields hold.
  HRESULT Layout(RecordLayout& layout) const;
  /// Made by the first call; empty.
  HRESULT AttributeIndexes(IIndexes** indexes);

 private:
  IFieldsPtr fields_;
  RowFieldIndexes indexes_;
  bool oid64_ = false;
  IIndexesPtr attributeIndexes_;
};

}  // namespace morvath
