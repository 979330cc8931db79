#pragma once

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IEnumBSTR;
struct IEnumFieldGroup;
struct IFieldGroup;
struct ILongArray;
struct IMemoryBlobStream;
struct ISet;
struct IStringArray;
struct ITable;

/// What a contingent value allows in one field.
enum qeltContingentValueType : int32_t {
  qeltContingentValueAny = 1,
  qeltContingentValueNull = 2,
  qeltContingentValueCode = 3,
  qeltContingentValueRange = 4,
};

/// One allowed combination of values of a field group. Positions follow the group's fields.
struct IContingentValue : IUnknown {
  static constexpr GUID kId = "{BC003034-4F15-4EDE-99A8-16E57A5653C4}"_guid;

  /// Above 0 once a set has taken the value.
  virtual HRESULT get_ID(int32_t* id) = 0;
  virtual HRESULT get_FieldGroupName(BSTR* name) = 0;
  virtual HRESULT get_SubtypeCode(int32_t* code) = 0;
  virtual HRESULT get_ValueType(int32_t position, qeltContingentValueType* type) = 0;
  virtual HRESULT get_Code(int32_t position, VARIANT* code) = 0;
  virtual HRESULT GetRange(int32_t position, double* minimum, double* maximum) = 0;
  virtual HRESULT get_IsRetired(VARIANT_BOOL* retired) = 0;
  virtual HRESULT get_ValueCount(int32_t* count) = 0;
};
using IContingentValuePtr = ComPtr<IContingentValue>;

struct IContingentValueEdit : Extends<IContingentValue> {
  static constexpr GUID kId = "{1EA6DEB1-CFA8-495F-BDEF-CFB9B75C5130}"_guid;

  virtual HRESULT putref_FieldGroup(IFieldGroup* group) = 0;
  virtual HRESULT put_ID(int32_t id) = 0;
  virtual HRESULT put_SubtypeCode(int32_t code) = 0;
  virtual HRESULT SetAny(int32_t position) = 0;
  virtual HRESULT SetNull(int32_t position) = 0;
  virtual HRESULT SetCode(int32_t position, const VARIANT& code) = 0;
  virtual HRESULT SetRange(int32_t position, double minimum, double maximum) = 0;
  virtual HRESULT put_IsRetired(VARIANT_BOOL retired) = 0;
};
using IContingentValueEditPtr = ComPtr<IContingentValueEdit>;

struct IEnumContingentValue : IUnknown {
  static constexpr GUID kId = "{7ABA5051-116E-4B65-92DF-E59EF90A60A8}"_guid;

  virtual HRESULT Next(IContingentValue** value) = 0;
  virtual HRESULT Reset() = 0;
};
using IEnumContingentValuePtr = ComPtr<IEnumContingentValue>;

/// The `format` of a set's collection operations under which `collection` points to a
/// `std::vector<IContingentValuePtr>`.
inline constexpr int32_t kContingentValueVectorCollection = 0;

/// All contingent values of one class.
struct IContingentValueSet : IUnknown {
  static constexpr GUID kId = "{2E065812-B6A0-421A-9C27-42ADFF55D655}"_guid;

  virtual HRESULT Add(IContingentValue* value) = 0;
  /// Replaces the value that has the same id.
  virtual HRESULT Replace(IContingentValue* value) = 0;
  virtual HRESULT Delete(int32_t id) = 0;
  virtual HRESULT RemoveAll() = 0;
  virtual HRESULT get_IsEmpty(VARIANT_BOOL* empty) = 0;
  virtual HRESULT get_ContingentValues(IEnumContingentValue** values) = 0;

  /// Keep the values in step with their groups.
  virtual HRESULT OnFieldInserted(TextView groupName, int32_t position) = 0;
  virtual HRESULT OnFieldRemoved(TextView groupName, int32_t position) = 0;
  virtual HRESULT OnFieldsChanged(TextView groupName, IEnumBSTR* oldFields,
                                  IEnumBSTR* newFields) = 0;
  virtual HRESULT OnGroupDeleted(TextView groupName) = 0;
  virtual HRESULT OnGroupRenamed(TextView oldName, TextView newName) = 0;

