#pragma once

#include <span>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IStream;

/// Converts between an XML text and its bytes. The object is an `IStream` over those bytes too.
struct IXMLStream : IUnknown {
  static constexpr GUID kId = "{498A5F91-65D1-4A25-AD2B-462E7DF8B358}"_guid;

  virtual HRESULT LoadFromString(TextView xml) = 0;
  virtual HRESULT SaveToString(BSTR* xml) = 0;
  /// Takes a byte array or a blob, in UTF-8 or UTF-16, or a text.
  virtual HRESULT LoadFromBytes(const VARIANT& bytes) = 0;
  /// Gives a byte array: the bytes loaded, or the UTF-8 of the text loaded.
  virtual HRESULT SaveToBytes(VARIANT* bytes) = 0;
};
using IXMLStreamPtr = ComPtr<IXMLStream>;

/// Walks the elements of a document. No external entity is ever read.
struct IXMLReader : IUnknown {
  static constexpr GUID kId = "{D405F844-8057-4DF4-B2DA-DF25DEDEBF4C}"_guid;

  /// Takes the document from the stream's position to its end.
  virtual HRESULT ReadFrom(IStream* stream) = 0;
  /// Begins a walk, in front of the document element.
  virtual HRESULT OpenElement() = 0;
  /// Steps to the next element in document order, at any depth; S_FALSE after the last.
  virtual HRESULT NextElement() = 0;
  /// Ends the walk.
  virtual HRESULT CloseElement() = 0;
  /// The name of the element reached, without its namespace prefix.
  virtual HRESULT get_LocalName(BSTR* name) = 0;
  /// The value of the element reached: of the type that it names, otherwise its text.
  virtual HRESULT ReadValue(VARIANT* value) = 0;
};
using IXMLReaderPtr = ComPtr<IXMLReader>;

/// Gives an XML reader its document as text.
struct IXMLReaderText : IUnknown {
  static constexpr GUID kId = "{0F3B5551-DED9-4663-AC86-325B34CA8C28}"_guid;

  virtual HRESULT ReadFromString(TextView xml) = 0;
};
using IXMLReaderTextPtr = ComPtr<IXMLReaderText>;

struct XmlAttribute {
  TextView name;
  TextView value;
};

/// Writes a UTF-8 document to a stream, one tag on a line.
struct IXMLWriter : IUnknown {
  static constexpr GUID kId = "{E5B5B343-E6C8-465B-8308-A485E22753AB}"_guid;

  /// Begins a document, with its XML declaration, at the stream's position.
  virtual HRESULT WriteTo(IStream* stream) = 0;
  /// An element that is not empty stays open, and holds the elements that follow.
  virtual HRESULT WriteStartTag(TextView name, std::span<const XmlAttribute> attributes,
                                VARIANT_BOOL isEmpty) = 0;
  /// Hands the stream what has been written so far.
  virtual HRESULT Flush() = 0;
  /// Closes the open elements, flushes, and lets go of the stream.
  virtual HRESULT EndDocument() = 0;
};
using IXMLWriterPtr = ComPtr<IXMLWriter>;

}  // namespace morvath
