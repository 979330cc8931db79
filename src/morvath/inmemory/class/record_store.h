#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "morvath/inmemory/class/oid_index.h"
#include "morvath/inmemory/class/record_codec.h"
#include "morvath/inmemory/class/record_pool.h"
#include "morvath/inmemory/class/record_swap.h"
#include "morvath/inmemory/class/swap_file.h"
#include "morvath/model/enums/field_types.h"
#include "morvath/model/geometry/wks.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/platform/com/com_ptr.h"

namespace morvath {

class GeometryPacking;
struct IBlobStream;
struct IEnvelope;
struct IFIDSet;
struct IGeometry;

/// What the record store asks of the class that holds it.
class RecordStoreHost {
 public:
  virtual ~RecordStoreHost() = default;

  /// Whether changes go to the undo log.
  virtual bool IsEditing() const = 0;
  /// Notes a change: `saved` is a record of the undo pool (null for an insertion), `oid` is -1
  /// when the saved record carries it, `kind` one of the `kRecordChange…`. An update and a
  /// deletion are noted before they are carried out, an insertion after it. A failure refuses
  /// the change.
  virtual HRESULT LogChange(RowRecord_st* saved, int64_t oid, int32_t kind) = 0;
  /// Grows the class's extent by a shape that was written.
  virtual HRESULT ExpandExtent(IGeometry* shape) = 0;
};

inline constexpr int32_t kRecordChangeUpdate = 1;
inline constexpr int32_t kRecordChangeInsert = 2;
inline constexpr int32_t kRecordChangeDelete = 3;

/// The rows of an in-memory class as records keyed by object id: each an object id with the byte
/// image of the other values (`RecordCodec`), in record slots (`RecordPool`), with an ordered index
/// by id (`OidIndex`), the images in memory or in a swap file (`RecordSwap`). Values come and go as
/// arrays of `tagFieldValue`; a field map, when given, holds for each field of the class its entry
/// in the array, or -1 for a field that is not given. Without a map field i is entry i.
class RecordStore {
 public:
  /// Shapes are stored in the forms of `packing`; both stay the caller's.
  RecordStore(RecordStoreHost& host, GeometryPacking& packing);
  ~RecordStore();
  RecordStore(const RecordStore&) = delete;
  RecordStore& operator=(const RecordStore&) = delete;

  /// Sets the fields of the images. Only while the store is empty.
  HRESULT SetLayout(RecordLayout layout);
  const RecordLayout& Layout() const { return codec_.Layout(); }
  /// Appends a field of `type` to the layout and `value`, tagged, to every live record. Every
  /// buffer is grown before any record changes, so that short memory changes nothing; when a
  /// swap file fails, the records already rewritten and the layout are put back. The undo pool
  /// must be empty.
  HRESULT AppendField(qeltFieldType type, const VARIANT& value);
  /// Takes the field's tagged value out of every live record and the field out of the layout,
  /// whose object-id and shape indexes move down past it. Neither of those two can go. When a
  /// swap file fails, the records already rewritten get the value back. The undo
  /// pool must be empty.
  HRESULT RemoveField(int32_t field);
  /// Shapes are read in the older form, as a stream of the first version left them.
  void SetOlderPacking(bool older) { codec_.SetOlderPacking(older); }

  int32_t GetRowCount() const { return live_.UsedCount(); }
  int64_t HighestOID() const { return highestOid_; }
  /// Lets `InsertRecord` count from 1 again.
  void ResetOIDs() { highestOid_ = 0; }
  void RaiseHighestOID(int64_t oid) { highestOid_ = std::max(highestOid_, oid); }

  /// With a swap file the record's image is loaded into the one swap buffer, which the record then
  /// points at until the next load.
  HRESULT GetRecordByOID(int64_t oid, RowRecord_st** record);

