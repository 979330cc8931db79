#pragma once

#include <string>

#include "morvath/core/geometry/kernel_calls.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/frondel/projection/spatial_reference.h"

namespace morvath {

/// A reference of the class that goes with the kernel's horizontal system.
ISpatialReferencePtr WrapSpatialReference(const Frondel::Spatial_reference& kernel);
/// With the default grids. Throws without a horizontal system.
ISpatialReferencePtr NewSpatialReference(const Frondel::Coordinate_system::Parts& systems);

/// The well-known text of the unknown coordinate system.
const std::string& UnknownSystemText();

// The bodies of the operations of `IWellKnownText`, for a text in UTF-8.

inline HRESULT AnswerTextSize(const std::string& own, int32_t* size) {
  return Answer(size, FromUtf8(own).size());
}

inline HRESULT AnswerText(const std::string& own, BSTR* text, int32_t* written) {
  if (written) AnswerTextSize(own, written);
  return Answer(text, FromUtf8(own));
}

/// `take` throws for a text that it refuses.
template <class Take>
HRESULT ReadText(TextView text, int32_t* read, Take take) {
  ClearOut(read);
  RETURN_IF_FAILED(CallKernel([&] { take(ToUtf8(text)); }));
  Answer(read, text.size());
  return S_OK;
}

}  // namespace morvath
