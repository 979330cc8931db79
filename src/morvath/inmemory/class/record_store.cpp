/*
 * Keeps the rows of an in-memory class as byte images, found by object id through an index and
 * held in memory or in a swap file. A read looks up the id, loads the image and has the codec
 * decode it; a write encodes a new image and stores it, and a new row enters the index last.
 * Swapped rows share a buffer, so an image must be used or stored before the next row is loaded.
 * While the host is editing, updates and deletes save the earlier row in an undo pool, from which
 * it can be exchanged or restored.
 */
#include "morvath/inmemory/class/record_store.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "morvath/inmemory/class/geometry_packing.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/errors/conversion_log.h"

namespace morvath {

RecordStore::RecordStore(RecordStoreHost& host, GeometryPacking& packing)
    : host_(host), packing_(packing), codec_(host, packing) {}

// The pools free their pages but not the buffers that the records own, so these have to be freed
// first.
RecordStore::~RecordStore() { DeleteAllRecords(); }

// Images carry no description of their fields, so a new layout is taken only while there are no
// rows to misread.
HRESULT RecordStore::SetLayout(RecordLayout layout) {
  if (GetRowCount() != 0) return E_FAIL;
  return codec_.SetLayout(std::move(layout));
}

// Adds a field to the layout and its value to the end of every image. The value is encoded once
// and the same bytes are copied to each record: with 6 tagged bytes, an image of 40 bytes becomes
// one of 46. On failure the images already extended are cut back and the field is dropped again.
HRESULT RecordStore::AppendField(qeltFieldType type, const VARIANT& value) {
  const auto field = static_cast<int32_t>(Layout().fieldTypes.size());
  // The type goes in before the value is encoded, because the codec encodes a value by the type of
  // its field.
  codec_.AppendFieldType(type);
  std::vector<uint8_t> tagged;
  if (value.vt == VT_EMPTY || value.vt == VT_NULL) {
    codec_.AppendNull(tagged);
  } else {
    codec_.AppendValue(field, value, tagged);
  }
  const auto grown = [&](int32_t length) -> int64_t {
    return int64_t{length} + static_cast<int64_t>(tagged.size());
  };
  HRESULT result = S_OK;
  // Only capacities change in this pass, not lengths, so it needs no undoing. With a swap file the
  // images pass through a shared buffer one at a time, and room is made in the next pass instead.
  if (!swap_.Active()) {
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
      result = swap_.Load(record);
      if (SUCCEEDED(result) && swap_.Active()) {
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
      result = swap_.Store(record);
      if (FAILED(result)) return false;
      ++extended;
      return true;
    });
  }
  // A failed flush fails the whole call, so every image extended so far is cut back as well.
  if (SUCCEEDED(result) && swap_.Active() && !swap_.File()->Flush()) result = kErrorFileIO;
  if (FAILED(result)) {
    MendImages(extended, [&](StorageBuffer_st& image, int32_t) {
      // Lowering the length is enough, since the added bytes are the last ones of the image.
      image.length -= static_cast<int32_t>(tagged.size());
      return true;
    });
    codec_.DropLastFieldType();
  }
  return result;
}

// Undoes a rewrite that failed part way: loads the first `records` records in slot order, gives
// each image to `mend` with its rank from 0, and stores it when `mend` answers true. The ranks
// match those of the failed pass only while no slot is taken or given back in between. Failures
// here are not reported; the caller returns the error that it already has.
template <class Mend>
void RecordStore::MendImages(int32_t records, Mend&& mend) {
  int32_t index = 0;
  live_.ForEach([&](RowRecord_st* record) {
    if (index == records) return false;
    if (SUCCEEDED(swap_.Load(record)) && mend(*record->buffer, index)) (void)swap_.Store(record);
    ++index;
    return true;
  });
}

