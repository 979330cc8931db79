#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IEnumBSTR : IUnknown {
  static constexpr GUID kId = "{E3A87522-D3B4-42C0-B5C2-C0F779252D7E}"_guid;

  /// S_FALSE and null after the last text.
  virtual HRESULT Next(BSTR* text) = 0;
  virtual HRESULT Reset() = 0;
};
using IEnumBSTRPtr = ComPtr<IEnumBSTR>;

/// A list of file paths with one built-in cursor.
struct IFileNames : IUnknown {
  static constexpr GUID kId = "{96FFC453-0D77-4D8F-8799-A2F2B05278B5}"_guid;

  virtual HRESULT Add(TextView path) = 0;
  /// S_FALSE and null after the last path.
  virtual HRESULT Next(BSTR* path) = 0;
  virtual HRESULT Reset() = 0;
};
using IFileNamesPtr = ComPtr<IFileNames>;

}  // namespace morvath
