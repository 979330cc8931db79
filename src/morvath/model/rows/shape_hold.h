#pragma once

#include <cstdint>
#include <vector>

#include "morvath/model/rows/row_internals.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/com/variant.h"

namespace morvath {

/// A fetched field's value with what its row has noted about its change.
struct HeldField {
  int32_t index = -1;  ///< -1 when nothing is held
  Variant value;
  /// A stored shape not decoded yet is held as its bytes, with the decoder that reads them, and
  /// `value` is then empty.
  IShapeDecoderPtr decoder;
  std::vector<uint8_t> storedShape;
  Variant original;
  /// What a write other than the row's store, which waits, gave storage of the changed field, to
  /// which a refused write puts it back; kept only with an original.
  Variant written;
  bool changed = false;
  bool hasOriginal = false;
  bool hasWritten = false;
  bool unwritten = false;
  bool holdsDefault = false;
};

/// A feature's shape and the fields measured from it, as they stood.
struct HeldShape {
  HeldField shape;
  HeldField area;
  HeldField length;
};

/// Lets an edit of a feature's shape that its class refuses leave the feature as it was.
struct IFeatureShapeHold : IUnknown {
  static constexpr GUID kId = "{3E0C7B52-9A41-4F6D-B2E8-5C1D7A9046F3}"_guid;

  virtual HRESULT HoldShape(HeldShape* held) = 0;
  /// Puts back what `HoldShape` answered: the values and their change marks.
  virtual HRESULT PutBackShape(const HeldShape& held) = 0;
};
using IFeatureShapeHoldPtr = ComPtr<IFeatureShapeHold>;

}  // namespace morvath
