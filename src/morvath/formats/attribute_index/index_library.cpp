/*
 * Offers index files through integer handles, with numbers and text as keys and 0 as the sign of
 * failure. A table maps each handle to an open file that carries its own read cursor. `mttopC` and
 * `mtseekC` place that cursor, and `mtnextC` reads from it and moves on. `KeyOf` and `Store`
 * translate between the caller's number or text and the index's key type. The mutex guards the
 * table alone, not the files in it, so a file must not be closed while another call is using it.
 */
#include "morvath/formats/attribute_index/index_library.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "morvath/formats/attribute_index/attribute_index.h"
#include "morvath/platform/framework/bytes/byte_reader.h"
#include "morvath/platform/framework/locale/code_page_converter.h"

namespace morvath {
namespace {

constexpr int32_t kNodeBytes = 2048;
/// The code page that stands for the process's own.
constexpr uint32_t kThreadAnsiCodePage = 3;
/// The mode in which an opened file can be changed.
constexpr int32_t kWritableMode = 2;
/// Integers with fewer digits than this are 16-bit numbers, as a dBASE table's fields are.
constexpr int32_t kDigitsOfLongs = 5;

/// One open index file and where its reads stand.
class IndexFile final : public MTIndex {
 public:
  IndexFile(TextView path, const MTreeKeyStorage& storage)
      : MTIndex(path, storage.type, 0, kThreadAnsiCodePage) {
    nodeSize_ = kNodeBytes;
    keySize_ = storage.size;
    // The node's capacity follows from the node size and key size, so it is worked out after both
    // are set.
    CalculateMaxKeys();
  }

  /// Builder files give GUIDs slots rounded up to 4 bytes, which the description does not tell.
  /// In a leaf of two or more such keys the bytes behind each key are zeros; a text slot of the
  /// given size holds blanks or text there.
  HRESULT FindTextSlotSize() {
    // Rounds up to a multiple of 4: a size of 38 gives 40, while 36 stays 36 and needs no test.
    const int32_t rounded = (keySize_ + 3) / 4 * 4;
    if (dataType_ != kMTString || rounded == keySize_) return S_OK;
    std::vector<uint8_t> node(kNodeBytes);
    RETURN_IF_FAILED(Seek(1));
    if (FAILED(Read(node))) return S_OK;  // an empty file
    int32_t count = 0;
    std::memcpy(&count, node.data() + 4, sizeof count);
    // The node is read as raw bytes, without `MTNode::Load`, so the big-endian count has to be
    // swapped here.
    count = SwapBytes(count);
    // With fewer than two keys there is no second slot to tell the widths apart, so the described
    // size stands.
    if (count < 2 || count > maxKeys_) return S_OK;
    for (int32_t i = 0; i < count; ++i) {
      // With size 38 and slots of 40, bytes 38 and 39 pad the first key. Were the slots 38 wide,
      // the same bytes would begin the second key and hold text or blanks.
      const uint8_t* tail = node.data() + keyOffset_ + size_t(rounded) * i + keySize_;
      if (std::any_of(tail, tail + (rounded - keySize_), [](uint8_t b) { return b != 0; })) {
        return S_OK;
      }
    }
    // Reading the file over again with the wider slots.
    keySize_ = rounded;
    // Capacity and loaded nodes still follow the narrower slots, so both are renewed before the
    // cache is set up again.
    CalculateMaxKeys();
    DropPath();
    return SetupCache();
  }