  virtual HRESULT LoadFromStream(IUnknown* stream) = 0;
  virtual HRESULT SaveToStream(IMemoryBlobStream* stream) = 0;
  /// `format` says what `collection` points to; the set defines both.
  virtual HRESULT ReadFromCollection(int32_t format, void* collection) = 0;
  virtual HRESULT WriteToCollection(int32_t format, void* collection) = 0;
};
using IContingentValueSetPtr = ComPtr<IContingentValueSet>;

/// A class's field groups and contingent values.
struct IContingentValues : IUnknown {
  static constexpr GUID kId = "{982DA92E-7576-45A5-8AD5-341292DA26A0}"_guid;

  /// Null when there is no such group.
  virtual HRESULT FindFieldGroup(TextView name, IFieldGroup** group) = 0;
  virtual HRESULT get_FieldGroups(IEnumFieldGroup** groups) = 0;
  virtual HRESULT get_ContingentValues(IEnumContingentValue** values) = 0;
};
using IContingentValuesPtr = ComPtr<IContingentValues>;

struct IContingentValuesEdit : Extends<IContingentValues> {
  static constexpr GUID kId = "{AA8E424C-F55F-43F5-8646-F4171B7BEB9C}"_guid;

  virtual HRESULT AddFieldGroup(IFieldGroup* group) = 0;
  /// Position -1 appends.
  virtual HRESULT AddFieldToFieldGroup(TextView groupName, TextView fieldName,
                                       int32_t position) = 0;
  virtual HRESULT RemoveFieldFromFieldGroup(TextView groupName, TextView fieldName) = 0;
  virtual HRESULT DeleteFieldGroup(TextView groupName) = 0;
  /// Adds the values without an id, replaces the others, then deletes. Either may be null.
  virtual HRESULT AlterContingentValues(ISet* values, ILongArray* deletedIds) = 0;
  virtual HRESULT FieldGroupAltered(TextView oldName, IFieldGroup* group) = 0;
};
using IContingentValuesEditPtr = ComPtr<IContingentValuesEdit>;

struct IContingentValuesImpl : IUnknown {
  static constexpr GUID kId = "{FF94BCE9-8D59-4A63-9276-B2B7281DF13C}"_guid;

  virtual HRESULT ReadFromCollection(int32_t format, void* collection) = 0;
  virtual HRESULT WriteToCollection(int32_t format, void* collection) = 0;
  /// The class's own set; null when it is empty.
  virtual HRESULT GetContingentValueSet(IContingentValueSet** values) = 0;
  virtual HRESULT SetContingentValueSet(IContingentValueSet* values) = 0;

  virtual HRESULT ExportFieldGroupValues(TextView path) = 0;
  virtual HRESULT ExportContingentValues(TextView path, IStringArray** messages) = 0;
  /// These two only read the files.
  virtual HRESULT ImportContingentValues(TextView groupsPath, TextView valuesPath,
                                         IEnumFieldGroup** groups, IContingentValueSet** values,
                                         IStringArray** messages) = 0;
  virtual HRESULT ImportContingentValuesWithoutDuplicates(TextView groupsPath, TextView valuesPath,
                                                          IEnumFieldGroup** groups,
                                                          IContingentValueSet** values,
                                                          IStringArray** messages) = 0;
  /// These two also change the class.
  virtual HRESULT ImportContingentValuesAndUnionExisting(TextView groupsPath, TextView valuesPath,
                                                         IEnumFieldGroup** groups,
                                                         IContingentValueSet** values,
                                                         IStringArray** messages) = 0;
  virtual HRESULT ImportContingentValuesAndReplaceExisting(TextView groupsPath, TextView valuesPath,
                                                           IEnumFieldGroup** groups,
                                                           IContingentValueSet** values,
                                                           IStringArray** messages) = 0;
};
using IContingentValuesImplPtr = ComPtr<IContingentValuesImpl>;

/// Answers a request about the contingent values of several classes at once.
struct IContingentValueQuery : IUnknown {
  static constexpr GUID kId = "{14974AAC-8D78-4085-BA90-631D97C8101F}"_guid;

  virtual HRESULT AddClass(int32_t classId, ITable* table) = 0;
  virtual HRESULT Query(TextView request, VARIANT* result) = 0;
};
using IContingentValueQueryPtr = ComPtr<IContingentValueQuery>;

}  // namespace morvath
