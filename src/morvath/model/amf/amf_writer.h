#pragma once

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IStream;

/// Writes AMF3 values, and the AMF0 words that frame them, into its output stream. Every
/// operation writes its bytes in one piece. The reference tables of AMF3 (strings, traits, and
/// the objects and arrays) last as long as the writer and are shared by all the streams it is
/// given, so that the streams' bytes, joined in the order in which they were written, read back
/// with every reference in place. Numbers are big-endian, as the format has them.
struct IAMFWriter : IUnknown {
  static constexpr GUID kId = "{78415BDE-4946-4110-B37B-5AAE969C9525}"_guid;

  /// Null stops output; every write then fails with E_UNEXPECTED.
  virtual HRESULT put_OutputStream(IStream* stream) = 0;
  virtual HRESULT get_OutputStream(IStream** stream) = 0;

  virtual HRESULT WriteNull() = 0;
  /// True is any value but 0.
  virtual HRESULT WriteBoolean(VARIANT_BOOL value) = 0;
  /// An integer outside the 29 bits of an AMF3 integer is written as a number.
  virtual HRESULT WriteInteger(int32_t value) = 0;
  virtual HRESULT WriteDouble(double value) = 0;
  /// `index`, which may be null, receives the string's place in the string table, or -1 for the
  /// empty string, which is never in it.
  virtual HRESULT WriteString(TextView value, int32_t* index) = 0;
  /// Empty and null as null; booleans, integers, reals, currency and decimals as booleans,
  /// integers and numbers; texts as strings; dates as dates; byte arrays as byte arrays. Objects,
  /// other arrays and references give DISP_E_TYPEMISMATCH. `index`, which may be null, receives
  /// the place that the value took in the string or object table, or -1.
  virtual HRESULT WriteVariant(const VARIANT& value, int32_t* index) = 0;

  /// An array of `count` dense elements, which follow after `EndArrayNames`.
  virtual HRESULT BeginArray(int32_t count, int32_t* objectIndex) = 0;
  /// Ends the named part of the array just begun, which this writer leaves empty.
  virtual HRESULT EndArrayNames() = 0;
  /// E_UNEXPECTED unless an array is the innermost value open.
  virtual HRESULT EndArray() = 0;
  /// Writes again the opening of an array begun earlier in another stream, now with its real
  /// count, without taking another place in the object table. The elements follow after
  /// `EndArrayNames`, as they did there.
  virtual HRESULT RepeatArrayHeader(int32_t count) = 0;

  /// An object of traits written before; its members follow as the traits say.
  virtual HRESULT BeginObject(int32_t traitsIndex, int32_t* objectIndex) = 0;
  /// An object with new traits, of `className` or of none when it is empty. Its `sealedCount`
  /// member names follow through `WriteMemberName`, then `EndTraits`, then the sealed values in
  /// order and, when `dynamic` is set, pairs of a member name and a value.
  virtual HRESULT BeginObjectWithTraits(TextView className, int32_t sealedCount,
                                        VARIANT_BOOL dynamic, int32_t* traitsIndex,
                                        int32_t* objectIndex) = 0;
  /// E_UNEXPECTED unless just as many member names as the traits have were written.
  virtual HRESULT EndTraits() = 0;
  /// Ends the dynamic members, if the object has them.
  virtual HRESULT EndObject() = 0;
  /// A reference to an object or array already written; E_INVALIDARG for an index not taken.
  virtual HRESULT WriteReference(int32_t objectIndex) = 0;
  /// `index` as for `WriteString`.
  virtual HRESULT WriteMemberName(TextView name, int32_t* index) = 0;

  // The AMF0 words of a packet.
  virtual HRESULT WriteByte(uint8_t value) = 0;
  virtual HRESULT WriteUInt16(uint16_t value) = 0;
  virtual HRESULT WriteUInt32(uint32_t value) = 0;
  /// A 16-bit byte count and the UTF-8 bytes; E_INVALIDARG for a text of more than 65535 bytes.
  virtual HRESULT WriteAMF0String(TextView value) = 0;
};
using IAMFWriterPtr = ComPtr<IAMFWriter>;

}  // namespace morvath
