/*
 * Writes AMF3 values, and a few raw big-endian ones, to an IStream, and numbers strings, traits
 * and objects as the reader will, so that repeats can go out as references. An operation gathers
 * its bytes in a Bytes and Flush hands them over in one write, so a value refused before that
 * leaves no half of itself in the stream. The object table grows only after its header was
 * written; the string table grows before. open_ and pendingNames_ hold the nesting: traits are
 * followed by their member names, EndTraits, the member values and EndObject. Values inside an
 * array or object are not counted.
 */
#include "morvath/model/amf/amf_writer.h"

#include <bit>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "morvath/components/values/accessors.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/safe_array.h"
#include "morvath/platform/com/stream.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/bytes/persistence.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/framework/time/ole_date.h"

namespace morvath {
namespace {

// The AMF3 markers.
constexpr uint8_t kNullMarker = 0x01;
constexpr uint8_t kFalseMarker = 0x02;
constexpr uint8_t kTrueMarker = 0x03;
constexpr uint8_t kIntegerMarker = 0x04;
constexpr uint8_t kDoubleMarker = 0x05;
constexpr uint8_t kStringMarker = 0x06;
constexpr uint8_t kDateMarker = 0x08;
constexpr uint8_t kArrayMarker = 0x09;
constexpr uint8_t kObjectMarker = 0x0A;
constexpr uint8_t kByteArrayMarker = 0x0C;

// A length, count or string index shares its U29 with a flag in the lowest bit, which is why the
// limits below are this value shifted right by one, or by four for traits.
constexpr uint32_t kLargestU29 = (1u << 29) - 1;
// The integers that fit 29 bits in two's complement, -268435456 to 268435455; others are written
// as doubles.
constexpr int32_t kSmallestInteger = -(1 << 28);
constexpr int32_t kLargestInteger = (1 << 28) - 1;
constexpr uint8_t kEmptyString = 0x01;  // the length 0, as a value, which no table holds

/// The bytes of one operation, handed to the stream in one write.
class Bytes {
 public:
  void Byte(uint8_t value) { bytes_.push_back(value); }
  // The high byte goes first, whatever the machine's own order: 0x0102 becomes 01 02. UInt32 and
  // Double build on this.
  void UInt16(uint16_t value) {
    Byte(value >> 8);
    Byte(value & 0xFF);
  }
  void UInt32(uint32_t value) {
    UInt16(value >> 16);
    UInt16(value & 0xFFFF);
  }
  // The bit pattern is kept and only the byte order is fixed: 1.0 becomes 3F F0 and six zero
  // bytes.
  void Double(double value) {
    const auto bits = std::bit_cast<uint64_t>(value);
    UInt32(bits >> 32);
    UInt32(bits & 0xFFFFFFFF);
  }
  /// A 29-bit unsigned integer in one to four bytes; the caller checks the range.
  void U29(uint32_t value) {
    // Seven bits go in each byte, the highest first, and the top bit says that another byte
    // follows: 200 becomes 81 48.
    if (value < 0x80) {
      Byte(value);
    } else if (value < 0x4000) {
      Byte(0x80 | (value >> 7));
      Byte(value & 0x7F);
    } else if (value < 0x200000) {
      Byte(0x80 | (value >> 14));
      Byte(0x80 | ((value >> 7) & 0x7F));
      Byte(value & 0x7F);
    } else {
      // The fourth byte has no continuation bit and carries eight bits, 7 + 7 + 7 + 8 = 29, so the
      // shifts here are 22, 15 and 8 and not multiples of seven.
      Byte(0x80 | (value >> 22));
      Byte(0x80 | ((value >> 15) & 0x7F));
      Byte(0x80 | ((value >> 8) & 0x7F));
      Byte(value & 0xFF);
    }
  }
  void Append(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
  void Append(std::span<const uint8_t> data) {
    bytes_.insert(bytes_.end(), data.begin(), data.end());
  }

  const std::vector<uint8_t>& Data() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

class AmfWriter final : public Implements<IAMFWriter> {
 public:
  // Only the stream changes; the tables and the open arrays and objects carry over, so numbering
  // goes on from the earlier output.
  HRESULT put_OutputStream(IStream* stream) override { return Keep(stream_, stream); }
  HRESULT get_OutputStream(IStream** stream) override {
    if (!stream) return E_POINTER;
    *stream = IStreamPtr(stream_).Detach();
    return S_OK;
  }

  HRESULT WriteNull() override { return WriteMarker(kNullMarker); }
  HRESULT WriteBoolean(VARIANT_BOOL value) override {
    return WriteMarker(value ? kTrueMarker : kFalseMarker);
  }
  HRESULT WriteInteger(int32_t value) override {
    Bytes out;
    PutInteger(out, value);
    return Flush(out);
  }
  HRESULT WriteDouble(double value) override {
    Bytes out;
    out.Byte(kDoubleMarker);
    out.Double(value);
    return Flush(out);
  }
  // The index is the text's place in the string table. It stays -1 for an empty text, which has no
  // place.
  HRESULT WriteString(TextView value, int32_t* index) override {
    if (index) *index = -1;
    Bytes out;
    out.Byte(kStringMarker);
    RETURN_IF_FAILED(PutString(out, ToUtf8(value), index));
    return Flush(out);
  }
  HRESULT WriteVariant(const VARIANT& value, int32_t* index) override;

  // The count is that of the dense values. After this header come the named entries, if there are
  // any, then EndArrayNames, then the values.
  HRESULT BeginArray(int32_t count, int32_t* objectIndex) override {
    if (objectIndex) *objectIndex = -1;
    if (count < 0 || static_cast<uint32_t>(count) > kLargestU29 >> 1) return E_INVALIDARG;
    Bytes out;
    out.Byte(kArrayMarker);
    // The low bit 1 marks an array given in place and not by reference: a count of 3 is written as
    // 7.
    out.U29(static_cast<uint32_t>(count) << 1 | 1);
    RETURN_IF_FAILED(Flush(out));
    // The place is taken before the elements are written, so an outer array has a lower index than
    // what it contains. A failed write takes none, and later indexes don't shift.
    const int32_t taken = TakeObjectPlace(kArrayMarker);
    if (objectIndex) *objectIndex = taken;
    open_.push_back({Open::kArray, false});
    return S_OK;
  }
  HRESULT EndArrayNames() override { return WriteMarker(kEmptyString); }
  // Writes nothing, as the count in the header tells the reader where the array ends. It only
  // checks that the innermost open item is an array.
  HRESULT EndArray() override {
    if (open_.empty() || open_.back().kind != Open::kArray) return E_UNEXPECTED;
    open_.pop_back();
    return S_OK;
  }
  // Writes the same bytes as BeginArray, but takes no place in the object table and opens nothing,
  // so no EndArray belongs to it.
  HRESULT RepeatArrayHeader(int32_t count) override {
    if (count < 0 || static_cast<uint32_t>(count) > kLargestU29 >> 1) return E_INVALIDARG;
    Bytes out;
    out.Byte(kArrayMarker);
    out.U29(static_cast<uint32_t>(count) << 1 | 1);
    return Flush(out);
  }

  HRESULT BeginObject(int32_t traitsIndex, int32_t* objectIndex) override {
    if (objectIndex) *objectIndex = -1;
    if (traitsIndex < 0 || static_cast<size_t>(traitsIndex) >= traits_.size()) return E_INVALIDARG;
    // While names of new traits are due, an object's bytes would be read as part of those names.
    if (pendingNames_ >= 0) return E_UNEXPECTED;
    Bytes out;
    out.Byte(kObjectMarker);
    // The low bits 01 mean an object in place whose traits are a reference: traits 2 give 9.
    out.U29(static_cast<uint32_t>(traitsIndex) << 2 | 0b01);
    RETURN_IF_FAILED(Flush(out));
    const int32_t taken = TakeObjectPlace(kObjectMarker);
    if (objectIndex) *objectIndex = taken;
    open_.push_back({Open::kObject, traits_[traitsIndex]});
    return S_OK;
  }
  // The caller goes on with sealedCount calls of WriteMemberName and then EndTraits, which is due
  // even for a count of 0, and then writes the member values.
  HRESULT BeginObjectWithTraits(TextView className, int32_t sealedCount, VARIANT_BOOL dynamic,
                                int32_t* traitsIndex, int32_t* objectIndex) override {
    if (traitsIndex) *traitsIndex = -1;
    if (objectIndex) *objectIndex = -1;
    if (sealedCount < 0 || static_cast<uint32_t>(sealedCount) > kLargestU29 >> 4)
      return E_INVALIDARG;
    if (pendingNames_ >= 0) return E_UNEXPECTED;
    const bool isDynamic = dynamic != VARIANT_FALSE;
    Bytes out;
    out.Byte(kObjectMarker);
    // The low bits 011 mean an object and traits both in place, the next bit marks a dynamic
    // class, and the count sits above them: two sealed members and dynamic give 0x2B.
    out.U29(static_cast<uint32_t>(sealedCount) << 4 | (isDynamic ? 0b1000 : 0) | 0b011);
    RETURN_IF_FAILED(PutString(out, ToUtf8(className), nullptr));
    RETURN_IF_FAILED(Flush(out));
    const int32_t traits = static_cast<int32_t>(traits_.size());
    // The position in traits_ is the traits index that BeginObject accepts later, and the flag
    // tells EndObject how such an object has to end.
    traits_.push_back(isDynamic);
    if (traitsIndex) *traitsIndex = traits;
    const int32_t taken = TakeObjectPlace(kObjectMarker);
    if (objectIndex) *objectIndex = taken;
    open_.push_back({Open::kObject, isDynamic});
    pendingNames_ = sealedCount;
    return S_OK;
  }
  HRESULT EndTraits() override {
    // Both names still due and no open traits are refused, since the first leaves a positive
    // number and the second -1.
    if (pendingNames_ != 0) return E_UNEXPECTED;
    pendingNames_ = -1;
    return S_OK;
  }
  HRESULT EndObject() override {
    if (open_.empty() || open_.back().kind != Open::kObject || pendingNames_ >= 0)
      return E_UNEXPECTED;
    // Members of a dynamic object are name and value pairs with no count, so an empty name ends
    // them. An object with sealed members alone needs no end, as its traits fix their number.
    if (open_.back().dynamic) RETURN_IF_FAILED(WriteMarker(kEmptyString));
    open_.pop_back();
    return S_OK;
  }
  // The marker of the entry is repeated, because the reader needs the type before the number. A
  // low bit of 0 means a reference: index 3 is written as 6. The reference itself takes no place.
  HRESULT WriteReference(int32_t objectIndex) override {
    if (objectIndex < 0 || static_cast<size_t>(objectIndex) >= objects_.size()) return E_INVALIDARG;
    Bytes out;
    out.Byte(objects_[objectIndex]);
    out.U29(static_cast<uint32_t>(objectIndex) << 1);
    return Flush(out);
  }
  // A name has no string marker, for sealed names and dynamic members alike. An empty name comes
  // out as the byte that ends a list of names.
  HRESULT WriteMemberName(TextView name, int32_t* index) override {
    if (index) *index = -1;
    Bytes out;
    RETURN_IF_FAILED(PutString(out, ToUtf8(name), index));
    RETURN_IF_FAILED(Flush(out));
    // Outside traits the value is -1 or 0 and stays so; dynamic member names are not counted.
    if (pendingNames_ > 0) --pendingNames_;
    return S_OK;
  }

  // This and the three methods below write bare values, without a marker and without touching the
  // tables.
  HRESULT WriteByte(uint8_t value) override { return WriteMarker(value); }
  HRESULT WriteUInt16(uint16_t value) override {
    Bytes out;
    out.UInt16(value);
    return Flush(out);
  }
  HRESULT WriteUInt32(uint32_t value) override {
    Bytes out;
    out.UInt32(value);
    return Flush(out);
  }
  HRESULT WriteAMF0String(TextView value) override {
    const std::string utf8 = ToUtf8(value);
    // The 16-bit length counts UTF-8 bytes and not characters: "AB" becomes 00 02 41 42.
    if (utf8.size() > 0xFFFF) return E_INVALIDARG;
    Bytes out;
    out.UInt16(static_cast<uint16_t>(utf8.size()));
    out.Append(utf8);
    return Flush(out);
  }

 private:
  // An array or object that was begun and not ended. The innermost is last in open_, and `dynamic`
  // is false for arrays.
  struct Open {
    enum Kind { kArray, kObject } kind;
    bool dynamic;
  };

  HRESULT WriteMarker(uint8_t marker) {
    Bytes out;
    out.Byte(marker);
    return Flush(out);
  }

  HRESULT Flush(const Bytes& out) {
    if (!stream_) return E_UNEXPECTED;
    return PumStreamWrite(stream_, out.Data().data(), out.Data().size());
  }

  // Takes 64 bits so that the unsigned types of up to 32 bits arrive with their value unchanged.
  static void PutInteger(Bytes& out, int64_t value) {
    if (value < kSmallestInteger || value > kLargestInteger) {
      out.Byte(kDoubleMarker);
      out.Double(static_cast<double>(value));
      return;
    }
    out.Byte(kIntegerMarker);
    // The mask drops the upper sign bits, leaving 29-bit two's complement: -1 becomes 0x1FFFFFFF,
    // written FF FF FF FF.
    out.U29(static_cast<uint32_t>(value) & kLargestU29);
  }

  /// A string of the string table: a reference when the same text was written before. The
  /// caller flushes at once; after a failed write the tables no longer match any output.
  HRESULT PutString(Bytes& out, const std::string& utf8, int32_t* index) {
    if (utf8.empty()) {
      out.Byte(kEmptyString);
      return S_OK;
    }
    if (const auto known = strings_.find(utf8); known != strings_.end()) {
      // The low bit 0 marks a reference, place 3 giving 6, and 1 marks a length, so a new text of
      // five bytes starts with 0x0B.
      out.U29(static_cast<uint32_t>(known->second) << 1);
      if (index) *index = known->second;
      return S_OK;
    }
    if (utf8.size() > kLargestU29 >> 1) return E_INVALIDARG;
    out.U29(static_cast<uint32_t>(utf8.size()) << 1 | 1);
    out.Append(utf8);
    // The size before the insertion is the new text's place, counted from 0. Values, member names
    // and class names share this one numbering.
    const auto place = static_cast<int32_t>(strings_.size());
    strings_.emplace(utf8, place);
    if (index) *index = place;
    return S_OK;
  }

  // Arrays, objects, dates and byte arrays share one numbering, so this has to be called once for
  // each of them, in the order of their headers.
  int32_t TakeObjectPlace(uint8_t marker) {
    objects_.push_back(marker);
    return static_cast<int32_t>(objects_.size() - 1);
  }

  IStreamPtr stream_;
  std::unordered_map<std::string, int32_t> strings_;
  std::vector<bool> traits_;      ///< Whether the objects of each traits are dynamic.
  std::vector<uint8_t> objects_;  ///< The marker of each object table entry, for references.
  std::vector<Open> open_;
  int32_t pendingNames_ = -1;  ///< Sealed member names still due, or -1 outside traits.
};

// For text the index is a place in the string table, for dates and byte arrays one in the object
// table; for other types it stays -1.
HRESULT AmfWriter::WriteVariant(const VARIANT& value, int32_t* index) {
  if (index) *index = -1;
  Bytes out;
  switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
      out.Byte(kNullMarker);
      break;
    case VT_BOOL:
      out.Byte(value.boolVal ? kTrueMarker : kFalseMarker);
      break;
    case VT_I1:
      PutInteger(out, value.cVal);
      break;
    case VT_UI1:
      PutInteger(out, value.bVal);
      break;
    case VT_I2:
      PutInteger(out, value.iVal);
      break;
    case VT_UI2:
      PutInteger(out, value.uiVal);
      break;
    case VT_I4:
    case VT_INT:
      PutInteger(out, value.lVal);
      break;
    case VT_UI4:
    case VT_UINT:
      PutInteger(out, value.ulVal);
      break;
    case VT_I8:
      PutInteger(out, value.llVal);
      break;
    case VT_UI8:
      // Compared as unsigned first, since a value above the int64_t range would turn negative in
      // the cast and could pass for a small integer.
      if (value.ullVal > static_cast<uint64_t>(kLargestInteger)) {
        out.Byte(kDoubleMarker);
        out.Double(static_cast<double>(value.ullVal));
      } else {
        PutInteger(out, static_cast<int64_t>(value.ullVal));
      }
      break;
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DECIMAL: {
      const auto number = ToDouble(value);
      if (!number) return DISP_E_TYPEMISMATCH;
      out.Byte(kDoubleMarker);
      out.Double(*number);
      break;
    }
    case VT_BSTR:
      out.Byte(kStringMarker);
      RETURN_IF_FAILED(PutString(out, ToUtf8(BstrView(value.bstrVal)), index));
      break;
    case VT_DATE:
      out.Byte(kDateMarker);
      // The low bit 1 says that the date follows here and is not a reference.
      out.U29(1);
      out.Double(static_cast<double>(ConvertToJStime(value.date)));
      // Dates and byte arrays flush here and don't break to the common Flush, because their place
      // may be taken only after the write succeeded.
      RETURN_IF_FAILED(Flush(out));
      if (const int32_t taken = TakeObjectPlace(kDateMarker); index) *index = taken;
      return S_OK;
    case VT_ARRAY | VT_UI1: {
      const auto bytes = ElementsOf<const uint8_t>(value);
      if (bytes.size() > kLargestU29 >> 1) return E_INVALIDARG;
      out.Byte(kByteArrayMarker);
      out.U29(static_cast<uint32_t>(bytes.size()) << 1 | 1);
      out.Append(bytes);
      RETURN_IF_FAILED(Flush(out));
      const int32_t taken = TakeObjectPlace(kByteArrayMarker);
      if (index) *index = taken;
      return S_OK;
    }
    default:
      // Nothing was flushed, so the stream is as before. Arrays of other element types end here
      // too.
      return DISP_E_TYPEMISMATCH;
  }
  return Flush(out);
}

const auto kRegistered = RegisterClass<AmfWriter>(kAMFWriterClass);

}  // namespace
}  // namespace morvath