// Cuts a field's tagged value out of every image, then drops the field from the layout. The cut
// bytes are kept until the end, so that a failure can put them back.
HRESULT RecordStore::RemoveField(int32_t field) {
  const RecordLayout& layout = Layout();
  const auto count = static_cast<int32_t>(layout.fieldTypes.size());
  if (field < 0 || field >= count) return E_INVALIDARG;
  // The object id and the shape are stored without a tag at the head of the image, so they have no
  // slice to cut.
  if (field == layout.oidIndex || field == layout.shapeIndex) return E_FAIL;
  HRESULT result = S_OK;
  std::vector<RecordCodec::FieldSlice> slices;
  // What each rewritten record lost, in slot order, to put back should a later one fail.
  std::vector<RecordCodec::FieldSlice> cuts;
  std::vector<uint8_t> removed;
  // Opens a gap at the cut's offset and copies the bytes back into it. Room is made before
  // anything moves, so a failed resize leaves the image as it was.
  const auto putBack = [](StorageBuffer_st& image, RecordCodec::FieldSlice cut,
                          const uint8_t* bytes) {
    const auto length = static_cast<size_t>(image.length);
    if (FAILED(ResizeStorageBuffer(&image, static_cast<int32_t>(length + cut.size)))) return false;
    std::memmove(image.data + cut.offset + cut.size, image.data + cut.offset, length - cut.offset);
    std::memcpy(image.data + cut.offset, bytes, cut.size);
    image.length += static_cast<int32_t>(cut.size);
    return true;
  };
  int32_t shortened = 0;
  live_.ForEach([&](RowRecord_st* record) {
    result = swap_.Load(record);
    if (FAILED(result)) return false;
    StorageBuffer_st& image = *record->buffer;
    if (!codec_.SliceImage({image.data, static_cast<size_t>(image.length)}, slices)) {
      result = E_FAIL;
      return false;
    }
    const RecordCodec::FieldSlice cut = slices[static_cast<size_t>(field)];
    cuts.push_back(cut);
    removed.insert(removed.end(), image.data + cut.offset, image.data + cut.offset + cut.size);
    // Closes the gap: in an image of 30 bytes with a cut of 6 at offset 12, the 12 bytes from
    // offset 18 move down to 12 and the length becomes 24. The ranges may overlap, which calls for
    // memmove.
    std::memmove(image.data + cut.offset, image.data + cut.offset + cut.size,
                 static_cast<size_t>(image.length) - cut.offset - cut.size);
    image.length -= static_cast<int32_t>(cut.size);
    result = swap_.Store(record);
    if (FAILED(result)) {
      // The failed write may have reached the file in part, so the whole image goes back from
      // the swap buffer, which still holds it without the field.
      if (putBack(swap_.Buffer(), cut, removed.data() + removed.size() - cut.size)) {
        (void)swap_.Store(record);
      }
      return false;
    }
    ++shortened;
    return true;
  });
  if (SUCCEEDED(result) && swap_.Active() && !swap_.File()->Flush()) result = kErrorFileIO;
  if (FAILED(result)) {
    size_t from = 0;
    MendImages(shortened, [&](StorageBuffer_st& image, int32_t index) {
      const RecordCodec::FieldSlice cut = cuts[static_cast<size_t>(index)];
      from += cut.size;
      return putBack(image, cut, removed.data() + from - cut.size);
    });
    return result;
  }
  // The layout changes only after every image has, because slicing the images above needs the
  // field still in it.
  codec_.RemoveFieldType(field);
  return S_OK;
}

// Frees the image that a record owns. A record with a swap number only borrows a buffer, which is
// let go and not freed. The entry in the swap file and the pool slot are left to the caller.
void RecordStore::FreeRecord(RowRecord_st* record) {
  if (!record) return;
  if (record->swapNumber == -1) FreeStorageBuffer(record->buffer);
  record->buffer = nullptr;
}

// With 4-byte object ids, 2147483647 passes and 2147483648 is logged and refused; with 8-byte ids
// every value passes.
HRESULT RecordStore::CheckOID(int64_t oid) const {
  if (Layout().oid64) return S_OK;
  if (oid >= std::numeric_limits<int32_t>::min() && oid <= std::numeric_limits<int32_t>::max()) {
    return S_OK;
  }
  LogOIDConversionError(oid);
  return kErrorTableObjectIdTooLarge;
}

// Finds a record and loads its image. The image of a swapped record lies in a buffer shared with
// other records, so use it before loading another.
HRESULT RecordStore::GetRecordByOID(int64_t oid, RowRecord_st** record) {
  if (!record) return E_POINTER;
  *record = nullptr;
  RowRecord_st* found = byOid_.Find(oid);
  if (!found) return kErrorRowNotFound;
  RETURN_IF_FAILED(swap_.Load(found));
  *record = found;
  return S_OK;
}

