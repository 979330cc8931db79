#pragma once

#include <cstdint>
#include <span>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IFields;
struct IGeometry;
struct ITable;

/// One value of a row. A row keeps these in one array, which storage reads and fills in place.
struct tagFieldValue {
  VARIANT value;
  uint32_t length;  ///< characters of a text; filled only by storage that needs it
};

/// Turns a stored shape into a geometry, when a row is first asked for it.
struct IShapeDecoder : IUnknown {
  static constexpr GUID kId = "{7E74BD4C-DB6E-49CB-9DAC-D67BB57619FA}"_guid;

  virtual HRESULT DecodeShape(std::span<const uint8_t> stored, IGeometry** shape) = 0;
  /// The same, but the decoder may fill `spare`, when given, and hand it out rather than make a
  /// geometry: it is one that no one else holds, which a row let go of for its next shape.
  virtual HRESULT DecodeShapeInto(std::span<const uint8_t> stored, IGeometry* spare,
                                  IGeometry** shape) = 0;
};
using IShapeDecoderPtr = ComPtr<IShapeDecoder>;

/// How a table or cursor sets up a row object and reaches its value records.
struct IRowBufferState : IUnknown {
  static constexpr GUID kId = "{49643E31-2423-11D1-8805-0000F877762D}"_guid;

  /// Gives the row one null value record for each fetched field: those that the fields'
  /// `IFieldsSubset` maps, or all of them. The row holds the table, which may be null.
  virtual HRESULT Init(ITable* table, int32_t oidFieldIndex, IFields* fields) = 0;
  /// Forgets changes, originals, rule markers and a deferred shape, so that a recycling cursor can
  /// fill the records with the next row. The values stay.
  virtual HRESULT Recycle() = 0;
  /// The fields that the row was built on. They always answer `IFieldsSubset`.
  virtual HRESULT get_RowFields(IFields** fields) = 0;
  /// The value records. The row owns them and their contents, and they stay at this address.
  /// Whoever replaces a value clears the old one; no change is noted. Decodes a deferred shape.
  virtual HRESULT GetValueRecords(std::span<tagFieldValue>* records) = 0;
  /// Attaches a memory blob stream to the value records, without handing them over.
  virtual HRESULT putref_ValueStore(IUnknown* store) = 0;
  /// Keeps a copy of the stored bytes as the value of a geometry field, decoded on first use.
  virtual HRESULT DeferShape(int32_t index, IShapeDecoder* decoder,
                             std::span<const uint8_t> stored) = 0;
  /// Refuses changed values that storage must not take: text longer than its field, and null in
  /// a field that is not nullable.
  virtual HRESULT CheckValues() = 0;
  virtual HRESULT get_IsDeleted(VARIANT_BOOL* deleted) = 0;
  /// True marks a row as newly created and not deleted: its next `Store` announces a creation.
  virtual HRESULT put_NeedsStore(VARIANT_BOOL needsStore) = 0;
};
using IRowBufferStatePtr = ComPtr<IRowBufferState>;

/// Sets values whether or not their fields are editable. They are converted and noted as changed.
struct IRowBufferImpl : IUnknown {
  static constexpr GUID kId = "{A1EC2E2B-33D9-11D3-9F6A-00C04F6BDF0C}"_guid;

  virtual HRESULT put_InternalValue(int32_t index, const VARIANT& value) = 0;
  virtual HRESULT put_InternalObjectID(int64_t oid) = 0;
  virtual HRESULT put_InternalGlobalID(int32_t index, TextView globalId) = 0;
};
using IRowBufferImplPtr = ComPtr<IRowBufferImpl>;

/// Overrules what a row has noted about its changes.
struct IRowBufferChangeMarks : IUnknown {
  static constexpr GUID kId = "{648165E0-A400-47E8-97AC-639066752904}"_guid;

  /// Sets both the field's changed flag and its change state.
  virtual HRESULT put_FieldChanged(int32_t index, VARIANT_BOOL changed) = 0;
  virtual HRESULT put_AllFieldsChanged(VARIANT_BOOL changed) = 0;
};
using IRowBufferChangeMarksPtr = ComPtr<IRowBufferChangeMarks>;

inline constexpr int32_t kFieldUnchanged = 0;
inline constexpr int32_t kFieldChanged = 1;

/// The changes that storage has not seen yet. In an edit session they outlast `Store`.
struct IRowChangeState : IUnknown {
  static constexpr GUID kId = "{E5EEBC87-C462-11D3-9F6B-00C04F6BDDD9}"_guid;

