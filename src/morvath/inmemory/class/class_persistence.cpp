// How an in-memory class saves itself, and its rows when it is asked to, to a stream.

#include <array>
#include <cstring>
#include <limits>

#include "morvath/core/fields/field_access.h"
#include "morvath/inmemory/class/in_memory_class.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/platform/framework/bytes/persistence.h"

namespace morvath {
namespace {

// Stream versions by document version: none before 2, 1 to 4, 2 to 29, 3 from 30.
constexpr auto kSaveVersions = [] {
  // Indexed by document version, so 4 gives 1, 5 gives 2 and 30 gives 3. The -1 entries mark
  // documents that can't hold the class, which Save answers with S_FALSE.
  std::array<int16_t, 31> versions{};
  for (size_t i = 0; i < versions.size(); ++i) {
    versions[i] = i < 2 ? -1 : i < 5 ? 1 : i < 30 ? 2 : 3;
  }
  return versions;
}();
// Load refuses anything above this, so it has to rise together with the last step of the table.
constexpr int16_t kNewestVersion = 3;

template <class Number>
void Put(std::vector<uint8_t>& bytes, Number value) {
  // The type of the argument decides how many bytes go out, which is why callers cast to the exact
  // width that the format has.
  const auto* raw = reinterpret_cast<const uint8_t*>(&value);
  bytes.insert(bytes.end(), raw, raw + sizeof value);
}

template <class Number>
bool Take(std::span<const uint8_t> bytes, size_t& at, Number& value) {
  // Needs `at` to be no larger than the size, as the unsigned difference would wrap otherwise. On
  // failure neither `at` nor the value is touched.
  if (bytes.size() - at < sizeof value) return false;
  // Copied and not cast, because a number can start at any byte of the record.
  std::memcpy(&value, bytes.data() + at, sizeof value);
  at += sizeof value;
  return true;
}

}  // namespace

HRESULT InMemoryClassBase::GetClassID(GUID* classId) {
  return Answer(classId, kInMemoryTableClass);
}

HRESULT InMemoryClassBase::IsDirty() { return S_FALSE; }

HRESULT InMemoryClassBase::IsSupportedAtVersion(qeltPallyxVersion version,
                                                VARIANT_BOOL* supported) {
  RETURN_IF_FAILED(ClearOut(supported));
  // Matches the table above, which has no stream version for these documents; the answer is false
  // with S_OK.
  if (version < 2) return S_OK;
  // 64-bit ids or one field of the four types below call for version 320: a class with a
  // big-integer field gets false at 319 and true at 320, while one without them is supported from
  // 2 on.
  bool newer = fields_.OID64();
  RETURN_IF_FAILED(ForEachField(fields_.List(), [&](int32_t, IField* field) {
    const qeltFieldType type = TypeOf(field);
    newer = newer || type == qeltFieldTypeBigInteger || type == qeltFieldTypeDateOnly ||
            type == qeltFieldTypeTimeOnly || type == qeltFieldTypeTimestampOffset;
  }));
  *supported = ToVariantBool(!newer || version >= 320);
  return S_OK;
}

HRESULT InMemoryClassBase::ConvertToSupportedObject(qeltPallyxVersion, IUnknown** substitute) {
  return NotImplemented(substitute);
}

// No bound is known before the rows are written.
HRESULT InMemoryClassBase::GetSizeMax(uint64_t* size) { return Answer(size, uint64_t{0}); }

HRESULT InMemoryClassBase::Save(IStream* stream, bool clearDirty) {
  if (!stream) return E_POINTER;
  const int16_t version =
      PumStreamGetSaveVersion(PumStreamGetDocumentVersion(stream), kSaveVersions);
  if (version == -1) return S_FALSE;

  StreamWriter out(stream, clearDirty);
  out.Write(version, identity_.name, identity_.browseName, identity_.rowClassId);
  // Versions 1 and 2 hold the highest id in 32 bits and version 3 in 64. Load branches in the same
  // way, so the order and widths of all these writes must change in both places.
  if (version < 3) {
    out.Write(static_cast<int32_t>(store_.HighestOID()));
  } else {
    out.Write(store_.HighestOID());
  }
  if (version >= 2) out.Write(static_cast<int32_t>(identity_.featureType));
  out.Write(static_cast<uint8_t>(persist_.saveRows), static_cast<uint8_t>(persist_.loadRows),
            static_cast<uint8_t>(persist_.shapeCompression),
            static_cast<uint8_t>(store_.UsesSwapFile()));
  out.Write(fields_.List(), persist_.auxiliary, shape_.Reference(), fields_.Indexes().shape);
  RETURN_IF_FAILED(out.Result());

  const bool withRows = persist_.saveRows && store_.GetRowCount() > 0;
  const uint32_t count = withRows ? static_cast<uint32_t>(store_.GetRowCount()) : 0;
  // The count is written even when it is 0, because Load reads one whether or not rows follow.
  RETURN_IF_FAILED(out.Write(count).Result());
  if (!withRows) return S_OK;
  std::vector<uint8_t> image;
  std::vector<uint8_t> record;
  // The range takes in every possible id. Load reads exactly `count` records, so this loop must
  // write that many.
  for (const int64_t oid : store_.IDsInRange(std::numeric_limits<int64_t>::min(),
                                             std::numeric_limits<int64_t>::max())) {
    RETURN_IF_FAILED(store_.GetImage(oid, image));
    RETURN_IF_FAILED(PersistedRecord(image, record));
    // No record length goes ahead of the bytes; the reader finds the end of a record only by
    // walking its fields.
    RETURN_IF_FAILED(PumStreamWrite(stream, record.data(), record.size()));
  }
  return S_OK;
}

HRESULT InMemoryClassBase::PersistedRecord(std::span<const uint8_t> image,
                                           std::vector<uint8_t>& record) const {
  // The image as it stands, but for text, which the stream counts in bytes.
  record.clear();
  size_t at = fields_.OID64() ? 8 : 4;
  // Besides refusing a cut-off image, this sets up what Take and `copy` rely on, that `at` never
  // passes the end.
  if (image.size() < at) return E_UNEXPECTED;
  record.insert(record.end(), image.begin(), image.begin() + static_cast<ptrdiff_t>(at));
  const auto copy = [&](size_t size) {
    if (image.size() - at < size) return false;
    record.insert(record.end(), image.begin() + static_cast<ptrdiff_t>(at),
                  image.begin() + static_cast<ptrdiff_t>(at + size));
    at += size;
    return true;
  };
  // The shape follows the id directly, wherever its field stands in the list, so the loop below
  // passes over it.
  if (HasShape()) {
    uint32_t length = 0;
    if (!Take(image, at, length)) return E_UNEXPECTED;
    Put(record, length);
    if (!copy(length)) return E_UNEXPECTED;
  }
  const int32_t fieldCount = FieldCountOf(fields_.List());
  for (int32_t field = 0; field < fieldCount; ++field) {
    if (field == fields_.Indexes().oid || field == fields_.Indexes().shape) continue;
    uint16_t tag = 0;
    if (!Take(image, at, tag)) return E_UNEXPECTED;
    Put(record, tag);
    const int32_t fixed = RecordPayloadSize(tag);
    // A size of 0 or more is a payload of fixed width; a negative one means that a 32-bit length
    // comes first.
    if (fixed >= 0) {
      if (!copy(static_cast<size_t>(fixed))) return E_UNEXPECTED;
      continue;
    }
    uint32_t length = 0;
    if (!Take(image, at, length)) return E_UNEXPECTED;
    if (tag == VT_BSTR) {
      // Keeps the doubled length within int32_t. The image counts UTF-16 units and the stream
      // bytes: a text of 3 units is written as length 6, followed by its 6 bytes.
      if (length > std::numeric_limits<int32_t>::max() / 2) return E_UNEXPECTED;
      Put(record, static_cast<int32_t>(length * 2));
      if (!copy(size_t{length} * 2)) return E_UNEXPECTED;
    } else {
      Put(record, length);
      if (!copy(length)) return E_UNEXPECTED;
    }
  }
  return S_OK;
}

HRESULT InMemoryClassBase::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  StreamReader in(stream);
  int16_t version = 0;
  RETURN_IF_FAILED(in.Read(version).Result());
  // Version 0 is read although Save never writes it; its records need the older packing and shape
  // conversion below.
  if (version < 0 || version > kNewestVersion) return E_FAIL;