// Refused during an edit session, since saved undo records are tied to the place where the live
// images are kept. Asking for the present state does nothing.
HRESULT RecordStore::SetUseSwapFile(bool on) {
  if (host_.IsEditing()) return E_FAIL;
  if (on == UsesSwapFile()) return S_OK;
  return on ? swap_.MoveOut(live_) : swap_.MoveIn(live_);
}

// Closes the gaps that deleted entries leave in the swap file and renumbers the records to match.
HRESULT RecordStore::CompactSwapFile() {
  if (!swap_.Active()) return S_OK;
  SwapFile& file = *swap_.File();
  if (!file.Flush()) return kErrorFileIO;
  if (!file.HasHoles()) return S_OK;
  if (!file.Compact()) return kErrorFileIO;
  // The live entries keep their order, so each record's new number is its rank by the old one.
  // A record whose image stayed in memory, when a switch of the file failed part way, has none.
  std::vector<RowRecord_st*> records;
  records.reserve(byOid_.Size());
  byOid_.ForEach([&](int64_t, RowRecord_st* record) {
    if (record->swapNumber != -1) records.push_back(record);
  });
  std::ranges::sort(records, {}, &RowRecord_st::swapNumber);
  // Numbers start at 1: records with the numbers 2, 5 and 9 become 1, 2 and 3.
  int64_t number = 0;
  for (RowRecord_st* record : records) record->swapNumber = ++number;
  return S_OK;
}

// Collects the ids in slot order, which need not be id order, and loads no image. The set reaches
// the caller only when every id went in; on failure `*ids` stays null.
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