  /// Moves every image into a swap file on a new private name, or back into memory. E_FAIL in an
  /// edit session; kErrorFileIO when the file fails.
  HRESULT SetUseSwapFile(bool on);
  bool UsesSwapFile() const { return swap_.Active(); }
  SwapFile* Swap() const { return swap_.File(); }
  /// At the end of an edit session: compacts a swap file with holes and renumbers the records.
  HRESULT CompactSwapFile();
  /// A copy of the record's image, its object id first.
  HRESULT GetImage(int64_t oid, std::vector<uint8_t>& image);
  /// Takes a whole image as `GetImage` gives it, without logging it. E_FAIL when its values do
  /// not fill it exactly; kErrorRowAlreadyExists for an id that is present.
  HRESULT InsertImage(std::span<const uint8_t> image);
  /// Every object id, in slot order.
  HRESULT GetRowIDs(IFIDSet** ids) const;
  /// The ids of the records whose shape is not empty and whose extent meets `envelope`; an empty
  /// set for a null envelope. E_FAIL for a table.
  HRESULT GetRowIDsFromEnvelope(IEnvelope* envelope, IFIDSet** ids);
  /// The ids from `first` to `last`, both included, in ascending order.
  std::vector<int64_t> IDsInRange(int64_t first, int64_t last) const;

  /// Ids to visit, fixed when the enumeration starts.
  struct RecordEnumState {
    std::vector<int64_t> ids;
    int64_t position = -1;  ///< -1 when finished
  };
  /// Every record in ascending id order, up to the highest id when the walk started; cheaper than
  /// looking each id up. Records that go meanwhile are skipped, and those that come meanwhile are
  /// visited if the walk has not passed their id.
  using RecordWalk = OidIndex::Walk;
  void StartWalk(RecordWalk& walk) { byOid_.StartWalk(walk); }
  /// S_FALSE at the end. The record's image is loaded.
  HRESULT NextWalk(RecordWalk& walk, int64_t* oid, RowRecord_st** record);

  /// All records in ascending id order, or those of `ids` in its order.
  HRESULT RecordEnum(RecordEnumState& state, IFIDSet* ids) const;
  /// S_FALSE at the end. Ids that are gone meanwhile are skipped.
  HRESULT NextRecordEnum(RecordEnumState& state, int64_t* oid, std::span<tagFieldValue> values,
                         std::span<const int32_t> fieldMap, IGeometry* geometry,
                         IBlobStream* blobStream);

  HRESULT GetValues(int64_t oid, std::span<tagFieldValue> values, std::span<const int32_t> fieldMap,
                    IGeometry* geometry, IBlobStream* blobStream);
  /// Replaces the values of the fields given; the others keep their stored bytes.
  HRESULT PutValues(int64_t oid, std::span<tagFieldValue> values,
                    std::span<const int32_t> fieldMap);
  /// Every field must be given. The object id is written into the array. An id that is present
  /// already is kErrorRowAlreadyExists; on any failure nothing is kept.
  HRESULT InsertRecordWithOID(std::span<tagFieldValue> values, std::span<const int32_t> fieldMap,
                              int64_t oid);
  /// Takes the id after the highest seen; `oid` is -1 on failure.
  HRESULT InsertRecord(std::span<tagFieldValue> values, std::span<const int32_t> fieldMap,
                       int64_t* oid);
  /// In an edit session the record's image goes to the undo log.
  HRESULT DeleteRecord(int64_t oid);
  /// Frees every record and both pools. Ids go on from the highest seen.
  void DeleteAllRecords();

