#pragma once

// What a failing operation leaves on its thread besides the code: descriptions of what went wrong.

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IErrorInfo : IUnknown {
  static constexpr GUID kId = "{1CF2B120-547D-101B-8E65-08002B2BD119}"_guid;

  /// The interface whose operation failed.
  virtual HRESULT GetGUID(GUID* iid) = 0;
  virtual HRESULT GetDescription(BSTR* description) = 0;
};
using IErrorInfoPtr = ComPtr<IErrorInfo>;

struct ICreateErrorInfo : IUnknown {
  static constexpr GUID kId = "{22F03340-547D-101B-8E65-08002B2BD119}"_guid;

  virtual HRESULT SetGUID(const GUID& iid) = 0;
  virtual HRESULT SetDescription(TextView description) = 0;
};
using ICreateErrorInfoPtr = ComPtr<ICreateErrorInfo>;

/// The descriptions of a chained error. Index 0 is the latest, that of the outermost operation.
struct IErrorCollection : IUnknown {
  static constexpr GUID kId = "{C5B058A3-C789-11D2-AAEA-00C04FA37585}"_guid;

  virtual HRESULT get_ErrorCount(int32_t* count) = 0;
  virtual HRESULT get_ErrorDescription(int32_t index, BSTR* description) = 0;
};
using IErrorCollectionPtr = ComPtr<IErrorCollection>;

/// The links of a chained error as objects, in the order of IErrorCollection.
struct IErrorRecords : IUnknown {
  static constexpr GUID kId = "{0C733A67-2A1C-11CE-ADE5-00AA0044773D}"_guid;

  virtual HRESULT GetRecordCount(uint32_t* count) = 0;
  virtual HRESULT GetErrorInfo(uint32_t index, uint32_t locale, IErrorInfo** record) = 0;
};
using IErrorRecordsPtr = ComPtr<IErrorRecords>;

/// The error-chaining object, made by kErrorChainClass.
struct IErrorChain : IUnknown {
  static constexpr GUID kId = "{7173AE81-241B-11D3-80B2-00C04F686238}"_guid;

  /// The standard description of a code. Every code has one.
  virtual HRESULT GetDescription(HRESULT code, BSTR* description) = 0;

  /// Puts a failure in front of the thread's error information, and answers the code that the
  /// failing operation must return. Without a description, the standard one stands in.
  virtual HRESULT ChainError(HRESULT code, const GUID& iid, TextView description) = 0;
};
using IErrorChainPtr = ComPtr<IErrorChain>;

inline constexpr GUID kErrorChainClass = "{8768D0C9-2423-11D3-80B2-00C04F686238}"_guid;

/// Makes an empty error object, which also answers IErrorInfo.
HRESULT CreateErrorInfo(ICreateErrorInfo** error);

/// Replaces the calling thread's error information; null clears it. `reserved` is 0.
HRESULT SetErrorInfo(uint32_t reserved, IErrorInfo* error);

/// Takes the calling thread's error information away from it; S_FALSE when there is none.
HRESULT GetErrorInfo(uint32_t reserved, IErrorInfo** error);

/// Whether the calling thread has error information, which stays where it is.
bool HasErrorInfo();

/// Reports a failure through the error-chaining object and returns its answer; `code` itself when
/// there is no such object.
HRESULT ReportError(HRESULT code, const GUID& iid, TextView description);

}  // namespace morvath
