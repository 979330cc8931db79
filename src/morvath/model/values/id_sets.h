#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

/// Object ids in ascending order.
struct IEnumIDs : IUnknown {
  static constexpr GUID kId = "{7D84B001-1521-11D2-89ED-006097AFF44E}"_guid;
  static constexpr GUID kAlsoId = "{878EB7D4-A421-41BB-A693-F2CC93BC3B77}"_guid;

  /// S_FALSE and -1 after the last id.
  virtual HRESULT Next(int64_t* id) = 0;
  virtual HRESULT Reset() = 0;
};
using IEnumIDsPtr = ComPtr<IEnumIDs>;

/// A set of object ids, with one built-in cursor that gives them in ascending order.
struct IFIDSet : IUnknown {
  static constexpr GUID kId = "{D79BDAF1-CAA8-11D2-B2BE-0000F878229E}"_guid;
  static constexpr GUID kAlsoId = "{6BC5A056-95EA-4F9C-A4CC-BDB486EF91A1}"_guid;

  /// S_FALSE for a member; fails for a negative id.
  virtual HRESULT Add(int64_t id) = 0;
  /// Adds the ids of a VT_ARRAY of VT_I4 or VT_I8, passing over negative ones.
  virtual HRESULT AddSafeArray(const VARIANT& ids) = 0;
  /// S_FALSE when the id is no member.
  virtual HRESULT Delete(int64_t id) = 0;
  virtual HRESULT Find(int64_t id, VARIANT_BOOL* found) = 0;
  /// S_FALSE and -1 after the last id.
  virtual HRESULT Next(int64_t* id) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Count(int64_t* count) = 0;
  virtual HRESULT SetEmpty() = 0;
  /// A walk over the live set with a cursor of its own.
  virtual HRESULT get_IDs(IEnumIDs** ids) = 0;
};
using IFIDSetPtr = ComPtr<IFIDSet>;

// Ids are 64 bits wide throughout, so the 64-bit interfaces are the same ones under a second id.
using IEnumIDs64 = IEnumIDs;
using IEnumIDs64Ptr = IEnumIDsPtr;
using IFIDSet64 = IFIDSet;
using IFIDSet64Ptr = IFIDSetPtr;

/// Each operation makes a new set and leaves both operands, and their cursors, as they are.
struct IFIDSetOperator : IUnknown {
  static constexpr GUID kId = "{ED3C0C61-0C11-49E1-9D71-F3D2CAFF085F}"_guid;

  virtual HRESULT Union(IFIDSet* other, IFIDSet** result) = 0;
  virtual HRESULT Intersect(IFIDSet* other, IFIDSet** result) = 0;
  virtual HRESULT Difference(IFIDSet* other, IFIDSet** result) = 0;
  virtual HRESULT SymmetricDifference(IFIDSet* other, IFIDSet** result) = 0;
};
using IFIDSetOperatorPtr = ComPtr<IFIDSetOperator>;

/// A set of GUIDs, with one built-in cursor that gives them in no particular order.
struct IGUIDSet : IUnknown {
  static constexpr GUID kId = "{747BDAF1-CAA8-11D2-B2BE-0000F878229E}"_guid;

  virtual HRESULT Add(const GUID& guid) = 0;
  virtual HRESULT Delete(const GUID& guid) = 0;
  virtual HRESULT Find(const GUID& guid, VARIANT_BOOL* found) = 0;
  /// S_FALSE and the null GUID after the last member.
  virtual HRESULT Next(GUID* guid) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Count(int32_t* count) = 0;
  virtual HRESULT SetEmpty() = 0;
  /// Makes room for `count` members.
  virtual HRESULT SetReserve(int32_t count) = 0;
};
using IGUIDSetPtr = ComPtr<IGUIDSet>;

/// GUID sets each kept under an integer index, with one built-in cursor that gives them in
/// ascending index order.
struct IIndexedGUIDSets : IUnknown {
  static constexpr GUID kId = "{3C1E7A52-9B64-4F08-A2D7-5E8F01B6C943}"_guid;

  virtual HRESULT get_Count(int32_t* count) = 0;
  /// Replaces a set already under that index.
  virtual HRESULT Add(int32_t index, IGUIDSet* set) = 0;
  /// S_FALSE and null when nothing is under the index.
  virtual HRESULT Find(int32_t index, IGUIDSet** set) = 0;
  /// S_FALSE, -1 and null after the last set.
  virtual HRESULT Next(int32_t* index, IGUIDSet** set) = 0;
  virtual HRESULT Reset() = 0;
};
using IIndexedGUIDSetsPtr = ComPtr<IIndexedGUIDSets>;

}  // namespace morvath