  /// Puts a record of the undo pool back as a live record, image and all, and frees its slot.
  HRESULT RestoreRecord(RowRecord_st* saved);
  /// Takes the live record out of the store into the undo pool, image and all. Its place in the
  /// id index is kept until `ClearUndoPool`, so that putting it back moves no other.
  HRESULT MoveToUndoPool(int64_t oid, RowRecord_st** saved);
  /// Exchanges the images of a record of the undo pool and the live record with its id, so that
  /// doing it twice changes nothing.
  HRESULT SwapImages(RowRecord_st* saved);
  /// Frees every record of the undo pool with its image, and lets their places in the index go.
  void ClearUndoPool();
  /// A record of the undo pool holding a copy of `record`'s image, which the undo swap file keeps
  /// when the record's own image is in the swap file. kErrorFileIO when that file fails.
  HRESULT CopyToUndoPool(const RowRecord_st& record, RowRecord_st** saved);
  /// At the start of an edit session of a class that uses a swap file: a second one for the
  /// images that updates replace. E_FAIL when none can be had.
  HRESULT OpenUndoSwapFile() { return swap_.OpenUndo(); }
  void CloseUndoSwapFile() { swap_.CloseUndo(); }
  SwapFile* UndoSwap() const { return swap_.UndoFile(); }
  /// Frees a record of the undo pool with its image.
  void FreeUndoRecord(RowRecord_st* saved);

  HRESULT ReadRecord(RowRecord_st* record, std::span<tagFieldValue> values,
                     std::span<const int32_t> fieldMap, IGeometry* geometry,
                     IBlobStream* blobStream);
  /// The fields of the map as plain numbers, or S_FALSE; see `RecordCodec::ReadNumbers`.
  HRESULT ReadNumbers(const RowRecord_st& record, std::span<const int32_t> fieldMap,
                      std::span<std::optional<double>> numbers) const {
    return codec_.ReadNumbers(record, fieldMap, numbers);
  }
  HRESULT WriteRecord(std::span<tagFieldValue> values, RowRecord_st* record,
                      std::span<const int32_t> fieldMap);
  /// A new live record with the object id and the values of `oldRecord` (whose image must be
  /// loaded) and `shape` as its stored shape. It is not indexed by id yet; the caller does that
  /// once it has let go of the old record. With a swap file it points at the swap buffer.
  HRESULT CreateNewRecordFromOld(const RowRecord_st* oldRecord, std::span<const uint8_t> shape,
                                 RowRecord_st** newRecord);
  /// Indexes a record that `CreateNewRecordFromOld` built, as an insertion that an edit session
  /// logs; with a swap file its image, which must still be in the swap buffer, goes to the file.
  /// The record it was built from must be gone: kErrorRowAlreadyExists while its id is present.
  /// On any failure the new record is discarded.
  HRESULT InsertNewRecord(RowRecord_st* newRecord);
  /// Frees a live record that is not indexed, such as one that `CreateNewRecordFromOld` built.
  void DiscardNewRecord(RowRecord_st* newRecord);
  /// S_FALSE for a table. Copies the stored shape of the record into `buffer`.
  HRESULT GetShapeBufferFromRowBuffer(const RowRecord_st* record, StorageBuffer_st* buffer) const;

  /// The fields of type Date, DateOnly and TimeOnly, by index.
  const std::unordered_map<int32_t, qeltFieldType>& GetDatetimeFieldIndexAndTypeMap() const {
    return codec_.DatetimeFields();
  }
  void RebuildDatetimeFieldIndexAndTypeMap() { codec_.RebuildDatetimeFields(); }

  /// Frees the image of a record whose image is in memory.
  static void FreeRecord(RowRecord_st* record);

 private:
  HRESULT CheckOID(int64_t oid) const;
  /// Hands the image of each of the first `records` live records, in slot order, to `mend` with
  /// its position, and writes back those it answers true for: what puts back a change of layout
  /// that failed part way. Each mended image fits the room it had before the change, so only a
  /// failing disk can stop this; a record it cannot reach keeps the changed image.
  template <class Mend>
  void MendImages(int32_t records, Mend&& mend);

  RecordStoreHost& host_;
  GeometryPacking& packing_;
  RecordCodec codec_;

  RecordPool live_;
  RecordPool undo_;
  OidIndex byOid_;
  int64_t highestOid_ = 0;

  RecordSwap swap_;
};

}  // namespace morvath
