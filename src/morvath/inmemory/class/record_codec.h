#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "morvath/inmemory/class/record_pool.h"
#include "morvath/model/enums/field_types.h"
#include "morvath/model/rows/row_internals.h"

namespace morvath {

class GeometryPacking;
class RecordStoreHost;
struct IBlobStream;
struct IGeometry;

/// What a record image holds, by field.
struct RecordLayout {
  std::vector<qeltFieldType> fieldTypes;  ///< one for each field of the class, in field order
  int32_t oidIndex = -1;
  int32_t shapeIndex = -1;  ///< -1 for a table
  bool oid64 = false;       ///< object ids take 8 bytes in the image, else 4
};

/// The bytes of a tagged value's payload in a record image; -1 when a 32-bit length leads them
/// (characters for text, bytes for a blob).
int32_t RecordPayloadSize(uint16_t tag);

/// The entry of `field` in an array of values: the map's entry, or the field itself without a map.
inline int32_t ValueIndex(std::span<const int32_t> fieldMap, int32_t field) {
  if (fieldMap.empty()) return field;
  return static_cast<size_t>(field) < fieldMap.size() ? fieldMap[field] : -1;
}

/// The byte image of a record's values under a layout: the object id (4 or 8 bytes), for a
/// feature class the stored shape's 32-bit length and bytes, then every other field in field
/// order as a 16-bit variant tag and its payload. Dates are normalised to what their field type
/// keeps as they are written.
class RecordCodec {
 public:
  /// Where a field's tagged value lies in an image.
  struct FieldSlice {
    size_t offset = 0;
    size_t size = 0;
  };

  /// Shapes are packed in the forms of `packing`, and each one written widens `host`'s extent;
  /// both stay the caller's.
  RecordCodec(RecordStoreHost& host, GeometryPacking& packing);
  RecordCodec(const RecordCodec&) = delete;
  RecordCodec& operator=(const RecordCodec&) = delete;

  /// E_INVALIDARG for an object-id or shape index outside the fields.
  HRESULT SetLayout(RecordLayout layout);
  const RecordLayout& Layout() const { return layout_; }
  /// A field of `type` after the others.
  void AppendFieldType(qeltFieldType type);
  /// Forgets the last field.
  void DropLastFieldType();
  /// Forgets `field`; the object-id and shape indexes move down past it.
  void RemoveFieldType(int32_t field);
  /// Shapes are read in the older form, as a stream of the first version left them.
  void SetOlderPacking(bool older) { olderPacking_ = older; }

  /// The fields of type Date, DateOnly and TimeOnly, by index.
  const std::unordered_map<int32_t, qeltFieldType>& DatetimeFields() const {
    return datetimeFields_;
  }
  void RebuildDatetimeFields();

  /// The object id that an image begins with; false when it is too short.
  bool ReadOID(std::span<const uint8_t> image, int64_t& oid) const;
  /// The stored shape of a feature's image; false when it does not hold one whole.
  bool StoredShape(std::span<const uint8_t> image, std::span<const uint8_t>& shape) const;
  /// Whether the image's values fill it exactly.
  bool IsWholeImage(std::span<const uint8_t> image);
  /// Where each field's tagged value lies; the object id and the shape have none. `end` receives
  /// where the last value ends. False when the image is cut short.
  bool SliceImage(std::span<const uint8_t> image, std::vector<FieldSlice>& slices,
                  size_t* end = nullptr) const;
  /// Appends the tag of a null value.
  static void AppendNull(std::vector<uint8_t>& image);
  /// Appends the tag and payload of `value` as `field` keeps it.
  void AppendValue(int32_t field, const VARIANT& value, std::vector<uint8_t>& image) const;

  /// Builds the image of the values given into `Image()`. A partial map keeps the other fields'
  /// bytes of `current`, the record's present image; without one every field must be given
  /// (E_INVALIDARG). `oid` is -1 to take the id from the values, and receives the id written.
  HRESULT Encode(std::span<tagFieldValue> values, std::span<const int32_t> fieldMap,
                 const StorageBuffer_st* current, int64_t* oid);
  /// Builds into `Image()` the image of `old` with `shape` as its stored shape. E_FAIL for a table
  /// or an image that is cut short.
  HRESULT EncodeWithShape(std::span<const uint8_t> old, std::span<const uint8_t> shape);
  /// The image that the last `Encode` or `EncodeWithShape` built.
  std::span<const uint8_t> Image() const { return imageBuffer_; }

  /// Reads the fields that `fieldMap` gives an entry into that entry of `numbers`, as the numbers
  /// that `Decode` would give them as: a null, or a value of a kind that the image keeps nothing
  /// of, as nullopt, a 16- or 32-bit integer or a single or double real, or a 32-bit object id,
  /// as its double. The walk over the image ends at the end of the map. S_FALSE when one of them
  /// holds a value of another kind, which leaves `numbers` in no known state; E_FAIL when the
  /// image is cut short. The record stays fresh.
  HRESULT ReadNumbers(const RowRecord_st& record, std::span<const int32_t> fieldMap,
                      std::span<std::optional<double>> numbers) const;
  /// Reads the record's image into the values that the map asks for. A shape is unpacked into
  /// `geometry` when one is given, and an object into `blobStream`; the record stops being fresh.
  HRESULT Decode(RowRecord_st* record, std::span<tagFieldValue> values,
                 std::span<const int32_t> fieldMap, IGeometry* geometry, IBlobStream* blobStream);

 private:
  HRESULT ReadShape(RowRecord_st* record, std::span<const uint8_t> stored, VARIANT& entry,
                    IGeometry* geometry);
  HRESULT ReadObject(int32_t field, std::span<const uint8_t> payload, VARIANT& entry,
                     IBlobStream* blobStream);

  RecordStoreHost& host_;
  GeometryPacking& packing_;
  RecordLayout layout_;
  bool olderPacking_ = false;
  std::unordered_map<int32_t, qeltFieldType> datetimeFields_;

  std::vector<uint8_t> shapeBuffer_;  // the stored shape being built
  std::vector<uint8_t> imageBuffer_;  // the image being built
  std::vector<uint8_t> oldImage_;     // the previous image during a partial update
  std::vector<FieldSlice> oldSlices_;
};

}  // namespace morvath
