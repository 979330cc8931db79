#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IJSONObject;
struct IStream;

enum class JSONToken : int32_t {
  kEnd,  ///< Before any text is loaded, and after its last token.
  kStartObject,
  kEndObject,
  kStartArray,
  kEndArray,
  kString,
  kNumber,
  kBoolean,
  kNull,
};

/// Steps through a JSON text. The whole text is checked when it is loaded, and the reader then
/// stands at its first token. A member's name belongs to the first token of its value.
struct IJSONReader : IUnknown {
  static constexpr GUID kId = "{1663D482-600E-40D5-AC19-B277B4D738CD}"_guid;

  /// Takes the UTF-8 text from the stream's position to its end.
  virtual HRESULT ReadFrom(IStream* stream) = 0;
  virtual HRESULT ReadFromString(TextView json) = 0;

  virtual HRESULT get_CurrentToken(JSONToken* token) = 0;
  /// Steps to the next token, which from the start of an object or array is inside it. S_FALSE at
  /// the end of the text.
  virtual HRESULT Read() = 0;
  /// The name of the member at which the reader stands; empty elsewhere.
  virtual HRESULT get_Name(BSTR* name) = 0;
  /// The text at which the reader stands; fails at any other token.
  virtual HRESULT get_ValueAsString(BSTR* value) = 0;
  /// Skips what is left of the object that the reader is in, and stands behind it.
  virtual HRESULT FinishObject() = 0;
  /// Gives the whole object at whose start the reader stands, and stands behind it.
  virtual HRESULT ReadObject(IJSONObject** object) = 0;
};
using IJSONReaderPtr = ComPtr<IJSONReader>;

/// Named places in the text of a JSON reader.
struct IJSONReaderBookmarks : IUnknown {
  static constexpr GUID kId = "{2F285201-DFC5-4BFF-98C4-4B73FFFB0C6D}"_guid;

  virtual HRESULT SetBookmark(TextView name) = 0;
  virtual HRESULT GoToBookmark(TextView name) = 0;
};
using IJSONReaderBookmarksPtr = ComPtr<IJSONReaderBookmarks>;

}  // namespace morvath
