/*
 * Records objects that an operation could not process and enumerates those records. Additions go
 * to the end of the list while `Next` reads by position, so a record added during a walk is still
 * reached, even after `Next` has answered S_FALSE.
 */
#include "morvath/core/enumerators/invalid_objects.h"

#include <utility>

#include "morvath/model/class_ids/collections.h"
#include "morvath/model/errors/rows.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/errors/conversion_log.h"

namespace morvath {
namespace {

// Initialized at load time, which registers the class under its id before anyone asks for it.
const auto kRegistered = RegisterClass<InvalidObjectInfo>(kInvalidObjectInfoClass);

}  // namespace

InvalidObjectInfo::InvalidObjectInfo(IUnknown* outer, int64_t objectId, TextView description)
    : Implements(outer), objectId_(objectId), description_(description) {}

HRESULT InvalidObjectInfo::get_InvalidObjectID(int32_t* id) {
  if (!id) return E_POINTER;
  // An id such as 3000000000 exceeds the 32-bit limit of 2147483647. The caller then gets -1 and
  // an error instead of a cut-off id that could name another object; `get_InvalidObjectID64` still
  // gives the full one.
  if (std::in_range<int32_t>(objectId_)) return Answer(id, static_cast<int32_t>(objectId_));

  *id = -1;
  LogOIDConversionError(objectId_);
  return kErrorObjectIdOverflow;
}

HRESULT InvalidObjectInfo::get_ErrorDescription(BSTR* description) {
  return Answer(description, description_);
}

HRESULT InvalidObjectInfo::get_InvalidObjectID64(int64_t* id) { return Answer(id, objectId_); }

const char16_t* InvalidObjectInfo::GetClassNameW() const { return u"InvalidObjectInfo"; }

HRESULT InvalidObjectInfo::GetCLSID(GUID* classId) {
  return Answer(classId, kInvalidObjectInfoClass);
}

HRESULT InvalidObjectEnum::Next(IInvalidObjectInfo** info) {
  RETURN_IF_FAILED(ClearOut(info));
  return position_ < items_.size() ? Answer(info, items_[position_++]) : S_FALSE;
}

HRESULT InvalidObjectEnum::Reset() {
  position_ = 0;
  return S_OK;
}

HRESULT InvalidObjectEnum::AddInvalidObject(IInvalidObjectInfo* info) {
  if (!info) return E_POINTER;
  items_.push_back(IInvalidObjectInfoPtr::Adopt(info));
  return S_OK;
}

const char16_t* InvalidObjectEnum::GetClassNameW() const { return u"InvalidObjectEnum"; }

}  // namespace morvath
