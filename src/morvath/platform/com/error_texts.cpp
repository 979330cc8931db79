/*
 * Maps result codes to descriptions for error reporting. The built-in list fills one shared map at
 * its first use, whether that is a registration or a lookup. Registrations then add entries or
 * replace them, under the same mutex as lookups. A code without an entry gives null, which callers
 * must handle.
 */
#include "morvath/platform/com/error_texts.h"

#include <mutex>
#include <unordered_map>

namespace morvath {
namespace {

constexpr ErrorText kStandardTexts[] = {
    {E_NOTIMPL, u"The operation is not implemented."},
    {E_NOINTERFACE, u"The object does not support the interface."},
    {E_POINTER, u"A required pointer is null."},
    {E_ABORT, u"The operation was cancelled."},
    {E_FAIL, u"The operation failed."},
    {E_UNEXPECTED, u"The operation met an unexpected state."},
    {E_ACCESSDENIED, u"Access is denied."},
    {E_HANDLE, u"The handle is not valid."},
    {E_OUTOFMEMORY, u"There is not enough memory."},
    {E_INVALIDARG, u"An argument is not valid."},
    {DISP_E_PARAMNOTFOUND, u"No value was given."},
    {DISP_E_TYPEMISMATCH, u"The value can't be converted to the type required."},
    {DISP_E_BADVARTYPE, u"The value's type is not valid."},
    {DISP_E_OVERFLOW, u"The value is out of range."},
    {DISP_E_BADINDEX, u"The index is out of range."},
    {DISP_E_ARRAYISLOCKED, u"The array is locked."},
    {STG_E_INVALIDFUNCTION, u"The stream can't do that."},
    {STG_E_WRITEFAULT, u"The stream could not be written."},
    {STG_E_READFAULT, u"The stream could not be read."},
    {STG_E_MEDIUMFULL, u"There is no room left for the stream."},
    {OLE_E_NOCONNECTION, u"There are no connections."},
    {CLASS_E_NOAGGREGATION, u"The class can't be aggregated."},
    {REGDB_E_CLASSNOTREG, u"The class is not registered."},
    {CO_E_CLASSSTRING, u"The text names no class."},
    {CONNECT_E_NOCONNECTION, u"There is no such connection."},
    {CONNECT_E_CANNOTCONNECT, u"The listener does not support the event interface."},
};

struct TextTable {
  TextTable() {
    // `emplace` keeps the first text if a code is listed twice; in a registration the last one
    // wins.
    for (const auto& [code, text] : kStandardTexts) byCode.emplace(code, text);
  }

  std::mutex mutex;
  std::unordered_map<HRESULT, const char16_t*> byCode;
};

TextTable& Texts() {
  // Made on the first call, so it is ready even for code that runs during static initialisation.
  // The language lets only one thread construct it.
  static TextTable table;
  return table;
}

}  // namespace

bool RegisterErrorTexts(std::span<const ErrorText> texts) {
  TextTable& table = Texts();
  std::lock_guard lock(table.mutex);
  // Only the pointer is stored, so the characters must outlive any use of a later lookup's result.
  for (const auto& [code, text] : texts) table.byCode[code] = text;
  return true;
}

const char16_t* FindErrorText(HRESULT code) {
  TextTable& table = Texts();
  std::lock_guard lock(table.mutex);
  const auto found = table.byCode.find(code);
  // The result is read after the lock is released. It points at the text, not into the map, so
  // replacing the entry leaves it valid.
  return found == table.byCode.end() ? nullptr : found->second;
}

}  // namespace morvath
