// The stream form of an id set is a 16-bit version and then, in version 1, a 32-bit count and as
// many 32-bit ids, or in version 2 the bit set's own form. Its XML form is one array of integers.

#include <algorithm>
#include <array>
#include <vector>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/idsets/fid_set.h"
#include "morvath/core/persistence/xml_form.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/errors/rows.h"
#include "morvath/platform/framework/bytes/persistence.h"
#include "morvath/platform/framework/errors/conversion_log.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {
namespace {

// A release with this entry has no stream form: `Save` then writes nothing, not even the version,
// and still succeeds.
constexpr int16_t kNotStored = -1;
constexpr int16_t kIdListVersion = 1;
constexpr int16_t kBitsetVersion = 2;

// The version written for each release of the two product lines.
constexpr int16_t kOlderLineVersions[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2};
constexpr int16_t kNewerLineVersions[] = {kNotStored, 1};

// Only a batch size, not part of the format, since batches follow each other without a gap. A full
// batch is 1024 * 4 = 4096 bytes.
constexpr size_t kIdsPerTransfer = 1024;

constexpr char16_t kTypeName[] = u"FIDSet";
constexpr char16_t kArrayElement[] = u"FIDArray";

const bool kNamed = RegisterTypeName(kTypeName, kFIDSetClass);

HRESULT WriteBytes(IStream& stream, const void* bytes, size_t size) {
  return FAILED(PumStreamWrite(&stream, bytes, size)) ? E_FAIL : S_OK;
}

template <class Array, class Element>
HRESULT MakeIdArray(const GUID& arrayClass, const BlockBitset& ids, IUnknown** result) {
  ComPtr<Array> array;
  RETURN_IF_FAILED(CreateObject(arrayClass, &array));
  RETURN_IF_FAILED(
      ids.ForEachSet([&](int64_t id) { return array->Add(static_cast<Element>(id)); }));
  return Answer(result, array);
}

/// Passes over an id that the set refuses.
HRESULT AddStoredId(FIDSet& set, int64_t id) {
  const HRESULT added = set.Add(id);
  // Only a negative id may fail quietly: -5 is skipped with S_OK, while a failure to add 7 is
  // passed on and ends the load.
  return id >= 0 && FAILED(added) ? added : S_OK;
}

template <class Element, class Array>
HRESULT AddStoredIds(FIDSet& set, Array* array) {
  std::vector<Element> ids;
  RETURN_IF_FAILED(ReadAll(array, ids));
  for (Element id : ids) RETURN_IF_FAILED(AddStoredId(set, id));
  return S_OK;
}

}  // namespace

HRESULT FIDSet::Save(IStream* stream, bool clearDirty) {
  if (!stream) return E_POINTER;
  const int16_t version = PumStreamGetZinSaveVersion(PumStreamGetDocumentVersion(stream),
                                                     kOlderLineVersions, kNewerLineVersions);
  if (version == kNotStored) return S_OK;

  RETURN_IF_FAILED(WriteBytes(*stream, &version, sizeof version));
  RETURN_IF_FAILED(version == kIdListVersion ? SaveIdList(*stream) : members_.Save(stream));
  // Comes after the whole form is written, so a failed save leaves the mark as it was.
  if (clearDirty) dirty_ = false;
  return S_OK;
}

// Walks the set with its own cursor and so resets it first; otherwise the ids before the cursor
// would be left out. The count goes out ahead of the ids and bounds the loop.
HRESULT FIDSet::SaveIdList(IStream& stream) {
  Reset();
  const auto count = static_cast<int32_t>(std::min<int64_t>(members_.Count(), INT32_MAX));
  RETURN_IF_FAILED(WriteBytes(stream, &count, sizeof count));

  std::vector<int32_t> pending;
  const auto writePending = [&] {
    const HRESULT written = WriteBytes(stream, pending.data(), pending.size() * sizeof(int32_t));
    pending.clear();
    return written;
  };
  // Ids come in ascending order, so the first one above INT32_MAX ends the loop and stays in `id`
  // for the check at the end. With members 5 and 3000000000, the count 2 and the id 5 are written
  // before the overflow is reported. The start value 0 lets an empty set pass that check.
  int64_t id = 0;
  for (int32_t left = count; left > 0 && Next(&id) == S_OK && id <= INT32_MAX; --left) {
    pending.push_back(static_cast<int32_t>(id));
    if (pending.size() == kIdsPerTransfer) RETURN_IF_FAILED(writePending());
  }
  if (!pending.empty()) RETURN_IF_FAILED(writePending());
  if (id <= INT32_MAX) return S_OK;

  LogOIDConversionError(id);
  return kErrorObjectIdOverflow;
}

