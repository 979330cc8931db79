#include "morvath/inmemory/class/record_store.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "morvath/inmemory/class/geometry_packing.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/streams/blob_stream.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/model/values/timestamp_offset.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/safe_array.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/errors/conversion_log.h"
#include "morvath/platform/framework/time/datetime_helper.h"
#include "morvath/platform/framework/time/ole_date.h"

namespace morvath {
namespace {

constexpr uint32_t kTimestampOffsetBytes = 10;

/// Bytes of the payload that a variant type tag selects; -1 for a text or an object, whose
/// payload states its length.
int32_t FixedPayloadSize(uint16_t tag) {
  switch (tag) {
    case VT_I2:
    case VT_BOOL:
      return 2;
    case VT_I4:
    case VT_R4:
      return 4;
    case VT_R8:
    case VT_I8:
    case VT_DATE:
      return 8;
    case VT_UI1:
      return 1;
    case VT_BSTR:
    case VT_UNKNOWN:
      return -1;
    default:
      return 0;
  }
}

void AppendBytes(std::vector<uint8_t>& image, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  image.insert(image.end(), bytes, bytes + size);
}

template <class Number>
void Append(std::vector<uint8_t>& image, Number value) {
  AppendBytes(image, &value, sizeof(Number));
}

template <class Number>
Number Read(const uint8_t* bytes) {
  Number value;
  std::memcpy(&value, bytes, sizeof(Number));
  return value;
}

/// Reads an image front to back; every read is checked against its end.
class ImageReader {
 public:
  explicit ImageReader(std::span<const uint8_t> image) : image_(image) {}

  template <class Number>
  bool Take(Number& value) {
    if (image_.size() - position_ < sizeof(Number)) return false;
    value = Read<Number>(image_.data() + position_);
    position_ += sizeof(Number);
    return true;
  }
  bool Skip(size_t size, std::span<const uint8_t>* bytes = nullptr) {
    if (image_.size() - position_ < size) return false;
    if (bytes) *bytes = image_.subspan(position_, size);
    position_ += size;
    return true;
  }
  size_t Position() const { return position_; }

