#pragma once

#include <bit>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/com/stream.h"
#include "morvath/platform/com/variant.h"

// The stream form of values and objects. Every `IPersistStream` is written with these:
//
//     HRESULT Save(IStream* stream, bool) override {
//       return StreamWriter(stream).Write(kVersion, name_, default_, domain_, codes_).Result();
//     }
//     HRESULT Load(IStream* stream) override {
//       StreamReader in(stream);
//       in.ReadVersion(kVersion);
//       return in.Read(name_, default_, domain_, codes_).Result();
//     }
//
// Numbers, enumerators, GUIDs and plain records are their little-endian bytes. A text is its length
// (32 bits, all set for null) and its UTF-16 units; a list is its count (32 bits) and its elements;
// an optional is a flag byte and its value; a variant is its type code and its content; an object
// is its class id (null for no object) and what its `Save` writes.

namespace morvath {

static_assert(std::endian::native == std::endian::little);

/// The product version (a `qeltPallyxVersion`) for which a stream is written.
struct IDocumentVersion : IUnknown {
  static constexpr GUID kId = "{ECC43C55-0148-4EC1-BF87-B9A183C5DC98}"_guid;

  virtual HRESULT put_DocumentVersion(int32_t version) = 0;
  virtual HRESULT get_DocumentVersion(int32_t* version) = 0;
};
using IDocumentVersionPtr = ComPtr<IDocumentVersion>;

/// The version of a stream that was given none.
inline constexpr int32_t kCurrentDocumentVersion = 320;
/// The releases of the newer product line are numbered from here.
inline constexpr int32_t kNewerLineDocumentVersion = 1000;

int32_t PumStreamGetDocumentVersion(IStream* stream);

/// The stream version that a class writes for a document version, from its table with one entry
/// for each document version from 0. A version outside the table takes the last entry.
int16_t PumStreamGetSaveVersion(int32_t documentVersion, std::span<const int16_t> versions);

/// The same for a class that has a table for each product line.
int16_t PumStreamGetZinSaveVersion(int32_t documentVersion, std::span<const int16_t> olderLine,
                                   std::span<const int16_t> newerLine);

// These move all the bytes or fail.
HRESULT PumStreamRead(IStream* stream, void* buffer, size_t size);
HRESULT PumStreamWrite(IStream* stream, const void* buffer, size_t size);

/// The bytes from the stream's position to its end.
HRESULT ReadToEnd(IStream* stream, std::string* bytes);
/// How many bytes lie between the stream's position and its end.
HRESULT BytesLeft(IStream* stream, uint64_t* left);

/// The object may be null, and otherwise must answer `IPersistStream`. One whose `Save` answers
/// S_FALSE, because it does not exist at the stream's version, is written as null.
HRESULT SaveObject(IStream* stream, IUnknown* object, bool clearDirty = true);

/// Makes the object that `SaveObject` wrote; null with S_OK when that was null.
HRESULT LoadObject(IStream* stream, IUnknown** object);

/// As above; E_NOINTERFACE for an object that is no `Interface`.
template <class Interface>
HRESULT LoadObject(IStream* stream, Interface** object) {
  RETURN_IF_FAILED(ClearOut(object));
  IUnknownPtr loaded;
  RETURN_IF_FAILED(LoadObject(stream, &loaded));
  return Answer(object, loaded);
}

/// What is stored as its own bytes.
template <class T>
concept StoredAsBytes =
    PlainValue<T> && !std::ranges::range<T> && !std::is_same_v<T, bool> && !requires(T value) {
  value.has_value();
};

/// Writes values until the first failure, which it keeps. A null stream is E_POINTER.
class StreamWriter {
 public:
  /// `clearDirty` is passed on to the objects written.
  explicit StreamWriter(IStream* stream, bool clearDirty = true)
      : stream_(stream), clearDirty_(clearDirty), result_(stream ? S_OK : E_POINTER) {}

  template <class... T>
  StreamWriter& Write(const T&... values) {
    (Put(values), ...);
    return *this;
  }
  /// The bytes alone, without their count.
  StreamWriter& WriteBytes(const void* bytes, size_t size);
  /// What `StreamReader::ReadCount` reads.
  StreamWriter& WriteCount(size_t count);

