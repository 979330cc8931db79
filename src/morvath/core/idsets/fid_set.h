#pragma once

#include <cstdint>

#include "morvath/model/class_ids/collections.h"
#include "morvath/model/streams/version_support.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/model/xml/xml_serialize.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/stream.h"
#include "morvath/platform/framework/containers/block_bitset.h"

namespace morvath {

/// The set of object ids. Its cursor is the id handed out last, so a pass meets the ids that are
/// added above it meanwhile. `Clone`, `IsEqual`, `Serialize` and the old stream form use up the
/// cursor, and so does being the source of an `Assign`: call `Reset` before each pass.
class FIDSet final : public Implements<IFIDSet, IFIDSetOperator, IClone, IPersistStream,
                                       IDocumentVersionSupport, IXMLSerialize> {
 public:
  /// Asking any interface of a set for its class id gives the set itself.
  static constexpr GUID kId = kFIDSetClass;
  static constexpr bool kAggregatable = true;

  explicit FIDSet(IUnknown* outer = nullptr) : Implements(outer) {}

  const BlockBitset& Members() const { return members_; }

  // Union and difference in place, at a cost that follows the size of `other`.
  HRESULT AddAll(IFIDSet& other);
  HRESULT DeleteAll(IFIDSet& other);

  HRESULT InternalQueryInterface(const GUID& iid, void** object) override;
  const char16_t* GetClassNameW() const override { return u"FIDSet"; }
  HRESULT GetCLSID(GUID* classId) override { return Answer(classId, kId); }

  HRESULT Add(int64_t id) override;
  HRESULT AddSafeArray(const VARIANT& ids) override;
  HRESULT Delete(int64_t id) override;
  HRESULT Find(int64_t id, VARIANT_BOOL* found) override;
  HRESULT Next(int64_t* id) override;
  HRESULT Reset() override;
  HRESULT Count(int64_t* count) override;
  HRESULT SetEmpty() override;
  HRESULT get_IDs(IEnumIDs** ids) override;

  HRESULT Union(IFIDSet* other, IFIDSet** result) override;
  HRESULT Intersect(IFIDSet* other, IFIDSet** result) override;
  HRESULT Difference(IFIDSet* other, IFIDSet** result) override;
  HRESULT SymmetricDifference(IFIDSet* other, IFIDSet** result) override;

  HRESULT Clone(IClone** clone) override;
  HRESULT Assign(IClone* source) override;
  HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;
  HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override;

  HRESULT GetClassID(GUID* classId) override { return GetCLSID(classId); }
  HRESULT IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
  HRESULT Load(IStream* stream) override;
  HRESULT Save(IStream* stream, bool clearDirty) override;
  HRESULT GetSizeMax(uint64_t* size) override;

  HRESULT IsSupportedAtVersion(qeltPallyxVersion version, VARIANT_BOOL* supported) override;
  HRESULT ConvertToSupportedObject(qeltPallyxVersion version, IUnknown** substitute) override;

  HRESULT Serialize(IXMLSerializeData* data) override;
  HRESULT Deserialize(IXMLSerializeData* data) override;

 private:
  static constexpr int64_t kBeforeFirst = -1;

  HRESULT Combine(BlockBitset::Operation operation, IFIDSet* other, IFIDSet** result) const;
  HRESULT ChangeInPlace(void (BlockBitset::*change)(const BlockBitset&), IFIDSet& other);
  HRESULT LoadIdList(IStream& stream);
  HRESULT SaveIdList(IStream& stream);

  BlockBitset members_;
  int64_t cursor_ = kBeforeFirst;
  bool dirty_ = false;
};

}  // namespace morvath