  String name, secondName;
  GUID rowClassId{};
  int64_t highest = 0;
  in.Read(name, secondName, rowClassId);
  if (version < 3) {
    int32_t narrow = 0;
    in.Read(narrow);
    highest = narrow;
  } else {
    in.Read(highest);
  }
  int32_t featureType = qeltFTSimple;
  // Older streams carry no feature type, and their classes stay qeltFTSimple.
  if (version >= 2) in.Read(featureType);
  uint8_t saveRows = 1, loadRows = 1, compression = 0, swap = 0;
  in.Read(saveRows, loadRows, compression, swap);
  IFieldsPtr fields;
  IUnknownPtr auxiliary;
  ISpatialReferencePtr reference;
  int32_t shapeIndex = -1;
  in.Read(fields, auxiliary, reference, shapeIndex);
  // One check covers all the reads since the version, and it has to come before the fields and the
  // shape index are put to use.
  RETURN_IF_FAILED(in.Result());
  if (!fields) return E_FAIL;
  // The shape field must be a geometry field, and there must be one exactly when the index says.
  if (shapeIndex != -1 && (shapeIndex < 0 || shapeIndex >= FieldCountOf(fields) ||
                           TypeOf(FieldAt(fields, shapeIndex)) != qeltFieldTypeGeometry)) {
    return E_FAIL;
  }

