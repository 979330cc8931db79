#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct ISpatialReference;

/// Answered by a class that has a raster field.
struct IRasterFieldEdit : IUnknown {
  static constexpr GUID kId = "{BA56286B-9344-4E5C-8EEE-119583764885}"_guid;

  virtual HRESULT AlterRasterSpatialReference(TextView fieldName,
                                              ISpatialReference* spatialReference) = 0;
};
using IRasterFieldEditPtr = ComPtr<IRasterFieldEdit>;

}  // namespace morvath