// Collects the features whose extent meets the envelope, comparing bounding boxes and not the
// shapes themselves. Without an envelope the set comes back empty. A table, having no shape, gives
// E_FAIL.
HRESULT RecordStore::GetRowIDsFromEnvelope(IEnvelope* envelope, IFIDSet** ids) {
  if (!ids) return E_POINTER;
  *ids = nullptr;
  if (Layout().shapeIndex < 0) return E_FAIL;
  auto set = CreateObject<IFIDSet>(kFIDSetClass);
  if (!set) return E_OUTOFMEMORY;
  if (envelope) {
    WKSEnvelope area;
    RETURN_IF_FAILED(envelope->QueryWKSCoords(&area));
    HRESULT result = S_OK;
    // One local buffer receives each shape in turn and grows as needed; it is freed once after the
    // walk, whether that succeeded or not.
    StorageBuffer_st shape;
    live_.ForEach([&](RowRecord_st* record) {
      result = swap_.Load(record);
      if (SUCCEEDED(result)) result = GetShapeBufferFromRowBuffer(record, &shape);
      if (FAILED(result)) return false;
      std::span<const uint8_t> stored(shape.data, shape.length);
      // A shape of no bytes, or of just two zero bytes, is passed over without asking for its
      // extent.
      if (stored.empty() || (stored.size() == 2 && stored[0] == 0 && stored[1] == 0)) return true;
      WKSEnvelope extent;
      result = packing_.QueryWKSEnvelope(stored, &extent);
      if (FAILED(result)) return false;
      // Boxes that only touch still meet: an extent starting at X 10 is kept for an area ending at
      // X 10. An empty box on either side meets nothing.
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

// Reads the index alone, so no image is loaded. A reversed range gives an empty list.
std::vector<int64_t> RecordStore::IDsInRange(int64_t first, int64_t last) const {
  std::vector<int64_t> ids;
  if (first > last) return ids;
  byOid_.ForEachIn(first, last, [&](int64_t oid, RowRecord_st*) { ids.push_back(oid); });
  return ids;
}

// Moves a walk on by one record and loads it. S_FALSE marks the end and leaves `*oid` as it was.
// The id is set before the load, so a caller can tell which record failed to load.
HRESULT RecordStore::NextWalk(RecordWalk& walk, int64_t* oid, RowRecord_st** record) {
  if (!oid || !record) return E_POINTER;
  *record = nullptr;
  const OidIndex::Entry next = byOid_.Next(walk);
  if (!next.record) return S_FALSE;
  *oid = next.oid;
  RETURN_IF_FAILED(swap_.Load(next.record));
  *record = next.record;
  return S_OK;
}

// Takes a list of ids to step through with `NextRecordEnum`, from the given set or from the whole
// index. Ids without a record are accepted here and passed over later. A position of -1 marks an
// enumeration that gives nothing more.
HRESULT RecordStore::RecordEnum(RecordEnumState& state, IFIDSet* ids) const {
  state.ids.clear();
  state.position = 0;
  if (!ids) {
    state.ids.reserve(byOid_.Size());
    byOid_.ForEach([&](int64_t oid, RowRecord_st*) { state.ids.push_back(oid); });
    return S_OK;
  }
  // The set keeps its own reading position, so it is put back to the start before the ids are
  // read.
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

// Reads the next record of the list that still exists: with ids 4, 7 and 9 and 7 deleted
// meanwhile, the calls give 4, 9 and then S_FALSE. Any other failure leaves the position alone, so
// the next call tries the same id again.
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
  // Ends the enumeration for good; later calls skip the loop and give S_FALSE.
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

// Rewrites the given fields of a record. While editing, a copy of the old image goes to the undo
// pool and the log before the record is touched, and a failed log entry leaves the record
// unchanged.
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
  // The new image will overwrite the swap buffer, so the old one is kept aside first and handed to
  // the store step below.
  if (record->swapNumber != -1) swap_.KeepPrevious(*record);
  RETURN_IF_FAILED(WriteRecord(values, record, fieldMap));
  return swap_.Store(record, swap_.Previous());
}

// Adds a record under a given id. The values must have an entry for the object id, which is
// overwritten with `oid`. The index takes the record last, so up to then a failure only has to
// discard the new slot and its image.
HRESULT RecordStore::InsertRecordWithOID(std::span<tagFieldValue> values,
                                         std::span<const int32_t> fieldMap, int64_t oid) {
  RETURN_IF_FAILED(CheckOID(oid));
  // Ids mostly come after every other: then the index needs no search. Nothing below changes the
  // index before the record takes its place.
  const OidIndex::Place place = byOid_.Locate(oid);
  if (place.Taken()) return kErrorRowAlreadyExists;
  int32_t oidEntry = ValueIndex(fieldMap, Layout().oidIndex);
  if (oidEntry < 0 || static_cast<size_t>(oidEntry) >= values.size()) return E_INVALIDARG;

  RowRecord_st* record = live_.Allocate();
  if (!record) return E_OUTOFMEMORY;
  auto discard = [&](HRESULT failure) {
    DiscardNewRecord(record);
    return failure;
  };
  if (swap_.Active()) {
    // `WriteRecord` passes the record's buffer to the codec as the present image. Clearing the
    // length keeps the bytes of the row loaded before from passing for this one's.
    swap_.Buffer().length = 0;
    record->buffer = &swap_.Buffer();
  }

  VARIANT& idValue = values[oidEntry].value;
  // Releases what the caller's variant held before its type and value are set. The new record's
  // own id is still -1, so the codec takes the id from this entry.
  VariantClear(&idValue);
  if (Layout().oid64) {
    idValue.vt = VT_I8;
    idValue.llVal = oid;
  } else {
    idValue.vt = VT_I4;
    idValue.lVal = static_cast<int32_t>(oid);
  }
  if (HRESULT written = WriteRecord(values, record, fieldMap); FAILED(written)) {
    return discard(written);
  }
  if (swap_.Active()) {
    const StorageBuffer_st& image = swap_.Buffer();
    if (HRESULT kept = swap_.Append(*record, {image.data, static_cast<size_t>(image.length)});
        FAILED(kept)) {
      return discard(kept);
    }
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

// Gives the caller its own copy of the image, which stays valid when another record is loaded.
HRESULT RecordStore::GetImage(int64_t oid, std::vector<uint8_t>& image) {
  RowRecord_st* record = nullptr;
  RETURN_IF_FAILED(GetRecordByOID(oid, &record));
  if (!record->buffer) return E_UNEXPECTED;
  image.assign(record->buffer->data, record->buffer->data + record->buffer->length);
  return S_OK;
}

// Adds a record from a finished image, whose leading bytes give its id. The values must fill the
// image exactly, so a cut or overlong one is refused before a slot is taken. No values are encoded
// and no change is logged here.
HRESULT RecordStore::InsertImage(std::span<const uint8_t> image) {
  int64_t oid = -1;
  if (!codec_.ReadOID(image, oid) || !codec_.IsWholeImage(image)) return E_FAIL;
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
  if (swap_.Active()) {
    if (HRESULT kept = swap_.Append(*record, image); FAILED(kept)) return discard(kept);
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

// Gives the new record the id after the highest one so far. Deleting does not lower that mark:
// with ids 1 to 5 and 5 deleted, the next is 6. A failed insert leaves the mark where it was.
HRESULT RecordStore::InsertRecord(std::span<tagFieldValue> values,
                                  std::span<const int32_t> fieldMap, int64_t* oid) {
  if (!oid) return E_POINTER;
  *oid = -1;
  int64_t next = highestOid_ + 1;
  RETURN_IF_FAILED(InsertRecordWithOID(values, fieldMap, next));
  *oid = next;
  return S_OK;
}

// Saves a copy of a record, with its own image, for a later undo; the live record is not changed.
// A swap number set here counts entries of the undo swap file, unlike the one that
// `MoveToUndoPool` keeps.
HRESULT RecordStore::CopyToUndoPool(const RowRecord_st& record, RowRecord_st** saved) {
  *saved = nullptr;
  RowRecord_st* copy = undo_.Allocate(&record);
  if (!copy) return E_OUTOFMEMORY;
  // The slot was copied whole, so it shares the live record's buffer and number until both are
  // cleared. Otherwise freeing the copy could free the live image.
  copy->buffer = nullptr;
  copy->swapNumber = -1;
  if (!record.buffer) {
    *saved = copy;
    return S_OK;
  }
  // The image of a swapped record is saved in the undo swap file, any other in memory.
  if (swap_.UndoFile() && record.swapNumber != -1) {
    copy->swapNumber = swap_.UndoFile()->AppendRecord(record.buffer->data, record.buffer->length);
    // A number of 0 means that the append failed.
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

// Deletes a record outright, or moves it to the undo pool while editing. Outright, the file entry
// goes first, so a failure there leaves the record in place, and the owned buffer is freed before
// the slot because the pool does not free it.
HRESULT RecordStore::DeleteRecord(int64_t oid) {
  if (!host_.IsEditing()) {
    RowRecord_st* record = byOid_.Find(oid);
    if (!record) return kErrorRowNotFound;
    if (record->swapNumber != -1 && !swap_.File()->DeleteRecord(record->swapNumber))
      return kErrorFileIO;
    FreeRecord(record);
    byOid_.Erase(oid);
    live_.Free(record);
    return S_OK;
  }
  RowRecord_st* saved = nullptr;
  RETURN_IF_FAILED(MoveToUndoPool(oid, &saved));
  if (HRESULT logged = host_.LogChange(saved, -1, kRecordChangeDelete); FAILED(logged)) {
    // The change could not be logged, so the record goes back to the live pool and the index.
    RETURN_IF_FAILED(RestoreRecord(saved));
    return logged;
  }
  return S_OK;
}

// Moves a record out of the live pool without copying its image. An image in memory changes owner;
// a swapped one keeps its number in the main swap file, where `RestoreRecord` can undelete it.
HRESULT RecordStore::MoveToUndoPool(int64_t oid, RowRecord_st** saved) {
  if (!saved) return E_POINTER;
  *saved = nullptr;
  RowRecord_st* record = byOid_.Find(oid);
  if (!record) return kErrorRowNotFound;
  // A swapped image stays in the file, marked deleted, for the undo record.
  if (record->swapNumber != -1 && !swap_.File()->DeleteRecord(record->swapNumber))
    return kErrorFileIO;
  // The shared swap buffer must not travel with the undo record, which is reached by its number
  // instead.
  if (record->swapNumber != -1) record->buffer = nullptr;
  RowRecord_st* copy = undo_.Allocate(record);
  if (!copy) {
    if (record->swapNumber != -1) swap_.File()->UndeleteRecord(record->swapNumber);
    return E_OUTOFMEMORY;
  }
  // The undo record owns the buffer now, so the live slot lets go of it.
  record->buffer = nullptr;
  // An undo may put the id back; it finds its place kept until the session ends.
  byOid_.EraseKeepingPlace(oid);
  live_.Free(record);
  *saved = copy;
  return S_OK;
}

// Exchanges the live image with the saved one, so a second call puts the first state back. Images
// in memory only trade pointers. For a swapped live record, a saved record without a buffer has
// its image in the undo swap file.
HRESULT RecordStore::SwapImages(RowRecord_st* saved) {
  if (!saved) return E_POINTER;
  RowRecord_st* live = byOid_.Find(saved->oid);
  if (!live) return kErrorRowNotFound;
  if (live->swapNumber == -1) {
    if (!saved->buffer) return kErrorRowNotFound;
    std::swap(live->buffer, saved->buffer);
    return S_OK;
  }
  if (!saved->buffer) return swap_.ExchangeWithUndoFile(*live, *saved);
  return swap_.ExchangeWithMemory(*live, *saved);
}

// Frees the saved images and then the pages, as clearing the pool leaves buffers alone. The index
// can then drop the places it kept for deleted ids.
void RecordStore::ClearUndoPool() {
  undo_.ForEach([](RowRecord_st* record) {
    FreeRecord(record);
    return true;
  });
  undo_.Clear();
  byOid_.Tidy();
}

// Brings a record from `MoveToUndoPool` back to life under its old id. The id must not be in use
// again. On success the saved slot is given back, so the caller must not use `saved` afterwards.
HRESULT RecordStore::RestoreRecord(RowRecord_st* saved) {
  if (!saved) return E_POINTER;
  const OidIndex::Place place = byOid_.Locate(saved->oid);
  if (place.Taken()) return kErrorRowAlreadyExists;
  if (saved->swapNumber != -1 &&
      !(swap_.Active() && swap_.File()->UndeleteRecord(saved->swapNumber))) {
    return kErrorFileIO;
  }
  RowRecord_st* record = live_.Allocate(saved);
  if (!record) return E_OUTOFMEMORY;
  try {
    byOid_.Insert(place, record);
  } catch (const std::bad_alloc&) {
    // The saved record still owns the image, so the new slot lets go of it before it is freed.
    record->buffer = nullptr;
    live_.Free(record);
    return E_OUTOFMEMORY;
  }
  // The live record owns the image from here on.
  saved->buffer = nullptr;
  undo_.Free(saved);
  RaiseHighestOID(record->oid);
  return S_OK;
}

// Buffers are freed while the pools can still be walked; the index and the pages, which hold
// pointers and slots, go after them.
void RecordStore::DeleteAllRecords() {
  live_.ForEach([](RowRecord_st* record) {
    FreeRecord(record);
    return true;
  });
  ClearUndoPool();
  byOid_.Clear();
  live_.Clear();
  swap_.Truncate();
}

// Makes a record with the old one's id and values but a new shape. It takes a live slot but is not
// in the index until `InsertNewRecord`. With a swap file its image exists only in the shared
// buffer, so that call must come before another record is loaded.
HRESULT RecordStore::CreateNewRecordFromOld(const RowRecord_st* oldRecord,
                                            std::span<const uint8_t> shape,
                                            RowRecord_st** newRecord) {
  if (!newRecord) return E_POINTER;
  *newRecord = nullptr;
  if (!oldRecord || !oldRecord->buffer) return E_INVALIDARG;
  RETURN_IF_FAILED(codec_.EncodeWithShape(
      {oldRecord->buffer->data, static_cast<size_t>(oldRecord->buffer->length)}, shape));
  // The codec builds the image in its own buffer, so overwriting the swap buffer below does no
  // harm when the old record's image lies there.
  const std::span<const uint8_t> image = codec_.Image();
  const size_t size = image.size();

  StorageBuffer_st* target = &swap_.Buffer();
  if (!swap_.Active()) {
    target = CreateStorageBuffer();
    if (!target) return E_OUTOFMEMORY;
  }
  if (FAILED(ResizeStorageBuffer(target, static_cast<int32_t>(size)))) {
    if (target != &swap_.Buffer()) FreeStorageBuffer(target);
    return E_OUTOFMEMORY;
  }
  RowRecord_st* record = live_.Allocate();
  if (!record) {
    if (target != &swap_.Buffer()) FreeStorageBuffer(target);
    return E_OUTOFMEMORY;
  }
  std::memcpy(target->data, image.data(), size);
  target->length = static_cast<int32_t>(size);
  record->oid = oldRecord->oid;
  record->buffer = target;
  *newRecord = record;
  return S_OK;
}

// Stores and indexes a record made by `CreateNewRecordFromOld`. Any failure after the null check
// discards the record, so the caller must not use or free it then.
HRESULT RecordStore::InsertNewRecord(RowRecord_st* newRecord) {
  if (!newRecord) return E_POINTER;
  const auto discard = [&](HRESULT failure) {
    DiscardNewRecord(newRecord);
    return failure;
  };
  const OidIndex::Place place = byOid_.Locate(newRecord->oid);
  if (place.Taken()) return discard(kErrorRowAlreadyExists);
  if (swap_.Active()) {
    StorageBuffer_st& image = swap_.Buffer();
    // With a swap file, only a record that borrows the swap buffer can be appended; one with a
    // buffer of its own is refused.
    if (newRecord->buffer != &image) return discard(E_INVALIDARG);
    if (HRESULT kept = swap_.Append(*newRecord, {image.data, static_cast<size_t>(image.length)});
        FAILED(kept)) {
      return discard(kept);
    }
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

// Takes back a record that never reached the index: its file entry, its image and its slot.
void RecordStore::DiscardNewRecord(RowRecord_st* newRecord) {
  if (!newRecord) return;
  if (newRecord->swapNumber != -1) swap_.File()->DeleteRecord(newRecord->swapNumber);
  newRecord->swapNumber = -1;
  // The swap number is -1 by now, so `FreeRecord` would take the shared buffer for the record's
  // own and free it.
  if (newRecord->buffer == &swap_.Buffer()) newRecord->buffer = nullptr;
  FreeRecord(newRecord);
  live_.Free(newRecord);
}

// Copies the stored shape out of a loaded record into a buffer of the caller's. A table gives
// S_FALSE and leaves that buffer as it was.
HRESULT RecordStore::GetShapeBufferFromRowBuffer(const RowRecord_st* record,
                                                 StorageBuffer_st* buffer) const {
  if (!record || !buffer) return E_POINTER;
  if (Layout().shapeIndex < 0) return S_FALSE;
  if (!record->buffer) return E_FAIL;
  std::span<const uint8_t> stored;
  if (!codec_.StoredShape({record->buffer->data, static_cast<size_t>(record->buffer->length)},
                          stored)) {
    return E_FAIL;
  }
  const auto length = static_cast<uint32_t>(stored.size());
  RETURN_IF_FAILED(ResizeStorageBuffer(buffer, static_cast<int32_t>(length)));
  if (length > 0) std::memcpy(buffer->data, stored.data(), length);
  buffer->length = static_cast<int32_t>(length);
  return S_OK;
}

HRESULT RecordStore::ReadRecord(RowRecord_st* record, std::span<tagFieldValue> values,
                                std::span<const int32_t> fieldMap, IGeometry* geometry,
                                IBlobStream* blobStream) {
  return codec_.Decode(record, values, fieldMap, geometry, blobStream);
}

// Encodes the values and puts the result in the record's buffer, creating one if there is none.
// Storing to the swap file is left to the caller.
HRESULT RecordStore::WriteRecord(std::span<tagFieldValue> values, RowRecord_st* record,
                                 std::span<const int32_t> fieldMap) {
  if (!record) return E_POINTER;
  int64_t oid = record->oid;
  // The image is built apart from the record, so a value that cannot be encoded leaves the old
  // bytes untouched.
  RETURN_IF_FAILED(codec_.Encode(values, fieldMap, record->buffer, &oid));
  const std::span<const uint8_t> image = codec_.Image();
  bool created = false;
  if (!record->buffer) {
    record->buffer = CreateStorageBuffer();
    if (!record->buffer) return E_OUTOFMEMORY;
    created = true;
  }
  if (HRESULT grown = ResizeStorageBuffer(record->buffer, static_cast<int32_t>(image.size()));
      FAILED(grown)) {
    // Only a buffer created here is freed; one that was there before keeps its old image.
    if (created) {
      FreeStorageBuffer(record->buffer);
      record->buffer = nullptr;
    }
    return grown;
  }
  if (!image.empty()) std::memcpy(record->buffer->data, image.data(), image.size());
  record->buffer->length = static_cast<int32_t>(image.size());
  // The id is taken over last, so a failed write leaves the record with the one it had.
  record->oid = oid;
  return S_OK;
}

}  // namespace morvath
