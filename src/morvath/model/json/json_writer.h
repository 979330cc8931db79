#pragma once

#include <span>
#include <string_view>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IStream;

/// Writes UTF-8 JSON, members in the order of the calls. The name is that of the member inside an
/// object; in an array and at the top level it is not used. Numbers take the shortest form that
/// reads back exactly, and NaN and the infinities are written as null.
struct IJSONWriter : IUnknown {
  static constexpr GUID kId = "{408CD30C-B7A6-4793-A07C-4181035C66E7}"_guid;

  /// Begins a new text in the stream, which has all of it once the outermost value is ended. A new
  /// writer, or one given a null stream, keeps the text in memory.
  virtual HRESULT WriteTo(IStream* stream) = 0;
  /// Formatted text has one member or element on a line.
  virtual HRESULT put_Formatted(VARIANT_BOOL formatted) = 0;
  /// The blanks by which formatted text is indented at each level; 2 at first.
  virtual HRESULT put_Indent(int32_t blanks) = 0;

  virtual HRESULT StartObject(TextView name) = 0;
  virtual HRESULT EndObject() = 0;
  virtual HRESULT StartArray(TextView name) = 0;
  virtual HRESULT EndArray() = 0;

  virtual HRESULT WriteString(TextView name, TextView value) = 0;
  virtual HRESULT WriteBoolean(TextView name, VARIANT_BOOL value) = 0;
  virtual HRESULT WriteInteger(TextView name, int32_t value) = 0;
  virtual HRESULT WriteInt64(TextView name, int64_t value) = 0;
  virtual HRESULT WriteDouble(TextView name, double value) = 0;
  /// Milliseconds since 1970 began, or ISO 8601 text.
  virtual HRESULT WriteDate(TextView name, DATE value, VARIANT_BOOL asText) = 0;
  virtual HRESULT WriteNull(TextView name) = 0;
  /// A date is written as a number, a byte array as Base64 text, a JSON object or array as itself.
  virtual HRESULT WriteVariant(TextView name, const VARIANT& value) = 0;
  /// A whole array of numbers, such as a vertex, rounded to `decimals` unless that is negative.
  virtual HRESULT WriteNumbers(TextView name, std::span<const double> values, int32_t decimals) = 0;
};
using IJSONWriterPtr = ComPtr<IJSONWriter>;

/// The text that a JSON writer wrote since `WriteTo`. Of a writer with a stream it is read back
/// from the stream, which is left where it was; a stream that cannot seek gives E_UNEXPECTED.
struct IJSONWriterOutput : IUnknown {
  static constexpr GUID kId = "{5D543160-39BD-4DE5-8F53-9D9E8F09A426}"_guid;

  /// Valid until the writer's next operation.
  virtual HRESULT get_Utf8(std::string_view* text) = 0;
  virtual HRESULT get_Text(BSTR* text) = 0;
};
using IJSONWriterOutputPtr = ComPtr<IJSONWriterOutput>;

struct IJSONRawWriter : IUnknown {
  static constexpr GUID kId = "{5920CB04-F6D1-43C4-95C5-83A0BB205E7C}"_guid;

  /// Inserts one value, which the caller vouches is JSON, as it stands.
  virtual HRESULT WriteRaw(TextView name, std::string_view utf8) = 0;
};
using IJSONRawWriterPtr = ComPtr<IJSONRawWriter>;

/// A place in the text of a JSON writer, to which it can go back.
struct JsonWriterMark {
  size_t length = 0;    ///< Of the text before the place.
  size_t depth = 0;     ///< The objects and arrays open there.
  bool isFirst = true;  ///< Whether the innermost of them was still empty.
};

/// Lets a caller write straight into a compact writer what it may still take back.
struct IJSONWriterMarks : IUnknown {
  static constexpr GUID kId = "{DEF45A87-B78F-4869-91FE-C24F97106E00}"_guid;

  /// The place behind what was written so far. S_FALSE, and no mark, when the writer formats its
  /// text or writes to a stream: what reached a stream can't be taken back.
  virtual HRESULT Mark(JsonWriterMark* mark) = 0;
  /// Takes back everything written since `mark`. The objects and arrays open at the mark must
  /// still be open; E_INVALIDARG when the mark lies behind the text or deeper than it is now, and
  /// E_UNEXPECTED for a writer that formats or writes to a stream.
  virtual HRESULT RollBack(const JsonWriterMark& mark) = 0;
};
using IJSONWriterMarksPtr = ComPtr<IJSONWriterMarks>;

struct IJSONDecimalWriter : IUnknown {
  static constexpr GUID kId = "{677FCBB1-C272-4616-B476-2CA3DCE8D292}"_guid;

  /// Rounds to so many decimals; zeros at the end are left out.
  virtual HRESULT WriteDecimal(TextView name, double value, int32_t decimals) = 0;
};
using IJSONDecimalWriterPtr = ComPtr<IJSONDecimalWriter>;

/// Writes the vertices of a part in one call: what `StartArray`, a `WriteNumbers` for each vertex
/// and `EndArray` write.
struct IJSONVertexWriter : IUnknown {
  static constexpr GUID kId = "{68E3DEB4-46C4-4CEC-96D2-60EC22CCC6D9}"_guid;

  /// `numbers` holds `width` numbers for each vertex; E_INVALIDARG when its size is no multiple.
  virtual HRESULT WriteVertices(TextView name, std::span<const double> numbers, int32_t width,
                                int32_t decimals) = 0;
};
using IJSONVertexWriterPtr = ComPtr<IJSONVertexWriter>;

}  // namespace morvath
