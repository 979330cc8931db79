#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

/// A list of objects, counted from 0. Elements may be null. A bad index gives E_INVALIDARG.
struct IArray : IUnknown {
  static constexpr GUID kId = "{AAFB54D9-AAF8-11D2-87F3-0000F8751720}"_guid;

  virtual HRESULT get_Count(int32_t* count) = 0;
  virtual HRESULT get_Element(int32_t index, IUnknown** element) = 0;
  virtual HRESULT Add(IUnknown* element) = 0;
  /// `index` may equal the count, which appends.
  virtual HRESULT Insert(int32_t index, IUnknown* element) = 0;
  virtual HRESULT Remove(int32_t index) = 0;
  virtual HRESULT RemoveAll() = 0;
};
using IArrayPtr = ComPtr<IArray>;

/// Objects in the order they were added, each held once by identity, with one built-in cursor.
/// Members may be added and removed during a walk.
struct ISet : IUnknown {
  static constexpr GUID kId = "{33848E02-983B-11D1-8463-0000F875B9C6}"_guid;

  virtual HRESULT get_Count(int32_t* count) = 0;
  /// Adding a member again changes nothing.
  virtual HRESULT Add(IUnknown* member) = 0;
  /// S_FALSE when the object is no member.
  virtual HRESULT Remove(IUnknown* member) = 0;
  virtual HRESULT RemoveAll() = 0;
  virtual HRESULT Find(IUnknown* member, VARIANT_BOOL* found) = 0;
  /// S_FALSE and null after the last member.
  virtual HRESULT Next(IUnknown** member) = 0;
  virtual HRESULT Reset() = 0;
};
using ISetPtr = ComPtr<ISet>;

/// A walk over the entries that an indexed object set had when the walk was made.
struct IEnumIndexedObject : IUnknown {
  static constexpr GUID kId = "{A14180F2-D36D-4973-AA8A-AD6B3AD6CA01}"_guid;

  /// S_FALSE and null after the last entry.
  virtual HRESULT Next(int64_t* id, IUnknown** object) = 0;
  virtual HRESULT Reset() = 0;
};
using IEnumIndexedObjectPtr = ComPtr<IEnumIndexedObject>;

/// Objects keyed by a 64-bit id, usually rows by their object id.
struct IIndexedObjectSet : IUnknown {
  static constexpr GUID kId = "{A88F2DD2-A371-11D1-885C-0000F877762D}"_guid;

  virtual HRESULT get_Count(int32_t* count) = 0;
  /// S_FALSE when the id is taken; the first object stays.
  virtual HRESULT Add(int64_t id, IUnknown* object) = 0;
  /// S_FALSE and null when the id is absent.
  virtual HRESULT Find(int64_t id, IUnknown** object) = 0;
  /// S_FALSE when the id is absent.
  virtual HRESULT Remove(int64_t id) = 0;
  virtual HRESULT RemoveAll() = 0;
  /// The entries by ascending id.
  virtual HRESULT get_Entries(IEnumIndexedObject** entries) = 0;
};
using IIndexedObjectSetPtr = ComPtr<IIndexedObjectSet>;

}  // namespace morvath
