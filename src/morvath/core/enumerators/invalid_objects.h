/*
 * Declares the record of one failed object, with its id and description, and the list that gathers
 * such records. The operation adds to the list, and whoever receives it walks it with `Next`.
 */
#pragma once

// How an operation reports the objects that it could not process.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "morvath/model/values/invalid_object.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

class InvalidObjectInfo final : public Implements<IInvalidObjectInfo64> {
 public:
  // Goes with the `outer` parameter below: the object may be created as part of another one.
  static constexpr bool kAggregatable = true;

  // The defaults allow creation without arguments; such a record reports the id -1.
  explicit InvalidObjectInfo(IUnknown* outer = nullptr, int64_t objectId = -1,
                             TextView description = {});

  HRESULT get_InvalidObjectID(int32_t* id) override;
  HRESULT get_ErrorDescription(BSTR* description) override;
  HRESULT get_InvalidObjectID64(int64_t* id) override;
  const char16_t* GetClassNameW() const override;
  HRESULT GetCLSID(GUID* classId) override;

 private:
  const int64_t objectId_;
  const String description_;
};

/// May grow while it is being enumerated.
class InvalidObjectEnum final : public Implements<IEnumInvalidObject, IEnumInvalidObjectImpl> {
 public:
  explicit InvalidObjectEnum(IUnknown* outer = nullptr) : Implements(outer) {}

  HRESULT Next(IInvalidObjectInfo** info) override;
  HRESULT Reset() override;
  HRESULT AddInvalidObject(IInvalidObjectInfo* info) override;
  const char16_t* GetClassNameW() const override;

 private:
  std::vector<IInvalidObjectInfoPtr> items_;
  // An index stays valid when `AddInvalidObject` makes the vector reallocate between two calls of
  // `Next`, which an iterator would not.
  size_t position_ = 0;
};

}  // namespace morvath