  void Fail(HRESULT code) {
    if (SUCCEEDED(result_) && FAILED(code)) result_ = code;
  }
  HRESULT Result() const { return result_; }

 private:
  template <class T>
  void Put(const T& value) {
    if constexpr (std::is_base_of_v<VARIANT, T>) {
      PutVariant(value);
    } else if constexpr (std::is_convertible_v<const T&, TextView>) {
      PutText(value);
    } else if constexpr (requires { value->AddRef(); }) {
      PutObject(IUnknownPtr(value));
    } else if constexpr (std::is_same_v<T, bool>) {
      Put(uint8_t{value});
    } else if constexpr (std::ranges::range<T>) {
      PutList(value);
    } else {
      static_assert(StoredAsBytes<T>);
      WriteBytes(&value, sizeof value);
    }
  }
  template <class T>
  void Put(const std::optional<T>& value) {
    Put(value.has_value());
    if (value) Put(*value);
  }
  template <class A, class B>
  void Put(const std::pair<A, B>& value) {
    Write(value.first, value.second);
  }
  template <class List>
  void PutList(const List& list) {
    using Element = std::ranges::range_value_t<List>;
    WriteCount(std::size(list));
    if constexpr (std::ranges::contiguous_range<List> && StoredAsBytes<Element>) {
      WriteBytes(std::data(list), std::size(list) * sizeof(Element));
    } else {
      for (const auto& element : list) Put(element);
    }
  }
  void PutText(TextView text);
  void PutObject(IUnknown* object);
  void PutVariant(const VARIANT& value);
  void PutElements(VARTYPE type, const void* elements, size_t count);

  IStream* stream_;
  bool clearDirty_;
  HRESULT result_;
};

/// Reads what `StreamWriter` wrote until the first failure, which it keeps and reports with the
/// position in the stream. The values after a failure are left as they were.
class StreamReader {
 public:
  explicit StreamReader(IStream* stream) : stream_(stream), result_(stream ? S_OK : E_POINTER) {}

  template <class... T>
  StreamReader& Read(T&... values) {
    (Get(values), ...);
    return *this;
  }
  StreamReader& ReadBytes(void* bytes, size_t size);
  /// A 16-bit version. One that is negative or above `newest` is E_FAIL.
  int16_t ReadVersion(int16_t newest);
  /// A count, refused unless the stream still holds `bytesEach` for each; 0 after a failure.
  size_t ReadCount(size_t bytesEach);

  /// For what the caller finds wrong with the values read.
  void Fail(HRESULT code, TextView problem = u"a value is not valid");
  bool Ok() const { return SUCCEEDED(result_); }
  HRESULT Result() const { return result_; }

 private:
  template <StoredAsBytes T>
  void Get(T& value) {
    T read;
    if (ReadBytes(&read, sizeof read).Ok()) value = read;
  }
  template <class T>
  void Get(ComPtr<T>& value) {
    const IUnknownPtr object = GetObject();
    ComPtr<T> wanted(object);
    if (object && !wanted) Fail(E_NOINTERFACE, u"an object is of the wrong kind");
    if (Ok()) value = std::move(wanted);
  }
  template <class T>
  void Get(std::vector<T>& list) {
    std::vector<T> read;
    if constexpr (StoredAsBytes<T>) {
      read.resize(ReadCount(sizeof(T)));
      ReadBytes(read.data(), read.size() * sizeof(T));
    } else {
      for (size_t left = ReadCount(1); left > 0 && Ok(); --left) Get(read.emplace_back());
    }
    if (Ok()) list = std::move(read);
  }
  template <class T>
  void Get(std::optional<T>& value) {
    bool present = false;
    Get(present);
    std::optional<T> read;
    if (present) Get(read.emplace());
    if (Ok()) value = std::move(read);
  }
  template <class A, class B>
  void Get(std::pair<A, B>& value) {
    Read(value.first, value.second);
  }
  void Get(bool& value);
  void Get(BString& text);
  void Get(std::u16string& text);
  void Get(Variant& value);
  IUnknownPtr GetObject();
  Variant GetArray(VARTYPE elementType);
  void GetElements(VARTYPE type, void* elements, size_t count);
  bool Holds(uint64_t count, size_t bytesEach);

  IStream* stream_;
  HRESULT result_;
};

}  // namespace morvath