HRESULT FIDSet::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  int16_t version = 0;
  if (FAILED(PumStreamRead(stream, &version, sizeof version)) || version > kBitsetVersion) {
    return E_FAIL;
  }

  // The old members are given up only after the version has been read and accepted. A failure from
  // here on can leave the set partly filled.
  SetEmpty();
  if (version == kIdListVersion) RETURN_IF_FAILED(LoadIdList(*stream));
  if (version == kBitsetVersion) RETURN_IF_FAILED(members_.Load(stream));
  dirty_ = false;
  return S_OK;
}

HRESULT FIDSet::LoadIdList(IStream& stream) {
  int32_t left = 0;
  if (FAILED(PumStreamRead(&stream, &left, sizeof left))) return E_FAIL;

  // The buffer is fixed, so the stored count doesn't decide its size: 2500 ids come as 1024, 1024
  // and 452. A count of zero or less reads nothing.
  std::array<int32_t, kIdsPerTransfer> ids;
  while (left > 0) {
    const int32_t count = std::min<int32_t>(left, kIdsPerTransfer);
    const auto size = static_cast<uint32_t>(count * sizeof(int32_t));
    uint32_t sizeRead = 0;
    if (FAILED(stream.Read(ids.data(), size, &sizeRead))) return E_FAIL;
    // A short read can still report success, so the size is compared after the loop. Whole ids
    // that did arrive are added: 10 bytes give two ids, then E_FAIL.
    for (int32_t id : std::span(ids).first(sizeRead / sizeof(int32_t))) {
      RETURN_IF_FAILED(AddStoredId(*this, id));
    }
    if (sizeRead < size) return E_FAIL;
    left -= count;
  }
  return S_OK;
}

HRESULT FIDSet::GetSizeMax(uint64_t* size) { return NotImplemented(size); }

HRESULT FIDSet::IsSupportedAtVersion(qeltPallyxVersion version, VARIANT_BOOL* supported) {
  return Answer(supported, version != qeltPallyxVersion83);
}

HRESULT FIDSet::ConvertToSupportedObject(qeltPallyxVersion, IUnknown** substitute) {
  return substitute ? S_OK : E_POINTER;
}

HRESULT FIDSet::Serialize(IXMLSerializeData* data) {
  if (!data) return E_POINTER;
  Reset();

  IUnknownPtr array;
  // The largest id picks the array for all of them: 2147483647 still fits the 32-bit one,
  // 2147483648 needs the 64-bit one, which is written only for a new enough document namespace.
  const int64_t largest = members_.GetPrevSet(-1);
  if (largest <= INT32_MAX) {
    RETURN_IF_FAILED(MakeIdArray<ILongArray, int32_t>(kLongArrayClass, members_, &array));
  } else if (XmlNamespaceUtil::MapNamespaceToVersion(
                 XmlNamespaceUtil::GetDocumentNamespace(data)) >= qeltPallyxVersion300) {
    RETURN_IF_FAILED(MakeIdArray<ILongLongArray, int64_t>(kLongLongArrayClass, members_, &array));
  } else {
    return FdaCoreUtil::ChainError(kErrorObjectIdOverflow, IXMLSerialize::kId,
                                   Format(u"%d", largest));
  }
  // Filling the array went through `members_` and left the cursor alone, so it is moved by hand to
  // where a finished pass ends.
  cursor_ = BlockBitset::kEnd;
  XmlFormWriter form(data, kTypeName);
  data->put_TypeNamespaceURI(c_bstr_xml_ns_qelt);
  return form.Write(kArrayElement, array).Result();
}

HRESULT FIDSet::Deserialize(IXMLSerializeData* data) {
  if (!data) return E_POINTER;
  int32_t index = -1;
  data->Find(kArrayElement, &index);
  // Emptied before the array is fetched, so a missing or unknown array leaves an empty set, not
  // the old members.
  SetEmpty();

  IUnknownPtr array;
  RETURN_IF_FAILED(data->GetObject(index, c_bstr_xml_ns_qelt, u"ArrayOfInt", &array));
  if (const ILongArrayPtr ids{array}) return AddStoredIds<int32_t>(*this, ids.Get());
  if (const ILongLongArrayPtr ids{array}) return AddStoredIds<int64_t>(*this, ids.Get());
  return E_FAIL;
}

}  // namespace morvath
