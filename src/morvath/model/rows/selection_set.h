#pragma once

#include <cstdint>
#include <span>

#include "morvath/model/enums/query_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct ICursor;
struct IEnumIDs;
struct IFIDSet;
struct IName;
struct IQueryFilter;
struct ITable;
struct IWorkspace;

/// Some rows of one table, known by their object ids.
struct ISelectionSet : IUnknown {
  static constexpr GUID kId = "{F7AD47D1-D55E-11D1-8882-0000F877762D}"_guid;

  virtual HRESULT get_FullName(IName** name) = 0;
  virtual HRESULT get_Target(ITable** table) = 0;
  virtual HRESULT MakePermanent() = 0;
  virtual HRESULT get_Count(int64_t* count) = 0;
  virtual HRESULT Add(int64_t oid) = 0;
  virtual HRESULT AddList(int64_t count, const int64_t* oids) = 0;
  virtual HRESULT RemoveList(int64_t count, const int64_t* oids) = 0;
  virtual HRESULT Combine(ISelectionSet* other, qeltSetOperation operation,
                          ISelectionSet** result) = 0;
  /// The selected rows that pass the filter, which may be null.
  virtual HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) = 0;
  virtual HRESULT Select(IQueryFilter* filter, qeltSelectionType type, qeltSelectionOption option,
                         IWorkspace* container, ISelectionSet** selection) = 0;
  /// Drops the ids whose rows no longer exist.
  virtual HRESULT Refresh() = 0;
  virtual HRESULT get_IDs(IEnumIDs** ids) = 0;
};
using ISelectionSetPtr = ComPtr<ISelectionSet>;

struct ISelectionSet3 : Extends<ISelectionSet> {
  static constexpr GUID kId = "{098AF83F-8390-11D4-9FD1-00C04F6BDF0C}"_guid;

  virtual HRESULT Update(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) = 0;
};
using ISelectionSet3Ptr = ComPtr<ISelectionSet3>;

/// Ids are 64 bits wide throughout, so this adds nothing.
struct ISelectionSet64 : Extends<ISelectionSet3> {
  static constexpr GUID kId = "{20A3C6EA-9D1B-48C2-B787-0B53A47F1537}"_guid;
};
using ISelectionSet64Ptr = ComPtr<ISelectionSet64>;

/// Fills a new selection set.
struct ISelectionSetInit : IUnknown {
  static constexpr GUID kId = "{F87875E1-D8B4-11D1-89EA-006097AFF44E}"_guid;

  virtual HRESULT InitEmpty(ITable* target) = 0;
  virtual HRESULT Init(ITable* target, IQueryFilter* filter, qeltSelectionType type,
                       qeltSelectionOption option, IWorkspace* container) = 0;
  virtual HRESULT InitFromCursor(ITable* target, ICursor* cursor, qeltSelectionOption option,
                                 IWorkspace* container) = 0;
};
using ISelectionSetInitPtr = ComPtr<ISelectionSetInit>;

using ISelectionSetImpl = ISelectionSetInit;

/// Where a selection set keeps its ids.
struct IFIDSetSelectionImpl : IUnknown {
  static constexpr GUID kId = "{D0863FA7-693C-4C40-851B-8A9646BAABF9}"_guid;

  virtual HRESULT get_HasFIDSet(VARIANT_BOOL* hasSet) = 0;
  /// The selection's own set, not a copy.
  virtual HRESULT get_FIDSet(IFIDSet** ids) = 0;
  virtual HRESULT get_HasKeysetTable(VARIANT_BOOL* hasTable) = 0;
};
using IFIDSetSelectionImplPtr = ComPtr<IFIDSetSelectionImpl>;

/// Answered by a selection set that the database holds.
struct ISelectionText : IUnknown {
  static constexpr GUID kId = "{FA88BF93-D800-11D2-9F35-00C04F6BDDD9}"_guid;

  /// The text by which a query definition of the same workspace refers to the selection.
  virtual HRESULT get_SelectionText(BSTR* text) = 0;
};
using ISelectionTextPtr = ComPtr<ISelectionText>;

/// Adds rows to a selection by their global ids.
struct ISelectionSetGlobalIDs : IUnknown {
  static constexpr GUID kId = "{D9C940B1-BC29-43B3-BE12-DF0783D766D5}"_guid;

  /// Ids that no row of the target carries are passed over. A target without global ids gives
  /// E_UNEXPECTED.
  virtual HRESULT AddGlobalIDs(std::span<const GUID> globalIds) = 0;
};
using ISelectionSetGlobalIDsPtr = ComPtr<ISelectionSetGlobalIDs>;

}  // namespace morvath
