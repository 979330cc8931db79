#pragma once

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IArray;
struct IEnumBSTR;

/// A named, ordered list of fields of a class, whose values depend on one another.
struct IFieldGroup : IUnknown {
  static constexpr GUID kId = "{2F7F6446-7F4F-406D-8AC8-07921AEB9363}"_guid;

  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT get_FieldCount(int32_t* count) = 0;
  virtual HRESULT get_FieldName(int32_t position, BSTR* name) = 0;
  /// -1 when the group lacks the field.
  virtual HRESULT FindField(TextView name, int32_t* position) = 0;
  virtual HRESULT get_FieldNames(IEnumBSTR** names) = 0;
  /// Whether only the combinations that contingent values list are allowed.
  virtual HRESULT get_IsEditingRestricted(VARIANT_BOOL* restrictive) = 0;
};
using IFieldGroupPtr = ComPtr<IFieldGroup>;

struct IFieldGroupEdit : Extends<IFieldGroup> {
  static constexpr GUID kId = "{977D604F-E12F-4F35-B4BD-223D8B94279A}"_guid;

  virtual HRESULT put_Name(TextView name) = 0;
  virtual HRESULT AddField(TextView name) = 0;
  virtual HRESULT InsertField(int32_t position, TextView name) = 0;
  virtual HRESULT RemoveField(int32_t position) = 0;
  virtual HRESULT put_IsEditingRestricted(VARIANT_BOOL restrictive) = 0;
};
using IFieldGroupEditPtr = ComPtr<IFieldGroupEdit>;

struct IEnumFieldGroup : IUnknown {
  static constexpr GUID kId = "{EB9D806E-4D36-4A94-8C47-FD6D2D0AE9DC}"_guid;

  virtual HRESULT Next(IFieldGroup** group) = 0;
  virtual HRESULT Reset() = 0;
};
using IEnumFieldGroupPtr = ComPtr<IEnumFieldGroup>;

/// The field groups of one class.
struct IFieldGroupList : IUnknown {
  static constexpr GUID kId = "{D258B0CA-B65A-46DE-BAC2-6CF382DB8503}"_guid;

  /// Refuses a name that is taken.
  virtual HRESULT Add(IFieldGroup* group) = 0;
  virtual HRESULT Remove(TextView name) = 0;
  virtual HRESULT Replace(TextView oldName, IFieldGroup* group) = 0;
  virtual HRESULT get_FieldGroups(IEnumFieldGroup** groups) = 0;
  /// Null when there is no such group.
  virtual HRESULT Find(TextView name, IFieldGroup** group) = 0;
  virtual HRESULT RemoveAll() = 0;
  /// Renames a field in every group that has it.
  virtual HRESULT RenameField(TextView oldName, TextView newName) = 0;
  /// The groups as a data element keeps them.
  virtual HRESULT get_StoredForm(IArray** descriptions) = 0;
};
using IFieldGroupListPtr = ComPtr<IFieldGroupList>;

}  // namespace morvath