  // Makes the key for a call, or returns false when the index can't hold it. `exact` is for
  // storing and deleting, where the number must fit the type. A seek keeps the real number
  // instead, so that 2.5 in an index of integers leads to the entry 3 rather than to a rounded
  // key.
  bool KeyOf(double number, const char* text, bool exact, MTKey& key) const {
    switch (dataType_) {
      case kMTString:
        if (!text) return false;
        text_ = Converter() ? Converter()->Decode(text) : String();
        // The key borrows `text_`, so it is good until the next text key is made for this file.
        key.SetString(text_.c_str(), false);
        return true;
      case kMTShort:
        // NaN differs from its own truncation and is refused here, before the cast.
        if (exact && (number != std::trunc(number) || number < -32768 || number > 32767)) {
          return false;
        }
        if (exact) {
          key.SetShort(static_cast<int16_t>(number));
        } else {
          key.SetDouble(number);
        }
        return true;
      case kMTLong:
        if (exact && (number != std::trunc(number) || number < INT32_MIN || number > INT32_MAX)) {
          return false;
        }
        if (exact) {
          key.SetLong(static_cast<int32_t>(number));
        } else {
          key.SetDouble(number);
        }
        return true;
      case kMTFloat:
        key.SetFloat(static_cast<float>(number));
        return true;
      default:
        key.SetDouble(number);
        return true;
    }
  }

  void Store(const MTKey& key, double* number, char* text) const {
    if (dataType_ == kMTString) {
      const std::string bytes =
          Converter() ? Converter()->Encode(TextView(key.GetString()), keySize_) : std::string();
      if (text) std::memcpy(text, bytes.c_str(), bytes.size() + 1);
      // The output that doesn't apply is cleared as well: number 0 for a text key, empty text for
      // a number.
      if (number) *number = 0;
      return;
    }
    if (text) *text = 0;
    if (number) *number = key.IsReal() ? key.RealValue() : static_cast<double>(key.IntegerValue());
  }

  MTSearch cursor;

