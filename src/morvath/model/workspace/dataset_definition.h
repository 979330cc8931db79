#pragma once

#include <functional>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDataElement;

/// A dataset's catalog definition, for code inside the library.
struct IDatasetDataElementCpp : IUnknown {
  static constexpr GUID kId = "{0D090777-24F8-57FA-97AC-456127E0460B}"_guid;

  /// Null when the dataset has none. It must not be changed.
  virtual ComPtr<IDataElement> GetDefinitionForRead() = 0;
  /// Lets `mutate` change the definition.
  virtual HRESULT MutateCatalogDefinition(const std::function<HRESULT(IDataElement*)>& mutate) = 0;
};
using IDatasetDataElementCppPtr = ComPtr<IDatasetDataElementCpp>;

}  // namespace morvath