 private:
  std::span<const uint8_t> image_;
  size_t position_ = 0;
};

/// The payload of a tagged value that starts at the reader: its bytes, after any length word.
bool TakePayload(ImageReader& reader, uint16_t tag, std::span<const uint8_t>& payload) {
  int32_t fixed = FixedPayloadSize(tag);
  if (fixed >= 0) return reader.Skip(fixed, &payload);
  uint32_t count = 0;
  if (!reader.Take(count)) return false;
  return reader.Skip(tag == VT_BSTR ? size_t{count} * 2 : size_t{count}, &payload);
}

/// Empties an entry before a value is read into it; one that holds a plain number owns nothing.
void ClearEntry(VARIANT& entry) {
  switch (entry.vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_BOOL:
    case VT_UI1:
    case VT_I8:
      entry.vt = VT_EMPTY;
      return;
    default:
      VariantClear(&entry);
  }
}

DATE NormaliseToMilliseconds(DATE date) {
  if (IsValidDate(date)) return RoundToMillisecond(date);
  SYSTEMTIME parts = DatetimeHelper::FromOADate(date);  // all zero
  return DatetimeHelper::ToOADate(parts.wYear, parts.wMonth, parts.wDay, parts.wHour, parts.wMinute,
                                  parts.wSecond, parts.wMilliseconds);
}

/// A time of day on day 0, rounded to the second; 23:59:59.5 and later is midnight.
DATE NormaliseTimeOnly(DATE date) {
  SYSTEMTIME parts = DatetimeHelper::FromOADate(date);
  int32_t second = parts.wSecond + (parts.wMilliseconds >= 500 ? 1 : 0);
  return DatetimeHelper::ToOADate(parts.wHour, parts.wMinute, second, 0);
}

}  // namespace

int32_t RecordPayloadSize(uint16_t tag) { return FixedPayloadSize(tag); }

RecordStore::RecordStore(RecordStoreHost& host, GeometryPacking& packing)
    : host_(host), packing_(packing) {
  shapeBuffer_.reserve(1024);
  imageBuffer_.reserve(10240);
  oldImage_.reserve(10240);
}

RecordStore::~RecordStore() {
  DeleteAllRecords();
  std::free(swapBuffer_.data);
}

HRESULT RecordStore::SetLayout(RecordLayout layout) {
  if (GetRowCount() != 0) return E_FAIL;
  auto count = static_cast<int32_t>(layout.fieldTypes.size());
  if (layout.oidIndex < 0 || layout.oidIndex >= count || layout.shapeIndex >= count) {
    return E_INVALIDARG;
  }
  layout_ = std::move(layout);
  RebuildDatetimeFieldIndexAndTypeMap();
  return S_OK;
}

HRESULT RecordStore::AppendField(qeltFieldType type, const VARIANT& value) {
  const auto field = static_cast<int32_t>(layout_.fieldTypes.size());
  layout_.fieldTypes.push_back(type);
  RebuildDatetimeFieldIndexAndTypeMap();
  std::vector<uint8_t> tagged;
  if (value.vt == VT_EMPTY || value.vt == VT_NULL) {
    Append<uint16_t>(tagged, VT_NULL);
  } else {
    AppendValue(field, value, tagged);
  }
  const auto grown = [&](int32_t length) -> int64_t {
    return int64_t{length} + static_cast<int64_t>(tagged.size());
  };
  HRESULT result = S_OK;
  if (!swap_) {
    // Room first, then the bytes: a failure leaves every record as it was.
    live_.ForEach([&](RowRecord_st* record) {
      if (!record->buffer || grown(record->buffer->length) > std::numeric_limits<int32_t>::max()) {
        result = E_FAIL;
      } else {
        result = ResizeStorageBuffer(record->buffer,
                                     static_cast<int32_t>(grown(record->buffer->length)));
      }
      return SUCCEEDED(result);
    });
  }
  // Records are rewritten in slot order, so the first `extended` of them carry the new value.
  int32_t extended = 0;
  if (SUCCEEDED(result)) {
    live_.ForEach([&](RowRecord_st* record) {
      result = Load(record);
      if (SUCCEEDED(result) && swap_) {
        if (grown(record->buffer->length) > std::numeric_limits<int32_t>::max()) {
          result = E_FAIL;
        } else {
          result = ResizeStorageBuffer(record->buffer,
                                       static_cast<int32_t>(grown(record->buffer->length)));
        }
      }
      if (FAILED(result)) return false;
      std::memcpy(record->buffer->data + record->buffer->length, tagged.data(), tagged.size());
      record->buffer->length += static_cast<int32_t>(tagged.size());
      // The image only grows at its end, so a write that reaches the file in part leaves the
      // bytes that the entry still counts as they were.
      result = Store(record);
      if (FAILED(result)) return false;
      ++extended;
      return true;
    });
  }
  if (SUCCEEDED(result) && swap_ && !swap_->Flush()) result = kErrorFileIO;
  if (FAILED(result)) {
    MendImages(extended, [&](StorageBuffer_st& image, int32_t) {
      image.length -= static_cast<int32_t>(tagged.size());
      return true;
    });
    layout_.fieldTypes.pop_back();
    RebuildDatetimeFieldIndexAndTypeMap();
  }
  return result;
}

template <class Mend>
void RecordStore::MendImages(int32_t records, Mend&& mend) {
  int32_t index = 0;
  live_.ForEach([&](RowRecord_st* record) {
    if (index == records) return false;
    if (SUCCEEDED(Load(record)) && mend(*record->buffer, index)) (void)Store(record);
    ++index;
    return true;
  });
}

HRESULT RecordStore::RemoveField(int32_t field) {
  const auto count = static_cast<int32_t>(layout_.fieldTypes.size());
  if (field < 0 || field >= count) return E_INVALIDARG;
  if (field == layout_.oidIndex || field == layout_.shapeIndex) return E_FAIL;
  HRESULT result = S_OK;
  std::vector<FieldSlice> slices;
  // What each rewritten record lost, in slot order, to put back should a later one fail.
  std::vector<FieldSlice> cuts;
  std::vector<uint8_t> removed;
  const auto putBack = [](StorageBuffer_st& image, FieldSlice cut, const uint8_t* bytes) {
    const auto length = static_cast<size_t>(image.length);
    if (FAILED(ResizeStorageBuffer(&image, static_cast<int32_t>(length + cut.size)))) return false;
    std::memmove(image.data + cut.offset + cut.size, image.data + cut.offset, length - cut.offset);
    std::memcpy(image.data + cut.offset, bytes, cut.size);
    image.length += static_cast<int32_t>(cut.size);
    return true;
  };
  int32_t shortened = 0;
  live_.ForEach([&](RowRecord_st* record) {
    result = Load(record);
    if (FAILED(result)) return false;
    StorageBuffer_st& image = *record->buffer;
    if (!SliceImage({image.data, static_cast<size_t>(image.length)}, slices)) {
      result = E_FAIL;
      return false;
    }
    const FieldSlice cut = slices[static_cast<size_t>(field)];
    cuts.push_back(cut);
    removed.insert(removed.end(), image.data + cut.offset, image.data + cut.offset + cut.size);
    std::memmove(image.data + cut.offset, image.data + cut.offset + cut.size,
                 static_cast<size_t>(image.length) - cut.offset - cut.size);
    image.length -= static_cast<int32_t>(cut.size);
    result = Store(record);
    if (FAILED(result)) {
      // The failed write may have reached the file in part, so the whole image goes back from
      // the swap buffer, which still holds it without the field.
      if (putBack(swapBuffer_, cut, removed.data() + removed.size() - cut.size)) {
        (void)Store(record);
      }
      return false;
    }
    ++shortened;
    return true;
  });
  if (SUCCEEDED(result) && swap_ && !swap_->Flush()) result = kErrorFileIO;
  if (FAILED(result)) {
    size_t from = 0;
    MendImages(shortened, [&](StorageBuffer_st& image, int32_t index) {
      const FieldSlice cut = cuts[static_cast<size_t>(index)];
      from += cut.size;
      return putBack(image, cut, removed.data() + from - cut.size);
    });
    return result;
  }
  layout_.fieldTypes.erase(layout_.fieldTypes.begin() + field);
  if (layout_.oidIndex > field) --layout_.oidIndex;
  if (layout_.shapeIndex > field) --layout_.shapeIndex;
  RebuildDatetimeFieldIndexAndTypeMap();
  return S_OK;
}

void RecordStore::RebuildDatetimeFieldIndexAndTypeMap() {
  datetimeFields_.clear();
  for (size_t index = 0; index < layout_.fieldTypes.size(); ++index) {
    qeltFieldType type = layout_.fieldTypes[index];
    if (type == qeltFieldTypeDate || type == qeltFieldTypeDateOnly ||
        type == qeltFieldTypeTimeOnly) {
      datetimeFields_.emplace(static_cast<int32_t>(index), type);
    }
  }
}

void RecordStore::FreeRecord(RowRecord_st* record) {
  if (!record) return;
  if (record->swapNumber == -1) FreeStorageBuffer(record->buffer);
  record->buffer = nullptr;
}

int32_t RecordStore::ValueIndex(std::span<const int32_t> fieldMap, int32_t field) const {
  if (fieldMap.empty()) return field;
  return static_cast<size_t>(field) < fieldMap.size() ? fieldMap[field] : -1;
}

HRESULT RecordStore::CheckOID(int64_t oid) const {
  if (layout_.oid64) return S_OK;
  if (oid >= std::numeric_limits<int32_t>::min() && oid <= std::numeric_limits<int32_t>::max()) {
    return S_OK;
  }
  LogOIDConversionError(oid);
  return kErrorTableObjectIdTooLarge;
}

HRESULT RecordStore::GetRecordByOID(int64_t oid, RowRecord_st** record) {
  if (!record) return E_POINTER;
  *record = nullptr;
  RowRecord_st* found = byOid_.Find(oid);
  if (!found) return kErrorRowNotFound;
  RETURN_IF_FAILED(Load(found));
  *record = found;
  return S_OK;
}

HRESULT RecordStore::Load(RowRecord_st* record) {
  if (record->swapNumber == -1) return S_OK;
  const int32_t size = swap_ ? swap_->GetRecordSize(record->swapNumber) : 0;
  if (size == 0) return kErrorRowNotFound;
  RETURN_IF_FAILED(ResizeStorageBuffer(&swapBuffer_, size));
  swapBuffer_.length = 0;
  if (!swap_->ReadRecord(record->swapNumber, swapBuffer_.data, swapBuffer_.capacity)) {
    return kErrorFileIO;
  }
  swapBuffer_.length = size;
  record->buffer = &swapBuffer_;
  return S_OK;
}

HRESULT RecordStore::Store(RowRecord_st* record, std::span<const uint8_t> previous) {
  if (record->swapNumber == -1) return S_OK;
  const bool stored =
      swap_->RewriteRecord(record->swapNumber, swapBuffer_.data, swapBuffer_.length);
  record->buffer = nullptr;
  if (stored) return S_OK;
  if (!previous.empty()) {
    (void)swap_->RewriteRecord(record->swapNumber, previous.data(),
                               static_cast<int32_t>(previous.size()));
  }
  return kErrorFileIO;
}

HRESULT RecordStore::SetUseSwapFile(bool on) {
  if (host_.IsEditing()) return E_FAIL;
  if (on == UsesSwapFile()) return S_OK;
  HRESULT result = S_OK;
  if (on) {
    swap_ = SwapFile::CreateTemporary(u"NAX", 1.25);
    if (!swap_) return kErrorFileIO;
    live_.ForEach([&](RowRecord_st* record) {
      int64_t number = swap_->AppendRecord(record->buffer->data, record->buffer->length);
      if (number == 0) result = kErrorFileIO;
      if (FAILED(result)) return false;
      FreeStorageBuffer(record->buffer);
      record->buffer = nullptr;
      record->swapNumber = number;
      return true;
    });
    return result;
  }
  live_.ForEach([&](RowRecord_st* record) {
    if (record->swapNumber == -1) return true;
    result = Load(record);
    StorageBuffer_st* own = CreateStorageBuffer();
    if (SUCCEEDED(result) && (!own || FAILED(ResizeStorageBuffer(own, swapBuffer_.length)))) {
      result = E_OUTOFMEMORY;
    }
    if (FAILED(result)) {
      FreeStorageBuffer(own);
      record->buffer = nullptr;
      return false;
    }
    std::memcpy(own->data, swapBuffer_.data, swapBuffer_.length);
    own->length = swapBuffer_.length;
    record->buffer = own;
    record->swapNumber = -1;
    return true;
  });
  // Records already back in memory stay there; the others keep the file.
  if (SUCCEEDED(result)) swap_.reset();
  return result;
}

HRESULT RecordStore::CompactSwapFile() {
  if (!swap_) return S_OK;
  if (!swap_->Flush()) return kErrorFileIO;
  if (!swap_->HasHoles()) return S_OK;
  if (!swap_->Compact()) return kErrorFileIO;
  // The live entries keep their order, so each record's new number is its rank by the old one.
  // A record whose image stayed in memory, when a switch of the file failed part way, has none.
  std::vector<RowRecord_st*> records;
  records.reserve(byOid_.Size());
  byOid_.ForEach([&](int64_t, RowRecord_st* record) {
    if (record->swapNumber != -1) records.push_back(record);
  });
  std::ranges::sort(records, {}, &RowRecord_st::swapNumber);
  int64_t number = 0;
  for (RowRecord_st* record : records) record->swapNumber = ++number;
  return S_OK;
}

HRESULT RecordStore::GetRowIDs(IFIDSet** ids) const {
  if (!ids) return E_POINTER;
  *ids = nullptr;
  auto set = CreateObject<IFIDSet>(kFIDSetClass);
  if (!set) return E_OUTOFMEMORY;
  HRESULT result = S_OK;
  live_.ForEach([&](RowRecord_st* record) {
    result = set->Add(record->oid);
    return SUCCEEDED(result);
  });
  RETURN_IF_FAILED(result);
  *ids = set.Detach();
  return S_OK;
}

HRESULT RecordStore::GetRowIDsFromEnvelope(IEnvelope* envelope, IFIDSet** ids) {
  if (!ids) return E_POINTER;
  *ids = nullptr;
  if (layout_.shapeIndex < 0) return E_FAIL;
  auto set = CreateObject<IFIDSet>(kFIDSetClass);
  if (!set) return E_OUTOFMEMORY;
  if (envelope) {
    WKSEnvelope area;
    RETURN_IF_FAILED(envelope->QueryWKSCoords(&area));
    HRESULT result = S_OK;
    StorageBuffer_st shape;
    live_.ForEach([&](RowRecord_st* record) {
      result = Load(record);
      if (SUCCEEDED(result)) result = GetShapeBufferFromRowBuffer(record, &shape);
      if (FAILED(result)) return false;
      std::span<const uint8_t> stored(shape.data, shape.length);
      if (stored.empty() || (stored.size() == 2 && stored[0] == 0 && stored[1] == 0)) return true;
      WKSEnvelope extent;
      result = packing_.QueryWKSEnvelope(stored, &extent);
      if (FAILED(result)) return false;
      bool disjoint = extent.IsEmpty() || area.IsEmpty() || extent.XMax < area.XMin ||
                      extent.XMin > area.XMax || extent.YMax < area.YMin || extent.YMin > area.YMax;
      if (!disjoint) result = set->Add(record->oid);
      return SUCCEEDED(result);
    });
    std::free(shape.data);
    RETURN_IF_FAILED(result);
  }
  *ids = set.Detach();
  return S_OK;
}

std::vector<int64_t> RecordStore::IDsInRange(int64_t first, int64_t last) const {
  std::vector<int64_t> ids;
  if (first > last) return ids;
  byOid_.ForEachIn(first, last, [&](int64_t oid, RowRecord_st*) { ids.push_back(oid); });
  return ids;
}

HRESULT RecordStore::NextWalk(RecordWalk& walk, int64_t* oid, RowRecord_st** record) {
  if (!oid || !record) return E_POINTER;
  *record = nullptr;
  const OidIndex::Entry next = byOid_.Next(walk);
  if (!next.record) return S_FALSE;
  *oid = next.oid;
  RETURN_IF_FAILED(Load(next.record));
  *record = next.record;
  return S_OK;
}

HRESULT RecordStore::RecordEnum(RecordEnumState& state, IFIDSet* ids) const {
  state.ids.clear();
  state.position = 0;
  if (!ids) {
    state.ids.reserve(byOid_.Size());
    byOid_.ForEach([&](int64_t oid, RowRecord_st*) { state.ids.push_back(oid); });
    return S_OK;
  }
  RETURN_IF_FAILED(ids->Reset());
  int64_t count = 0;
  RETURN_IF_FAILED(ids->Count(&count));
  if (count > std::numeric_limits<int32_t>::max()) {
    LogCountConversionError(count);
    state.position = -1;
    return kErrorObjectIdOverflow;
  }
  state.ids.reserve(static_cast<size_t>(count));
  for (;;) {
    int64_t oid = -1;
    HRESULT next = ids->Next(&oid);
    RETURN_IF_FAILED(next);
    if (next == S_FALSE) break;
    if (HRESULT range = CheckOID(oid); FAILED(range)) {
      state.position = -1;
      return range;
    }
    state.ids.push_back(oid);
  }
  return S_OK;
}

HRESULT RecordStore::NextRecordEnum(RecordEnumState& state, int64_t* oid,
                                    std::span<tagFieldValue> values,
                                    std::span<const int32_t> fieldMap, IGeometry* geometry,
                                    IBlobStream* blobStream) {
  if (!oid) return E_POINTER;
  while (state.position >= 0 && static_cast<size_t>(state.position) < state.ids.size()) {
    int64_t candidate = state.ids[static_cast<size_t>(state.position)];
    HRESULT result = GetValues(candidate, values, fieldMap, geometry, blobStream);
    if (result == kErrorRowNotFound) {
      ++state.position;
      continue;
    }
    RETURN_IF_FAILED(result);
    *oid = candidate;
    ++state.position;
    return S_OK;
  }
  state.position = -1;
  return S_FALSE;
}

HRESULT RecordStore::GetValues(int64_t oid, std::span<tagFieldValue> values,
                               std::span<const int32_t> fieldMap, IGeometry* geometry,
                               IBlobStream* blobStream) {
  RowRecord_st* record = nullptr;
  RETURN_IF_FAILED(GetRecordByOID(oid, &record));
  return ReadRecord(record, values, fieldMap, geometry, blobStream);
}

HRESULT RecordStore::PutValues(int64_t oid, std::span<tagFieldValue> values,
                               std::span<const int32_t> fieldMap) {
  RowRecord_st* record = nullptr;
  RETURN_IF_FAILED(GetRecordByOID(oid, &record));
  if (host_.IsEditing()) {
    RowRecord_st* copy = nullptr;
    RETURN_IF_FAILED(CopyToUndoPool(*record, &copy));
    if (HRESULT logged = host_.LogChange(copy, -1, kRecordChangeUpdate); FAILED(logged)) {
      FreeUndoRecord(copy);
      return logged;
    }
  }
  if (record->swapNumber != -1) {
    storedImage_.assign(record->buffer->data, record->buffer->data + record->buffer->length);
  }
  RETURN_IF_FAILED(WriteRecord(values, record, fieldMap));
  return Store(record, storedImage_);
}

HRESULT RecordStore::InsertRecordWithOID(std::span<tagFieldValue> values,
                                         std::span<const int32_t> fieldMap, int64_t oid) {
  RETURN_IF_FAILED(CheckOID(oid));
  // Ids mostly come after every other: then the index needs no search. Nothing below changes the
  // index before the record takes its place.
  const OidIndex::Place place = byOid_.Locate(oid);
  if (place.Taken()) return kErrorRowAlreadyExists;
  int32_t oidEntry = ValueIndex(fieldMap, layout_.oidIndex);
  if (oidEntry < 0 || static_cast<size_t>(oidEntry) >= values.size()) return E_INVALIDARG;

  RowRecord_st* record = live_.Allocate();
  if (!record) return E_OUTOFMEMORY;
  auto discard = [&](HRESULT failure) {
    DiscardNewRecord(record);
    return failure;
  };
  if (swap_) {
    swapBuffer_.length = 0;
    record->buffer = &swapBuffer_;
  }

  VARIANT& idValue = values[oidEntry].value;
  VariantClear(&idValue);
  if (layout_.oid64) {
    idValue.vt = VT_I8;
    idValue.llVal = oid;
  } else {
    idValue.vt = VT_I4;
    idValue.lVal = static_cast<int32_t>(oid);
  }
  if (HRESULT written = WriteRecord(values, record, fieldMap); FAILED(written)) {
    return discard(written);
  }
  if (swap_) {
    const int64_t number = swap_->AppendRecord(swapBuffer_.data, swapBuffer_.length);
    if (number == 0) return discard(kErrorFileIO);
    record->swapNumber = number;
    record->buffer = nullptr;
  }
  if (host_.IsEditing()) {
    if (HRESULT logged = host_.LogChange(nullptr, oid, kRecordChangeInsert); FAILED(logged)) {
      return discard(logged);
    }
  }
  try {
    byOid_.Insert(place, record);
  } catch (const std::bad_alloc&) {
    return discard(E_OUTOFMEMORY);
  }
  RaiseHighestOID(oid);
  return S_OK;
}

HRESULT RecordStore::GetImage(int64_t oid, std::vector<uint8_t>& image) {
  RowRecord_st* record = nullptr;
  RETURN_IF_FAILED(GetRecordByOID(oid, &record));
  if (!record->buffer) return E_UNEXPECTED;
  image.assign(record->buffer->data, record->buffer->data + record->buffer->length);
  return S_OK;
}

HRESULT RecordStore::InsertImage(std::span<const uint8_t> image) {
  ImageReader reader(image);
  int64_t oid = -1;
  if (layout_.oid64) {
    if (!reader.Take(oid)) return E_FAIL;
  } else {
    int32_t narrow = 0;
    if (!reader.Take(narrow)) return E_FAIL;
    oid = narrow;
  }
  size_t end = 0;
  if (!SliceImage(image, oldSlices_, &end) || end != image.size()) return E_FAIL;
  RETURN_IF_FAILED(CheckOID(oid));
  const OidIndex::Place place = byOid_.Locate(oid);
  if (place.Taken()) return kErrorRowAlreadyExists;
  if (image.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return E_FAIL;

  RowRecord_st* record = live_.Allocate();
  if (!record) return E_OUTOFMEMORY;
  record->oid = oid;
  auto discard = [&](HRESULT failure) {
    DiscardNewRecord(record);
    return failure;
  };
  const auto size = static_cast<int32_t>(image.size());
  if (swap_) {
    const int64_t number = swap_->AppendRecord(image.data(), size);
    if (number == 0) return discard(kErrorFileIO);
    record->swapNumber = number;
  } else {
    record->buffer = CreateStorageBuffer();
    if (!record->buffer || FAILED(ResizeStorageBuffer(record->buffer, size))) {
      return discard(E_OUTOFMEMORY);
    }
    std::memcpy(record->buffer->data, image.data(), image.size());
    record->buffer->length = size;
  }
  try {
    byOid_.Insert(place, record);
  } catch (const std::bad_alloc&) {
    return discard(E_OUTOFMEMORY);
  }
  RaiseHighestOID(oid);
  return S_OK;
}

HRESULT RecordStore::InsertRecord(std::span<tagFieldValue> values,
                                  std::span<const int32_t> fieldMap, int64_t* oid) {
  if (!oid) return E_POINTER;
  *oid = -1;
  int64_t next = highestOid_ + 1;
  RETURN_IF_FAILED(InsertRecordWithOID(values, fieldMap, next));
  *oid = next;
  return S_OK;
}

HRESULT RecordStore::OpenUndoSwapFile() {
  undoSwap_.reset();
  if (!swap_) return S_OK;
  undoSwap_ = SwapFile::CreateTemporary(u"NAX", 1.0);
  return undoSwap_ ? S_OK : E_FAIL;
}

void RecordStore::CloseUndoSwapFile() { undoSwap_.reset(); }

HRESULT RecordStore::CopyToUndoPool(const RowRecord_st& record, RowRecord_st** saved) {
  *saved = nullptr;
  RowRecord_st* copy = undo_.Allocate(&record);
  if (!copy) return E_OUTOFMEMORY;
  copy->buffer = nullptr;
  copy->swapNumber = -1;
  if (!record.buffer) {
    *saved = copy;
    return S_OK;
  }
  // The image of a swapped record is saved in the undo swap file, any other in memory.
  if (undoSwap_ && record.swapNumber != -1) {
    copy->swapNumber = undoSwap_->AppendRecord(record.buffer->data, record.buffer->length);
    if (copy->swapNumber == 0) {
      undo_.Free(copy);
      return kErrorFileIO;
    }
    *saved = copy;
    return S_OK;
  }
  StorageBuffer_st* buffer = CreateStorageBuffer();
  if (!buffer || FAILED(ResizeStorageBuffer(buffer, record.buffer->length))) {
    FreeStorageBuffer(buffer);
    undo_.Free(copy);
    return E_OUTOFMEMORY;
  }
  if (record.buffer->length > 0) {
    std::memcpy(buffer->data, record.buffer->data, record.buffer->length);
  }
  buffer->length = record.buffer->length;
  copy->buffer = buffer;
  *saved = copy;
  return S_OK;
}

void RecordStore::FreeUndoRecord(RowRecord_st* saved) {
  if (!saved) return;
  FreeRecord(saved);
  undo_.Free(saved);
}

HRESULT RecordStore::DeleteRecord(int64_t oid) {
  if (!host_.IsEditing()) {
    RowRecord_st* record = byOid_.Find(oid);
    if (!record) return kErrorRowNotFound;
    if (record->swapNumber != -1 && !swap_->DeleteRecord(record->swapNumber)) return kErrorFileIO;
    FreeRecord(record);
    byOid_.Erase(oid);
    live_.Free(record);
    return S_OK;
  }
  RowRecord_st* saved = nullptr;
  RETURN_IF_FAILED(MoveToUndoPool(oid, &saved));
  if (HRESULT logged = host_.LogChange(saved, -1, kRecordChangeDelete); FAILED(logged)) {
    RETURN_IF_FAILED(RestoreRecord(saved));
    return logged;
  }
  return S_OK;
}

HRESULT RecordStore::MoveToUndoPool(int64_t oid, RowRecord_st** saved) {
  if (!saved) return E_POINTER;
  *saved = nullptr;
  RowRecord_st* record = byOid_.Find(oid);
  if (!record) return kErrorRowNotFound;
  // A swapped image stays in the file, marked deleted, for the undo record.
  if (record->swapNumber != -1 && !swap_->DeleteRecord(record->swapNumber)) return kErrorFileIO;
  if (record->swapNumber != -1) record->buffer = nullptr;
  RowRecord_st* copy = undo_.Allocate(record);
  if (!copy) {
    if (record->swapNumber != -1) swap_->UndeleteRecord(record->swapNumber);
    return E_OUTOFMEMORY;
  }
  record->buffer = nullptr;
  // An undo may put the id back; it finds its place kept until the session ends.
  byOid_.EraseKeepingPlace(oid);
  live_.Free(record);
  *saved = copy;
  return S_OK;
}

HRESULT RecordStore::SwapImages(RowRecord_st* saved) {
  if (!saved) return E_POINTER;
  RowRecord_st* live = byOid_.Find(saved->oid);
  if (!live) return kErrorRowNotFound;
  if (live->swapNumber == -1) {
    if (!saved->buffer) return kErrorRowNotFound;
    std::swap(live->buffer, saved->buffer);
    return S_OK;
  }
  if (!saved->buffer) return SwapFileImages(*live, *saved);
  // The saved image is in memory, the live one in the file: exchange them through the buffers.
  RETURN_IF_FAILED(Load(live));
  std::vector<uint8_t> liveImage(swapBuffer_.data, swapBuffer_.data + swapBuffer_.length);
  RETURN_IF_FAILED(ResizeStorageBuffer(&swapBuffer_, saved->buffer->length));
  std::memcpy(swapBuffer_.data, saved->buffer->data, saved->buffer->length);
  swapBuffer_.length = saved->buffer->length;
  RETURN_IF_FAILED(ResizeStorageBuffer(saved->buffer, static_cast<int32_t>(liveImage.size())));
  RETURN_IF_FAILED(Store(live, liveImage));
  std::memcpy(saved->buffer->data, liveImage.data(), liveImage.size());
  saved->buffer->length = static_cast<int32_t>(liveImage.size());
  return S_OK;
}

HRESULT RecordStore::SwapFileImages(RowRecord_st& live, RowRecord_st& saved) {
  const int32_t savedSize = undoSwap_ ? undoSwap_->GetRecordSize(saved.swapNumber) : 0;
  if (savedSize == 0) return kErrorRowNotFound;
  std::vector<uint8_t> savedImage(static_cast<size_t>(savedSize));
  if (!undoSwap_->ReadRecord(saved.swapNumber, savedImage.data(), savedSize)) return kErrorFileIO;
  RETURN_IF_FAILED(Load(&live));
  std::vector<uint8_t> liveImage(swapBuffer_.data, swapBuffer_.data + swapBuffer_.length);
  // The saved copy takes the live image first, and gets its own back should the live record
  // then fail to take it; either write may have reached its file in part.
  const auto putBackSaved = [&](HRESULT failure) {
    (void)undoSwap_->RewriteRecord(saved.swapNumber, savedImage.data(), savedSize);
    return failure;
  };
  if (!undoSwap_->RewriteRecord(saved.swapNumber, liveImage.data(),
                                static_cast<int32_t>(liveImage.size()))) {
    return putBackSaved(kErrorFileIO);
  }
  if (HRESULT grown = ResizeStorageBuffer(&swapBuffer_, savedSize); FAILED(grown)) {
    return putBackSaved(grown);
  }
  std::memcpy(swapBuffer_.data, savedImage.data(), savedImage.size());
  swapBuffer_.length = savedSize;
  if (HRESULT stored = Store(&live, liveImage); FAILED(stored)) return putBackSaved(stored);
  return S_OK;
}

void RecordStore::ClearUndoPool() {
  undo_.ForEach([](RowRecord_st* record) {
    FreeRecord(record);
    return true;
  });
  undo_.Clear();
  byOid_.Tidy();
}

HRESULT RecordStore::RestoreRecord(RowRecord_st* saved) {
  if (!saved) return E_POINTER;
  const OidIndex::Place place = byOid_.Locate(saved->oid);
  if (place.Taken()) return kErrorRowAlreadyExists;
  if (saved->swapNumber != -1 && !(swap_ && swap_->UndeleteRecord(saved->swapNumber))) {
    return kErrorFileIO;
  }
  RowRecord_st* record = live_.Allocate(saved);
  if (!record) return E_OUTOFMEMORY;
  try {
    byOid_.Insert(place, record);
  } catch (const std::bad_alloc&) {
    record->buffer = nullptr;
    live_.Free(record);
    return E_OUTOFMEMORY;
  }
  saved->buffer = nullptr;
  undo_.Free(saved);
  RaiseHighestOID(record->oid);
  return S_OK;
}

void RecordStore::DeleteAllRecords() {
  live_.ForEach([](RowRecord_st* record) {
    FreeRecord(record);
    return true;
  });
  ClearUndoPool();
  byOid_.Clear();
  live_.Clear();
  if (swap_) swap_->Truncate();
  if (undoSwap_) undoSwap_->Truncate();
}

HRESULT RecordStore::CreateNewRecordFromOld(const RowRecord_st* oldRecord,
                                            std::span<const uint8_t> shape,
                                            RowRecord_st** newRecord) {
  if (!newRecord) return E_POINTER;
  *newRecord = nullptr;
  if (!oldRecord || !oldRecord->buffer) return E_INVALIDARG;
  if (layout_.shapeIndex < 0) return E_FAIL;
  std::span<const uint8_t> old(oldRecord->buffer->data,
                               static_cast<size_t>(oldRecord->buffer->length));
  ImageReader reader(old);
  const size_t idSize = layout_.oid64 ? 8 : 4;
  uint32_t length = 0;
  if (!reader.Skip(idSize) || !reader.Take(length) || !reader.Skip(length)) return E_FAIL;
  std::span<const uint8_t> rest = old.subspan(reader.Position());

  const size_t size = idSize + 4 + shape.size() + rest.size();
  if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return E_OUTOFMEMORY;
  const auto shapeLength = static_cast<uint32_t>(shape.size());
  // The old record may be the one loaded into the swap buffer, so the image is built apart.
  imageBuffer_.assign(old.begin(), old.begin() + idSize);
  Append(imageBuffer_, shapeLength);
  AppendBytes(imageBuffer_, shape.data(), shape.size());
  AppendBytes(imageBuffer_, rest.data(), rest.size());

  StorageBuffer_st* target = &swapBuffer_;
  if (!swap_) {
    target = CreateStorageBuffer();
    if (!target) return E_OUTOFMEMORY;
  }
  if (FAILED(ResizeStorageBuffer(target, static_cast<int32_t>(size)))) {
    if (target != &swapBuffer_) FreeStorageBuffer(target);
    return E_OUTOFMEMORY;
  }
  RowRecord_st* record = live_.Allocate();
  if (!record) {
    if (target != &swapBuffer_) FreeStorageBuffer(target);
    return E_OUTOFMEMORY;
  }
  std::memcpy(target->data, imageBuffer_.data(), size);
  target->length = static_cast<int32_t>(size);
  record->oid = oldRecord->oid;
  record->buffer = target;
  *newRecord = record;
  return S_OK;
}

HRESULT RecordStore::InsertNewRecord(RowRecord_st* newRecord) {
  if (!newRecord) return E_POINTER;
  const auto discard = [&](HRESULT failure) {
    DiscardNewRecord(newRecord);
    return failure;
  };
  const OidIndex::Place place = byOid_.Locate(newRecord->oid);
  if (place.Taken()) return discard(kErrorRowAlreadyExists);
  if (swap_) {
    if (newRecord->buffer != &swapBuffer_) return discard(E_INVALIDARG);
    const int64_t number = swap_->AppendRecord(swapBuffer_.data, swapBuffer_.length);
    if (number == 0) return discard(kErrorFileIO);
    newRecord->swapNumber = number;
    newRecord->buffer = nullptr;
  }
  if (host_.IsEditing()) {
    const HRESULT logged = host_.LogChange(nullptr, newRecord->oid, kRecordChangeInsert);
    if (FAILED(logged)) return discard(logged);
  }
  try {
    byOid_.Insert(place, newRecord);
  } catch (const std::bad_alloc&) {
    return discard(E_OUTOFMEMORY);
  }
  RaiseHighestOID(newRecord->oid);
  return S_OK;
}

void RecordStore::DiscardNewRecord(RowRecord_st* newRecord) {
  if (!newRecord) return;
  if (newRecord->swapNumber != -1) swap_->DeleteRecord(newRecord->swapNumber);
  newRecord->swapNumber = -1;
  if (newRecord->buffer == &swapBuffer_) newRecord->buffer = nullptr;
  FreeRecord(newRecord);
  live_.Free(newRecord);
}

HRESULT RecordStore::GetShapeBufferFromRowBuffer(const RowRecord_st* record,
                                                 StorageBuffer_st* buffer) const {
  if (!record || !buffer) return E_POINTER;
  if (layout_.shapeIndex < 0) return S_FALSE;
  if (!record->buffer) return E_FAIL;
  ImageReader reader({record->buffer->data, static_cast<size_t>(record->buffer->length)});
  uint32_t length = 0;
  std::span<const uint8_t> stored;
  if (!reader.Skip(layout_.oid64 ? 8 : 4) || !reader.Take(length) ||
      !reader.Skip(length, &stored)) {
    return E_FAIL;
  }
  RETURN_IF_FAILED(ResizeStorageBuffer(buffer, static_cast<int32_t>(length)));
  if (length > 0) std::memcpy(buffer->data, stored.data(), length);
  buffer->length = static_cast<int32_t>(length);
  return S_OK;
}

// ---- Writing an image -------------------------------------------------------------------------

bool RecordStore::SliceImage(std::span<const uint8_t> image, std::vector<FieldSlice>& slices,
                             size_t* end) const {
  slices.assign(layout_.fieldTypes.size(), FieldSlice{});
  ImageReader reader(image);
  if (!reader.Skip(layout_.oid64 ? 8 : 4)) return false;
  if (layout_.shapeIndex >= 0) {
    uint32_t length = 0;
    if (!reader.Take(length) || !reader.Skip(length)) return false;
  }
  for (size_t field = 0; field < slices.size(); ++field) {
    if (static_cast<int32_t>(field) == layout_.oidIndex ||
        static_cast<int32_t>(field) == layout_.shapeIndex) {
      continue;
    }
    size_t start = reader.Position();
    uint16_t tag = 0;
    std::span<const uint8_t> payload;
    if (!reader.Take(tag) || !TakePayload(reader, tag, payload)) return false;
    slices[field] = {start, reader.Position() - start};
  }
  if (end) *end = reader.Position();
  return true;
}

void RecordStore::AppendValue(int32_t field, const VARIANT& value, std::vector<uint8_t>& image) {
  // An array of bytes (an XML field's value) is kept as the bytes of an object, as a blob is, so
  // that it is not lost as a kind that the image has no tag for.
  if (value.vt == (VT_ARRAY | VT_UI1)) {
    const std::span<const uint8_t> bytes = BytesOf(value);
    Append<uint16_t>(image, VT_UNKNOWN);
    Append(image, static_cast<uint32_t>(bytes.size()));
    AppendBytes(image, bytes.data(), bytes.size());
    return;
  }
  Append<uint16_t>(image, value.vt);
  switch (value.vt) {
    case VT_I2:
    case VT_BOOL:
      Append(image, value.iVal);
      return;
    case VT_I4:
      Append(image, value.lVal);
      return;
    case VT_R4:
      Append(image, value.fltVal);
      return;
    case VT_R8:
      Append(image, value.dblVal);
      return;
    case VT_I8:
      Append(image, value.llVal);
      return;
    case VT_UI1:
      Append(image, value.bVal);
      return;
    case VT_DATE: {
      DATE date = value.date;
      auto kind = datetimeFields_.find(field);
      if (kind != datetimeFields_.end()) {
        switch (kind->second) {
          case qeltFieldTypeDateOnly:
            date = DatetimeHelper::RoundOrTruncate(
                date, DatetimeHelper::RoundOrTruncateType::kTruncateToDate);
            break;
          case qeltFieldTypeTimeOnly:
            date = NormaliseTimeOnly(date);
            break;
          default:
            date = NormaliseToMilliseconds(date);
            break;
        }
      }
      Append(image, date);
      return;
    }
    case VT_BSTR: {
      uint32_t count = SysStringLen(value.bstrVal);
      Append(image, count);
      AppendBytes(image, value.bstrVal, size_t{count} * 2);
      return;
    }
    case VT_UNKNOWN:
      break;
    default:
      return;
  }
  if (IMemoryBlobStreamPtr memory{value.punkVal}) {
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    if (FAILED(memory->get_Memory(&bytes, &size)) || !bytes) size = 0;
    Append(image, size);
    AppendBytes(image, bytes, size);
  } else if (ITimestampOffsetPtr timestamp{value.punkVal}) {
    DATE date = 0;
    int16_t offset = 0;
    timestamp->get_DateTime(&date);
    timestamp->get_Offset(&offset);
    Append(image, kTimestampOffsetBytes);
    Append(image, NormaliseToMilliseconds(date));
    Append(image, offset);
  } else if (IBlobStreamPtr blob{value.punkVal}) {
    uint32_t size = 0;
    if (FAILED(blob->get_Size(&size))) size = 0;
    size_t lengthAt = image.size();
    Append(image, size);
    size_t start = image.size();
    image.resize(start + size);
    uint32_t read = 0;
    blob->Seek(0, STREAM_SEEK_SET, nullptr);
    if (size > 0 && FAILED(blob->Read(image.data() + start, size, &read))) read = 0;
    image.resize(start + read);
    std::memcpy(image.data() + lengthAt, &read, sizeof read);
  } else {
    Append<uint32_t>(image, 0);
  }
}

HRESULT RecordStore::WriteRecord(std::span<tagFieldValue> values, RowRecord_st* record,
                                 std::span<const int32_t> fieldMap) {
  if (!record) return E_POINTER;
  auto fieldCount = static_cast<int32_t>(layout_.fieldTypes.size());

  bool partial = false;
  if (!fieldMap.empty() && record->buffer && record->buffer->length > 0) {
    for (int32_t field = 0; field < fieldCount; ++field) {
      if (ValueIndex(fieldMap, field) < 0) partial = true;
    }
  }
  if (partial) {
    oldImage_.assign(record->buffer->data, record->buffer->data + record->buffer->length);
    if (!SliceImage(oldImage_, oldSlices_)) return E_FAIL;
  }
  auto given = [&](int32_t field) -> const VARIANT* {
    int32_t entry = ValueIndex(fieldMap, field);
    if (entry < 0) return nullptr;
    if (static_cast<size_t>(entry) >= values.size()) return nullptr;
    return &values[entry].value;
  };

  // A record that has an id keeps it, whatever row's values are written into it: an update
  // cursor writes the row it is given under its current id.
  int64_t oid = record->oid;
  if (oid == -1) {
    const VARIANT* idValue = given(layout_.oidIndex);
    if (!idValue) return E_INVALIDARG;
    oid = idValue->vt == VT_I4 ? idValue->lVal : idValue->llVal;
  }

  IGeometryPtr shape;
  if (layout_.shapeIndex >= 0) {
    const VARIANT* shapeValue = given(layout_.shapeIndex);
    if (!shapeValue && !partial) return E_INVALIDARG;
    if (shapeValue && shapeValue->vt == VT_UNKNOWN) shape = IGeometryPtr(shapeValue->punkVal);
    if (shape) {
      RETURN_IF_FAILED(packing_.PackGeometry(shape.Get(), shapeBuffer_));
      RETURN_IF_FAILED(host_.ExpandExtent(shape.Get()));
    }
  }

  std::vector<uint8_t>& image = imageBuffer_;
  image.clear();
  if (layout_.oid64) {
    Append(image, oid);
  } else {
    Append(image, static_cast<int32_t>(oid));
  }
  if (layout_.shapeIndex >= 0) {
    if (!given(layout_.shapeIndex)) {
      // The old image begins with the id, then the shape's length and bytes.
      size_t idSize = layout_.oid64 ? 8 : 4;
      uint32_t length = Read<uint32_t>(oldImage_.data() + idSize);
      AppendBytes(image, oldImage_.data() + idSize, 4 + size_t{length});
    } else if (shape) {
      Append(image, static_cast<uint32_t>(shapeBuffer_.size()));
      AppendBytes(image, shapeBuffer_.data(), shapeBuffer_.size());
    } else {
      Append<uint32_t>(image, 0);
    }
  }
  for (int32_t field = 0; field < fieldCount; ++field) {
    if (field == layout_.oidIndex || field == layout_.shapeIndex) continue;
    const VARIANT* value = given(field);
    if (value) {
      AppendValue(field, *value, image);
    } else if (partial) {
      const FieldSlice& slice = oldSlices_[field];
      AppendBytes(image, oldImage_.data() + slice.offset, slice.size);
    } else {
      return E_INVALIDARG;
    }
  }
  if (image.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    return E_OUTOFMEMORY;
  }

  bool created = false;
  if (!record->buffer) {
    record->buffer = CreateStorageBuffer();
    if (!record->buffer) return E_OUTOFMEMORY;
    created = true;
  }
  if (HRESULT grown = ResizeStorageBuffer(record->buffer, static_cast<int32_t>(image.size()));
      FAILED(grown)) {
    if (created) {
      FreeStorageBuffer(record->buffer);
      record->buffer = nullptr;
    }
    return grown;
  }
  if (!image.empty()) std::memcpy(record->buffer->data, image.data(), image.size());
  record->buffer->length = static_cast<int32_t>(image.size());
  record->oid = oid;
  return S_OK;
}

// ---- Reading an image -------------------------------------------------------------------------

HRESULT RecordStore::ReadShape(RowRecord_st* record, std::span<const uint8_t> stored,
                               VARIANT& entry, IGeometry* geometry) {
  VariantClear(&entry);
  if (stored.empty()) {
    entry.vt = VT_NULL;
    return S_OK;
  }
  IGeometryPtr shape(geometry);
  const bool fresh = record->fresh != 0;
  HRESULT unpacked =
      olderPacking_ ? packing_.UnPack91Geometry(stored, fresh, packing_.SpatialReference(), shape)
                    : packing_.UnPackGeometry(stored, fresh, shape);
  record->fresh = 0;
  RETURN_IF_FAILED(unpacked);
  entry.vt = VT_UNKNOWN;
  entry.punkVal = IUnknownPtr(shape.Get()).Detach();
  return S_OK;
}

HRESULT RecordStore::ReadObject(int32_t field, std::span<const uint8_t> payload, VARIANT& entry,
                                IBlobStream* blobStream) {
  if (layout_.fieldTypes[field] == qeltFieldTypeTimestampOffset) {
    if (payload.size() < kTimestampOffsetBytes) return E_FAIL;
    auto timestamp = CreateObject<ITimestampOffset>(kTimestampOffsetClass);
    if (!timestamp) return REGDB_E_CLASSNOTREG;
    RETURN_IF_FAILED(timestamp->put_DateTime(Read<double>(payload.data())));
    RETURN_IF_FAILED(timestamp->put_Offset(Read<int16_t>(payload.data() + 8)));
    entry.vt = VT_UNKNOWN;
    entry.punkVal = IUnknownPtr(timestamp.Get()).Detach();
    return S_OK;
  }
  // An XML field's value is an array of bytes, whichever way it was given.
  if (layout_.fieldTypes[field] == qeltFieldTypeXML) {
    Variant bytes = Variant::Bytes(payload);
    if (bytes.vt != (VT_ARRAY | VT_UI1)) return E_OUTOFMEMORY;
    entry = bytes.Detach();
    return S_OK;
  }
  IBlobStreamPtr blob(blobStream);
  if (!blob) {
    auto memory = CreateObject<IMemoryBlobStream>(kMemoryBlobStreamClass);
    if (!memory) return REGDB_E_CLASSNOTREG;
    RETURN_IF_FAILED(memory->ImportFromMemory(payload.data(), payload.size()));
    blob = IBlobStreamPtr(memory.Get());
  } else if (IMemoryBlobStreamPtr memory{blob.Get()}) {
    RETURN_IF_FAILED(memory->ImportFromMemory(payload.data(), payload.size()));
  } else {
    RETURN_IF_FAILED(blob->SetSize(0));
    RETURN_IF_FAILED(blob->Seek(0, STREAM_SEEK_SET, nullptr));
    uint32_t written = 0;
    RETURN_IF_FAILED(blob->Write(payload.data(), payload.size(), &written));
    RETURN_IF_FAILED(blob->Seek(0, STREAM_SEEK_SET, nullptr));
  }
  entry.vt = VT_UNKNOWN;
  entry.punkVal = IUnknownPtr(blob.Get()).Detach();
  return S_OK;
}

HRESULT RecordStore::ReadRecord(RowRecord_st* record, std::span<tagFieldValue> values,
                                std::span<const int32_t> fieldMap, IGeometry* geometry,
                                IBlobStream* blobStream) {
  if (!record || !record->buffer) return E_POINTER;
  auto entryOf = [&](int32_t field) -> VARIANT* {
    int32_t entry = ValueIndex(fieldMap, field);
    if (entry < 0 || static_cast<size_t>(entry) >= values.size()) return nullptr;
    return &values[entry].value;
  };
  ImageReader reader({record->buffer->data, static_cast<size_t>(record->buffer->length)});

  int64_t oid = 0;
  if (layout_.oid64) {
    if (!reader.Take(oid)) return E_FAIL;
  } else {
    int32_t narrow = 0;
    if (!reader.Take(narrow)) return E_FAIL;
    oid = narrow;
  }
  if (VARIANT* entry = entryOf(layout_.oidIndex)) {
    ClearEntry(*entry);
    if (layout_.oid64) {
      entry->vt = VT_I8;
      entry->llVal = oid;
    } else {
      entry->vt = VT_I4;
      entry->lVal = static_cast<int32_t>(oid);
    }
  }
  if (layout_.shapeIndex >= 0) {
    uint32_t length = 0;
    std::span<const uint8_t> stored;
    if (!reader.Take(length) || !reader.Skip(length, &stored)) return E_FAIL;
    if (VARIANT* entry = entryOf(layout_.shapeIndex)) {
      RETURN_IF_FAILED(ReadShape(record, stored, *entry, geometry));
    }
  }
  // With a map, the walk ends after the last field that it asks for.
  auto fieldCount = static_cast<int32_t>(layout_.fieldTypes.size());
  if (!fieldMap.empty()) {
    while (fieldCount > 0 && !entryOf(fieldCount - 1)) --fieldCount;
  }
  for (int32_t field = 0; field < fieldCount; ++field) {
    if (field == layout_.oidIndex || field == layout_.shapeIndex) continue;
    uint16_t tag = 0;
    std::span<const uint8_t> payload;
    if (!reader.Take(tag) || !TakePayload(reader, tag, payload)) return E_FAIL;
    VARIANT* entry = entryOf(field);
    if (!entry) continue;
    ClearEntry(*entry);
    if (tag < VT_I2 || tag > VT_I8 || FixedPayloadSize(tag) == 0) {
      entry->vt = VT_NULL;
      continue;
    }
    switch (tag) {
      case VT_I2:
      case VT_BOOL:
        entry->iVal = Read<int16_t>(payload.data());
        break;
      case VT_I4:
        entry->lVal = Read<int32_t>(payload.data());
        break;
      case VT_R4:
        entry->fltVal = Read<float>(payload.data());
        break;
      case VT_R8:
      case VT_DATE:
      case VT_I8:
        entry->llVal = Read<int64_t>(payload.data());
        break;
      case VT_UI1:
        entry->bVal = payload[0];
        break;
      case VT_BSTR: {
        // The image need not align its text, so it is copied as bytes into the new string.
        const size_t count = payload.size() / 2;
        entry->bstrVal = nullptr;
        if (count == 0) break;
        entry->bstrVal = SysAllocStringLen(nullptr, count);
        if (!entry->bstrVal) return E_OUTOFMEMORY;
        std::memcpy(entry->bstrVal, payload.data(), count * 2);
        break;
      }
      case VT_UNKNOWN:
        RETURN_IF_FAILED(ReadObject(field, payload, *entry, blobStream));
        continue;
    }
    entry->vt = tag;
  }
  return S_OK;
}

}  // namespace morvath