 private:
  // Mutable because `KeyOf` is const yet needs a place for the text that its key points to.
  mutable String text_;
};

std::mutex handlesMutex;
std::map<int32_t, std::unique_ptr<IndexFile>>& Handles() {
  static std::map<int32_t, std::unique_ptr<IndexFile>> handles;
  return handles;
}
// Starts at 1 because 0 means failure. It is raised under the mutex, and a closed handle's number
// isn't given out again.
int32_t nextHandle = 1;

// The lock ends with the lookup; the returned pointer holds until `mtclsC` is called for the
// handle.
IndexFile* Find(int32_t handle) {
  const std::lock_guard lock(handlesMutex);
  const auto it = Handles().find(handle);
  return it != Handles().end() ? it->second.get() : nullptr;
}

int32_t Keep(std::unique_ptr<IndexFile> file) {
  const std::lock_guard lock(handlesMutex);
  const int32_t handle = nextHandle++;
  Handles().emplace(handle, std::move(file));
  return handle;
}

}  // namespace

MTreeKeyStorage StorageOf(const MTreeKeyDescription& description) {
  const int32_t length = description.length;
  switch (description.kind) {
    case MTreeKeyDescription::kDate:
      return {kMTDouble, 8};
    case MTreeKeyDescription::kText:
      return length >= 1 && length <= MTSlotKey::kMaxSize ? MTreeKeyStorage{kMTString, length}
                                                          : MTreeKeyStorage{};
    case MTreeKeyDescription::kDigits:
      // Four digits reach 9999, which fits 16 bits; five reach 99999, past 32767. Longer
      // descriptions get 32 bits too, and `KeyOf` turns away numbers beyond that range.
      return length < kDigitsOfLongs ? MTreeKeyStorage{kMTShort, 2} : MTreeKeyStorage{kMTLong, 4};
    case MTreeKeyDescription::kDecimalDigits:
      return {kMTDouble, 8};
    case MTreeKeyDescription::kInteger:
      return length == 2   ? MTreeKeyStorage{kMTShort, 2}
             : length == 4 ? MTreeKeyStorage{kMTLong, 4}
                           : MTreeKeyStorage{};
    case MTreeKeyDescription::kReal:
      return length == 4   ? MTreeKeyStorage{kMTFloat, 4}
             : length == 8 ? MTreeKeyStorage{kMTDouble, 8}
                           : MTreeKeyStorage{};
    default:
      return {};
  }
}

int32_t baseinitNoExceptionC() { return 1; }
int32_t featinitC() { return 1; }

int32_t mtcreC(const MTreeKeyDescription* description, const char* path) {
  if (!description || !path) return 0;
  const MTreeKeyStorage storage = StorageOf(*description);
  if (storage.type == kMTNone) return 0;
  auto file = std::make_unique<IndexFile>(FromUtf8(path), storage);
  if (FAILED(file->Open(FileIO::kReadWrite, FileIO::kShareRead, FileIO::kCreateAlways))) return 0;
  return Keep(std::move(file));
}

int32_t mtopenC(const MTreeKeyDescription* description, const char* path, int32_t mode) {
  if (!description || !path) return 0;
  const MTreeKeyStorage storage = StorageOf(*description);
  if (storage.type == kMTNone) return 0;
  auto file = std::make_unique<IndexFile>(FromUtf8(path), storage);
  const bool writable = mode == kWritableMode;
  // A writer lets others read but not write; a reader lets others do both.
  const HRESULT opened =
      file->Open(writable ? FileIO::kReadWrite : FileIO::kRead,
                 writable ? FileIO::kShareRead : FileIO::kShareReadWrite, FileIO::kOpenExisting);
  // The slot width is settled before a handle exists, since later calls would read keys at the
  // wrong places.
  if (FAILED(opened) || FAILED(file->FindTextSlotSize())) return 0;
  return Keep(std::move(file));
}

void mtclsC(int32_t handle) {
  std::unique_ptr<IndexFile> file;
  {
    const std::lock_guard lock(handlesMutex);
    const auto it = Handles().find(handle);
    if (it == Handles().end()) return;
    // The file leaves the table under the lock and is closed after it, so calls on other handles
    // don't wait for the closing. An unknown or already closed handle is ignored.
    file = std::move(it->second);
    Handles().erase(it);
  }
  file->Close();
}

int32_t mtadd2C(int32_t handle, double number, const char* text, int32_t oid) {
  IndexFile* file = Find(handle);
  MTKey key;
  if (!file || oid < 0 || !file->KeyOf(number, text, true, key)) return 0;
  return SUCCEEDED(file->Insert(key, oid)) ? 1 : 0;
}

int32_t mtdelC(int32_t handle, double number, const char* text, int32_t oid) {
  IndexFile* file = Find(handle);
  MTKey key;
  if (!file || !file->KeyOf(number, text, true, key)) return 0;
  return SUCCEEDED(file->Delete(key, oid)) ? 1 : 0;
}

void mttopC(int32_t handle) {
  if (IndexFile* file = Find(handle)) file->SearchFirst(file->cursor);
}

int32_t mtseekC(int32_t handle, double number, const char* text, int32_t /*exact*/) {
  IndexFile* file = Find(handle);
  MTKey key;
  if (!file || !file->KeyOf(number, text, false, key)) return 0;
  // The cursor stays where the search put it even when the result is 0: among keys 10 and 20, a
  // seek for 15 returns 0 and the next read gives 20.
  if (file->Search(key, true, file->cursor) != S_OK) return 0;
  MTNode* node = file->cursor.Node();
  return node->CompareAt(node->Position(), key, false) == 0 ? 1 : 0;
}

int32_t mtnextC(int32_t handle, double* number, char* text, int32_t* oid) {
  IndexFile* file = Find(handle);
  if (!file || !file->cursor.IsValid()) return 0;
  MTKey key;
  int64_t value = 0;
  if (FAILED(file->cursor.Next(key, value))) return 0;
  file->Store(key, number, text);
  // The 32-bit result holds what `mtadd2C` takes, which is 0 to 2147483647.
  if (oid) *oid = static_cast<int32_t>(value);
  return 1;
}

}  // namespace morvath
