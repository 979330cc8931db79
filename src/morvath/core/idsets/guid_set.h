#pragma once

#include <optional>
#include <unordered_set>

#include "morvath/model/class_ids/collections.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/platform/com/guid_hash.h"
#include "morvath/platform/com/implements.h"

namespace morvath {

/// A hash set of GUIDs. The cursor stays where it is when members are added, so a set that was
/// empty at its last `Reset` gives nothing until the next one.
class GUIDSet final : public Implements<IGUIDSet, IClone> {
 public:
  /// Asking any interface of a set for its class id gives the set itself.
  static constexpr GUID kId = kGUIDSetClass;
  static constexpr bool kAggregatable = true;

  explicit GUIDSet(IUnknown* outer = nullptr) : Implements(outer) {}

  HRESULT InternalQueryInterface(const GUID& iid, void** object) override;
  const char16_t* GetClassNameW() const override { return u"GUIDSet"; }
  HRESULT GetCLSID(GUID* classId) override { return Answer(classId, kId); }

  HRESULT Add(const GUID& guid) override;
  HRESULT Delete(const GUID& guid) override;
  HRESULT Find(const GUID& guid, VARIANT_BOOL* found) override;
  HRESULT Next(GUID* guid) override;
  HRESULT Reset() override;
  HRESULT Count(int32_t* count) override;
  HRESULT SetEmpty() override;
  HRESULT SetReserve(int32_t count) override;

  HRESULT Clone(IClone** clone) override;
  HRESULT Assign(IClone* source) override;
  HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;
  HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override;

 private:
  using Members = std::unordered_set<GUID>;

  void MoveCursorTo(Members::const_iterator member);

  Members members_;
  std::optional<GUID> cursor_;  ///< the member that `Next` gives; none at the end
};

}  // namespace morvath