  /// `kFieldChanged` or `kFieldUnchanged`.
  virtual HRESULT get_FieldChangeState(int32_t index, int32_t* state) = 0;
  virtual HRESULT ClearChangeState() = 0;
  virtual HRESULT get_HasChanges(VARIANT_BOOL* hasChanges) = 0;
};
using IRowChangeStatePtr = ComPtr<IRowChangeState>;

/// A row's part in the editing pipeline and in attribute rules.
struct IRowInternal : IUnknown {
  static constexpr GUID kId = "{710D797E-3C47-11D2-992B-0000F80372B4}"_guid;

  /// The row was written: its current values become its originals.
  virtual HRESULT NotifyWritten() = 0;
  virtual HRESULT NotifyDeleted() = 0;
  /// Writes the row without notifications. With `skipRules`, no attribute rule runs on it either.
  virtual HRESULT StoreInternal(VARIANT_BOOL skipRules) = 0;

  /// Whether the rules of a type have run on the present values. The row clears both markers at
  /// its first change after a write has ended.
  virtual HRESULT get_CalculationRulesDone(VARIANT_BOOL* done) = 0;
  virtual HRESULT put_CalculationRulesDone(VARIANT_BOOL done) = 0;
  virtual HRESULT get_ConstraintRulesDone(VARIANT_BOOL* done) = 0;
  virtual HRESULT put_ConstraintRulesDone(VARIANT_BOOL done) = 0;
  /// Bracket a write and its events, successful or not; `RowWriteScope` pairs them.
  virtual HRESULT BeginWrite() = 0;
  virtual HRESULT EndWrite() = 0;

  /// The three flags of the validation-status field. S_FALSE for a row without that field.
  virtual HRESULT get_CalculationRequired(VARIANT_BOOL* required) = 0;
  virtual HRESULT put_CalculationRequired(VARIANT_BOOL required) = 0;
  virtual HRESULT get_ValidationRequired(VARIANT_BOOL* required) = 0;
  virtual HRESULT put_ValidationRequired(VARIANT_BOOL required) = 0;
  virtual HRESULT get_HasValidationErrors(VARIANT_BOOL* hasErrors) = 0;
  virtual HRESULT put_HasValidationErrors(VARIANT_BOOL hasErrors) = 0;
};
using IRowInternalPtr = ComPtr<IRowInternal>;

/// Tells a new feature object where its shape is.
struct IFeatureBufferInit : IUnknown {
  static constexpr GUID kId = "{956A4E52-2482-11D1-89D8-006097AFF44E}"_guid;

  virtual HRESULT put_ShapeFieldIndex(int32_t index) = 0;
};
using IFeatureBufferInitPtr = ComPtr<IFeatureBufferInit>;

/// Tells a feature object which fields follow the area and length of its shape; -1 for none.
struct IFeatureMeasureFields : IUnknown {
  static constexpr GUID kId = "{6F7766D0-EAF3-4636-B3F0-C04D827EAAE1}"_guid;

  virtual HRESULT SetMeasureFieldIndexes(int32_t areaIndex, int32_t lengthIndex) = 0;
};
using IFeatureMeasureFieldsPtr = ComPtr<IFeatureMeasureFields>;

/// Sets the shape whether or not its field is editable.
struct IFeatureBufferInternal : IUnknown {
  static constexpr GUID kId = "{B551D586-362D-11D3-9FA1-00C04F6BDD84}"_guid;

  virtual HRESULT putref_InternalShape(IGeometry* shape) = 0;
};
using IFeatureBufferInternalPtr = ComPtr<IFeatureBufferInternal>;

/// Answered by a row that stands in for a row of another table. Preferred to `IRow` when present.
struct IUnderlyingRow : IUnknown {
  static constexpr GUID kId = "{C57614A2-E548-40EE-A16F-72D0B43C10D2}"_guid;

  virtual HRESULT get_UnderlyingTable(ITable** table) = 0;
  virtual HRESULT put_UnderlyingValue(int32_t index, const VARIANT& value) = 0;
};
using IUnderlyingRowPtr = ComPtr<IUnderlyingRow>;

/// Answered by a new row that may have to keep more than its object id when it is inserted.
struct IRowInsertMode : IUnknown {
  static constexpr GUID kId = "{43C5E5EA-36C6-4194-A735-04E33B8BBFE5}"_guid;

  /// True sends the row through `ICursorPreservingInsert`.
  virtual HRESULT get_PreservesIdentity(VARIANT_BOOL* preserves) = 0;
};
using IRowInsertModePtr = ComPtr<IRowInsertMode>;

}  // namespace morvath
