#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

enum qeltPallyxVersion : int32_t;

/// Tells the writer of a document whether an object can be stored for an older product release.
struct IDocumentVersionSupport : IUnknown {
  static constexpr GUID kId = "{C9E7A782-3DDC-411F-8A66-908C579F123D}"_guid;

  virtual HRESULT IsSupportedAtVersion(qeltPallyxVersion version, VARIANT_BOOL* supported) = 0;
  /// An object to store in this one's place; `substitute` is not written when there is none.
  virtual HRESULT ConvertToSupportedObject(qeltPallyxVersion version, IUnknown** substitute) = 0;
};
using IDocumentVersionSupportPtr = ComPtr<IDocumentVersionSupport>;

/// The same questions, as in-memory workspaces and their datasets answer them.
struct IDocumentVersionSupportGEN : IUnknown {
  static constexpr GUID kId = "{7CA792E5-76D7-4720-BE6B-6B25001E218C}"_guid;

  virtual HRESULT IsSupportedAtVersion(qeltPallyxVersion version, VARIANT_BOOL* supported) = 0;
  virtual HRESULT ConvertToSupportedObject(qeltPallyxVersion version, IUnknown** substitute) = 0;
};
using IDocumentVersionSupportGENPtr = ComPtr<IDocumentVersionSupportGEN>;

}  // namespace morvath
