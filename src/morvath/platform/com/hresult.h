#pragma once

#include <cstdint>

namespace morvath {

/// The result of an operation: negative for a failure, S_OK for success, and S_FALSE for "done,
/// and there was nothing".
using HRESULT = int32_t;

constexpr HRESULT AsResult(uint32_t code) { return static_cast<HRESULT>(code); }
constexpr bool SUCCEEDED(HRESULT result) { return result >= 0; }
constexpr bool FAILED(HRESULT result) { return result < 0; }

/// Wraps an error number of the file layer; 0 gives S_OK.
constexpr HRESULT HRESULT_FROM_WIN32(int32_t error) {
  constexpr uint32_t kFailure = 1u << 31;
  constexpr uint32_t kSystemFacility = 7u << 16;
  return error <= 0 ? error : AsResult(kFailure | kSystemFacility | (error & 0xFFFF));
}

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;

inline constexpr HRESULT E_NOTIMPL = AsResult(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = AsResult(0x80004002);
inline constexpr HRESULT E_POINTER = AsResult(0x80004003);
inline constexpr HRESULT E_ABORT = AsResult(0x80004004);
inline constexpr HRESULT E_FAIL = AsResult(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = AsResult(0x8000FFFF);
inline constexpr HRESULT E_ACCESSDENIED = AsResult(0x80070005);
inline constexpr HRESULT E_HANDLE = AsResult(0x80070006);
inline constexpr HRESULT E_OUTOFMEMORY = AsResult(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = AsResult(0x80070057);

// Values and their conversion.
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = AsResult(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = AsResult(0x80020005);
inline constexpr HRESULT DISP_E_BADVARTYPE = AsResult(0x80020008);
inline constexpr HRESULT DISP_E_OVERFLOW = AsResult(0x8002000A);
inline constexpr HRESULT DISP_E_BADINDEX = AsResult(0x8002000B);
inline constexpr HRESULT DISP_E_ARRAYISLOCKED = AsResult(0x8002000D);

// Streams.
inline constexpr HRESULT STG_E_INVALIDFUNCTION = AsResult(0x80030001);
inline constexpr HRESULT STG_E_WRITEFAULT = AsResult(0x8003001D);
inline constexpr HRESULT STG_E_READFAULT = AsResult(0x8003001E);
inline constexpr HRESULT STG_E_MEDIUMFULL = AsResult(0x80030070);

// Classes and connection points.
inline constexpr HRESULT OLE_E_NOCONNECTION = AsResult(0x80040004);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = AsResult(0x80040110);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = AsResult(0x80040154);
inline constexpr HRESULT CO_E_CLASSSTRING = AsResult(0x800401F3);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = AsResult(0x80040200);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = AsResult(0x80040202);

}  // namespace morvath

/// Leaves the enclosing function with the expression's result when that is a failure.
#define RETURN_IF_FAILED(...)                                                             \
  do {                                                                                    \
    if (const ::morvath::HRESULT failure_ = (__VA_ARGS__); failure_ < 0) return failure_; \
  } while (false)
