#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

/// A light stand-in for an object, which can be stored and later opened.
struct IName : IUnknown {
  static constexpr GUID kId = "{4BA33331-D55F-11D1-8882-0000F877762D}"_guid;

  virtual HRESULT get_NameString(BSTR* text) = 0;
  virtual HRESULT put_NameString(TextView text) = 0;
  virtual HRESULT Open(IUnknown** object) = 0;
};
using INamePtr = ComPtr<IName>;

struct IEnumName : IUnknown {
  static constexpr GUID kId = "{EF237A51-CB69-11D2-9F26-00C04F6BC69E}"_guid;

  /// S_FALSE and null after the last name.
  virtual HRESULT Next(IName** name) = 0;
  virtual HRESULT Reset() = 0;
};
using IEnumNamePtr = ComPtr<IEnumName>;

/// Edits a list of names or of name mappings, also during a walk.
struct IEnumNameEdit : IUnknown {
  static constexpr GUID kId = "{FDAFAD91-67FE-11D4-8155-00C04F686238}"_guid;

  /// E_INVALIDARG for an object of a kind that the list does not hold.
  virtual HRESULT Add(IUnknown* item) = 0;
  /// S_FALSE when the object is not in the list.
  virtual HRESULT Remove(IUnknown* item) = 0;
};
using IEnumNameEditPtr = ComPtr<IEnumNameEdit>;

/// Splits dataset names without the help of a workspace.
struct IDatasetNameParser : IUnknown {
  static constexpr GUID kId = "{43D4528B-764A-422B-B893-37590DFF6CF7}"_guid;

  /// The name without its database and owner. A dot inside quotes or brackets does not split.
  virtual HRESULT GetUnqualifiedName(TextView name, BSTR* unqualified) = 0;
};
using IDatasetNameParserPtr = ComPtr<IDatasetNameParser>;

}  // namespace morvath
