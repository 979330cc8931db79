#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IFields;
struct IWorkspace;

/// Why a field or table name had to be changed. Several reasons combine as bits.
enum qeltNameError : int32_t {
  qeltNameErrorNone = 0,
  qeltNameErrorReservedWord = 1,
  qeltNameErrorInvalidCharacter = 2,
  qeltNameErrorInvalidStartingCharacter = 4,
  qeltNameErrorTooLong = 8,
  qeltNameErrorDuplicate = 16,
  qeltNameErrorEmpty = 32,
};

struct IFieldError : IUnknown {
  static constexpr GUID kId = "{4CAB10D0-030B-4C18-A1C4-E7A799C64DF7}"_guid;

  virtual HRESULT get_FieldIndex(int32_t* index) = 0;
  /// Bits of qeltNameError.
  virtual HRESULT get_FieldError(int32_t* errors) = 0;
};
using IFieldErrorPtr = ComPtr<IFieldError>;

struct IEnumFieldError : IUnknown {
  static constexpr GUID kId = "{40CF4805-9CE7-4514-B291-1B24A9D2F6B8}"_guid;

  /// S_FALSE and null after the last error.
  virtual HRESULT Next(IFieldError** error) = 0;
  virtual HRESULT Reset() = 0;
};
using IEnumFieldErrorPtr = ComPtr<IEnumFieldError>;

/// Turns names into ones that a workspace accepts.
struct IFieldChecker : IUnknown {
  static constexpr GUID kId = "{7370629B-3E8F-11D2-AAE0-00C04FA33C20}"_guid;

  /// Where the names come from; its syntax strips their qualifiers. Optional.
  virtual HRESULT putref_InputWorkspace(IWorkspace* workspace) = 0;
  /// Where the names are to be used. Without one, only letters, digits and "_" are accepted.
  virtual HRESULT putref_ValidateWorkspace(IWorkspace* workspace) = 0;
  /// `fixed` is a copy of the fields under acceptable names; `errors` lists those that were changed
  /// and is empty when none was. Either may be null.
  virtual HRESULT Validate(IFields* fields, IEnumFieldError** errors, IFields** fixed) = 0;
  /// `errors` gets bits of qeltNameError. `fixed` may be null.
  virtual HRESULT ValidateTableName(TextView name, BSTR* fixed, int32_t* errors) = 0;
};
using IFieldCheckerPtr = ComPtr<IFieldChecker>;

/// Checks that fail for a bad name instead of mending it.
struct IFieldChecker2 : Extends<IFieldChecker> {
  static constexpr GUID kId = "{01FA2D22-5F88-4CF4-910B-73E0C8AF0219}"_guid;

  virtual HRESULT ValidateFieldName(TextView name) = 0;
  /// Also fails when a field of `fields` other than the one at `index` has the name.
  virtual HRESULT ValidateNewFieldName(TextView name, int32_t index, IFields* fields) = 0;
};
using IFieldChecker2Ptr = ComPtr<IFieldChecker2>;

}  // namespace morvath