  if (swap) RETURN_IF_FAILED(store_.SetUseSwapFile(true));
  RETURN_IF_FAILED(Create(nullptr, name, fields, shapeIndex, rowClassId,
                          static_cast<qeltFeatureType>(featureType)));
  identity_.browseName = secondName;
  persist_.auxiliary = auxiliary;
  persist_.saveRows = saveRows != 0;
  persist_.loadRows = loadRows != 0;
  RETURN_IF_FAILED(put_UseShapeCompression(ToVariantBool(compression != 0)));
  // Meant for the records inserted by the loop below, and switched off again after it.
  store_.SetOlderPacking(version == 0);

  uint32_t count = 0;
  RETURN_IF_FAILED(in.Read(count).Result());
  std::vector<uint8_t> image;
  for (uint32_t i = 0; i < count; ++i) {
    RETURN_IF_FAILED(LoadRecord(stream, version, reference, image));
    RETURN_IF_FAILED(store_.InsertImage(image));
  }
  store_.SetOlderPacking(false);
  // CreateRowBasic numbers a new row one above the highest id, so the saved mark has to be back
  // before rows are made: with a mark of 9 the next row gets 10, even if the last one loaded is 3.
  store_.RaiseHighestOID(highest);
  return count > 0 ? UpdateExtent() : S_OK;
}

HRESULT InMemoryClassBase::LoadRecord(IStream* stream, int16_t version,
                                      ISpatialReference* reference, std::vector<uint8_t>& image) {
  // Every length is checked against the bytes that the stream still holds before anything is
  // read into memory.
  StreamReader in(stream);
  // Load passes the same buffer for each record, so what the last one left has to go.
  image.clear();
  const auto bytes = [&](size_t size) {
    const size_t start = image.size();
    // Grown before the address is taken, since resizing can move the bytes.
    image.resize(start + size);
    return in.ReadBytes(image.data() + start, size).Ok();
  };
  // A length that runs past the end of the stream is damage, not a short read.
  const auto takeLength = [&](size_t& length) -> HRESULT {
    uint32_t count = 0;
    RETURN_IF_FAILED(in.Read(count).Result());
    uint64_t left = 0;
    RETURN_IF_FAILED(BytesLeft(stream, &left));
    // A count of 5000 with 200 bytes left fails here, before a buffer of that size is made.
    if (count > left) return E_FAIL;
    length = count;
    return S_OK;
  };
  if (!bytes(fields_.OID64() ? 8 : 4)) return in.Result();
  if (HasShape()) {
    size_t length = 0;
    RETURN_IF_FAILED(takeLength(length));
    std::vector<uint8_t> shape(length);
    RETURN_IF_FAILED(in.ReadBytes(shape.data(), length).Result());
    if (version == 0 && packing_.Compressing()) {
      std::vector<uint8_t> current;
      RETURN_IF_FAILED(packing_.Convert91ShapeBufferTo92ShapeBuffer(shape, reference,
                                                                    shape_.Reference(), current));
      shape = std::move(current);
    }
    // The length is taken after the conversion, which can change the size of the shape.
    Put(image, static_cast<uint32_t>(shape.size()));
    image.insert(image.end(), shape.begin(), shape.end());
  }
  const int32_t fieldCount = FieldCountOf(fields_.List());
  for (int32_t field = 0; field < fieldCount; ++field) {
    // The same fields are passed over, in the same order, as in PersistedRecord; with no names in
    // the stream, a difference would shift every later value.
    if (field == fields_.Indexes().oid || field == fields_.Indexes().shape) continue;
    uint16_t tag = 0;
    RETURN_IF_FAILED(in.Read(tag).Result());
    Put(image, tag);
    const int32_t fixed = RecordPayloadSize(tag);
    if (fixed >= 0) {
      if (!bytes(static_cast<size_t>(fixed))) return in.Result();
      continue;
    }
    size_t length = 0;
    RETURN_IF_FAILED(takeLength(length));
    if (tag == VT_BSTR) {
      if (length % 2 != 0) return E_FAIL;  // text is whole UTF-16 units
      // Turns the byte count back into units, so 6 becomes 3, while the read below still takes all
      // 6 bytes.
      Put(image, static_cast<uint32_t>(length / 2));
    } else {
      Put(image, static_cast<uint32_t>(length));
    }
    if (!bytes(length)) return in.Result();
  }
  return S_OK;
}

}  // namespace morvath
