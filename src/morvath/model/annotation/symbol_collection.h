#pragma once

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

/// One symbol of a collection, with its id.
struct ISymbolIdentifier : IUnknown {
  static constexpr GUID kId = "{3A59636F-EF86-44F7-BB1D-9527FE365AB3}"_guid;

  virtual HRESULT get_Symbol(IUnknown** symbol) = 0;
  virtual HRESULT get_ID(int32_t* id) = 0;
};
using ISymbolIdentifierPtr = ComPtr<ISymbolIdentifier>;

/// The symbols of an annotation class by id, kept in its extension's properties.
struct ISymbolCollection : IUnknown {
  static constexpr GUID kId = "{0E5D8C65-8D91-11D3-9FCA-00C04F6BC6A5}"_guid;

  /// An id that is there already takes the new symbol.
  virtual HRESULT putref_Symbol(int32_t id, IUnknown* symbol) = 0;
  /// Starts the walk over the symbols, in ascending id order.
  virtual HRESULT Reset() = 0;
  /// S_FALSE and null after the last.
  virtual HRESULT Next(ISymbolIdentifier** item) = 0;
  virtual HRESULT RemoveAll() = 0;
};
using ISymbolCollectionPtr = ComPtr<ISymbolCollection>;

}  // namespace morvath
