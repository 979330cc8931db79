/*
 * Builds a shapefile attribute index from scratch: values become fixed-size records, are sorted,
 * and are packed into numbered nodes. `Init` picks the key type and sets up the sorter,
 * `InsertEntry` feeds it, and `Write` drains it into leaves, then stacks parent levels on top
 * until a single root is left. `Create` runs the three in a row over an enumerator. Nodes are
 * filled in the machine's byte order and swapped just before they go to the file. `Write` uses up
 * the sorter, so another round needs `Init` again.
 */
#include "morvath/formats/attribute_index/shapefile_index_builder.h"

#include <algorithm>
#include <cstring>

#include "morvath/formats/attribute_index/index_node.h"
#include "morvath/model/schema/field.h"
#include "morvath/platform/framework/bytes/byte_reader.h"
#include "morvath/platform/framework/containers/external_sort.h"
#include "morvath/platform/framework/locale/code_page_converter.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/datetime_helper.h"
#include "morvath/platform/os/file_io.h"
#include "morvath/sql/parser/sql_parse.h"

namespace morvath {
namespace {

constexpr int32_t kNodeBytes = 2048;
constexpr size_t kSortMemoryBytes = 67108864;
constexpr size_t kSortBlockBytes = 1024;
/// Where the value of a record starts: behind the object id, and for doubles behind padding.
constexpr size_t kValueOffset = 4;
constexpr size_t kDoubleOffset = 8;

bool IsText(qeltFieldType type) {
  return type == qeltFieldTypeString || type == qeltFieldTypeGUID || type == qeltFieldTypeGlobalID;
}

// Goes through memcpy because an offset need not suit T: a node of 8-byte keys holds 167 of them,
// and its key area starts at byte 16 + 4 * 167 = 684, no multiple of 8.
template <class T>
T Load(const void* bytes, size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const uint8_t*>(bytes) + offset, sizeof value);
  return value;
}

// Compares instead of subtracting, which could overflow for 32-bit integers that are far apart.
template <class T>
int32_t Order(T a, T b) {
  return a < b ? -1 : a > b ? 1 : 0;
}

template <class T>
void SwapEach(uint8_t* bytes, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    T value = Load<T>(bytes, sizeof(T) * i);
    value = SwapBytes(value);
    std::memcpy(bytes + sizeof(T) * i, &value, sizeof value);
  }
}

// Opened at the first call and kept for the life of the process. A failed opening is kept too, so
// callers must cope with null.
CodePageConverter* ProcessCodePage() {
  static std::optional<CodePageConverter> converter = CodePageConverter::Open(AnsiCodePageOf());
  return converter ? &*converter : nullptr;
}

}  // namespace

MTreeIndexBuilder::MTreeIndexBuilder() = default;
MTreeIndexBuilder::~MTreeIndexBuilder() = default;

// The sorter's comparison captures the builder that set it up, so a copy starts without one and
// refuses entries until its own `Init`.
MTreeIndexBuilder::MTreeIndexBuilder(const MTreeIndexBuilder& other)
    : path_(other.path_),
      mapping_(other.mapping_),
      fieldType_(other.fieldType_),
      fieldLength_(other.fieldLength_) {}

// The target may be in use already: its sorter and the entries in it are dropped, and it needs
// `Init` before the next `InsertEntry`.
MTreeIndexBuilder& MTreeIndexBuilder::operator=(const MTreeIndexBuilder& other) {
  if (this == &other) return *this;
  path_ = other.path_;
  mapping_ = other.mapping_;
  fieldType_ = other.fieldType_;
  fieldLength_ = other.fieldLength_;
  sorter_.reset();
  record_.clear();
  return *this;
}

bool MTreeIndexBuilder::Init(TextView path, IField* field, TypeMapping mapping) {
  if (path.empty() || !field || mapping == kCalendarDates) return false;
  qeltFieldType type = qeltFieldTypeUnknown;
  int32_t length = 0;
  int32_t precision = 0;
  if (FAILED(field->get_Type(&type)) || FAILED(field->get_Length(&length)) ||
      FAILED(field->get_Precision(&precision))) {
    return false;
  }
  // The key gets the narrowest type that holds the field's digits: 4 digits reach 9999 and fit 16
  // bits, 9 reach 999999999 and fit 32, while 10 may pass 2147483647 and go to a double.
  if (mapping == kDayNumbers &&
      (type == qeltFieldTypeSmallInteger || type == qeltFieldTypeInteger)) {
    type = precision < 5    ? qeltFieldTypeSmallInteger
           : precision < 10 ? qeltFieldTypeInteger
                            : qeltFieldTypeDouble;
  }
  if (!(type >= qeltFieldTypeSmallInteger && type <= qeltFieldTypeDate) && !IsText(type)) {
    return false;
  }
  if (IsText(type) && (length < 1 || length > MTSlotKey::kMaxSize)) return false;
  path_ = String(path);
  mapping_ = mapping;
  fieldType_ = type;
  fieldLength_ = length;
  if (IsText(type)) record_.assign(kValueOffset + length, ' ');

  // Values, then object ids. Text is in the order of its characters, trailing blanks making no
  // difference, as the index compares it when it is searched.
  const auto compare = [this](const ExternalSort::Element& a, const ExternalSort::Element& b) {
    int32_t order = 0;
    switch (fieldType_) {
      case qeltFieldTypeSmallInteger:
        order = Order(Load<int16_t>(a.record, kValueOffset), Load<int16_t>(b.record, kValueOffset));
        break;
      case qeltFieldTypeInteger:
        order = Order(Load<int32_t>(a.record, kValueOffset), Load<int32_t>(b.record, kValueOffset));
        break;
      case qeltFieldTypeSingle:
        order = Order(Load<float>(a.record, kValueOffset), Load<float>(b.record, kValueOffset));
        break;
      case qeltFieldTypeDouble:
      case qeltFieldTypeDate:
        order = Order(Load<double>(a.record, kDoubleOffset), Load<double>(b.record, kDoubleOffset));
        break;
      default: {
        // The records hold encoded bytes, whose order can differ from that of the characters, so
        // both texts are decoded for each comparison.
        CodePageConverter* converter = ProcessCodePage();
        const auto text = [&](const ExternalSort::Element& e) {
          const std::string_view bytes(static_cast<const char*>(e.record) + kValueOffset,
                                       e.size - kValueOffset);
          return converter ? converter->Decode(bytes) : String();
        };
        order = SqlParse::lstrcmp_pad(text(a), text(b));
        break;
      }
    }
    return order != 0 ? order : Order(Load<int32_t>(a.record, 0), Load<int32_t>(b.record, 0));
  };
  sorter_ = std::make_unique<ExternalSort>();
  if (FAILED(sorter_->Init(compare, kSortMemoryBytes, kSortBlockBytes))) {
    sorter_.reset();
    return false;
  }
  return true;
}

bool MTreeIndexBuilder::InsertEntry(int32_t oid, const VARIANT& value) {
  if (!sorter_) return false;
  if (value.vt == VT_NULL) return true;
  Variant converted(value);
  // Zeroed so that padding has a defined content: a 16-bit value fills bytes 4 and 5 of an 8-byte
  // record, a double bytes 8 to 15 of a 16-byte one.
  uint8_t record[16] = {};
  std::memcpy(record, &oid, sizeof oid);
  switch (fieldType_) {
    case qeltFieldTypeSmallInteger:
      if (!converted.ChangeType(VT_I2)) return false;
      std::memcpy(record + kValueOffset, &converted.iVal, sizeof converted.iVal);
      return SUCCEEDED(sorter_->Add(8, record));
    case qeltFieldTypeInteger:
      if (!converted.ChangeType(VT_I4)) return false;
      std::memcpy(record + kValueOffset, &converted.lVal, sizeof converted.lVal);
      return SUCCEEDED(sorter_->Add(8, record));
    case qeltFieldTypeSingle:
      if (!converted.ChangeType(VT_R4)) return false;
      std::memcpy(record + kValueOffset, &converted.fltVal, sizeof converted.fltVal);
      return SUCCEEDED(sorter_->Add(8, record));
    case qeltFieldTypeDouble:
    case qeltFieldTypeDate:
      if (!converted.ChangeType(VT_R8)) return false;
      std::memcpy(record + kDoubleOffset, &converted.dblVal, sizeof converted.dblVal);
      return SUCCEEDED(sorter_->Add(16, record));
    default: {
      if (!converted.ChangeType(VT_BSTR)) return false;
      // `record_` is reused from entry to entry, so blanks must wipe the previous text first. In a
      // field of length 10, "Oslo" becomes the id, four letters and six blanks. The encoded text
      // must not exceed `fieldLength_`, the room behind the id.
      std::fill(record_.begin(), record_.end(), ' ');
      std::memcpy(record_.data(), &oid, sizeof oid);
      const std::string text =
          ProcessCodePage() ? ProcessCodePage()->Encode(TextView(converted.bstrVal), fieldLength_)
                            : std::string();
      std::memcpy(record_.data() + kValueOffset, text.data(), text.size());
      return SUCCEEDED(sorter_->Add(static_cast<uint32_t>(record_.size()), record_.data()));
    }
  }
}

bool MTreeIndexBuilder::Create(TextView path, IField* field, DataEnumerator* data,
                               TypeMapping mapping) {
  if (!Init(path, field, mapping) || !data) return false;
  int32_t oid = 0;
  Variant value;
  while (data->Next(&oid, &value) == 0) {
    // The index file is not opened before `Write`, so a value that can't be converted ends the
    // build without touching it.
    if (!InsertEntry(oid, value)) return false;
    value = Variant();
  }
  return Write();
}

int32_t MTreeIndexBuilder::KeySize() const {
  switch (fieldType_) {
    case qeltFieldTypeSmallInteger:
      return 2;
    case qeltFieldTypeInteger:
    case qeltFieldTypeSingle:
      return 4;
    case qeltFieldTypeDouble:
    case qeltFieldTypeDate:
      return 8;
    case qeltFieldTypeString:
      return fieldLength_;
    default:
      // Rounded up to whole words: a length of 38 gives 40-byte keys, of which `PutKey` fills 38
      // and the cleared node leaves two at zero.
      return (fieldLength_ + 3) / 4 * 4;
  }
}

// A key costs its size in whole words plus one word for its id or child. For 8-byte keys, 508 / 3
// is 169, less one is 168, made odd is 167, and the keys end at byte 684 + 8 * 167 = 2020 of 2048.
// `Write` and `ToFileOrder` derive their offsets from this count, so changing it changes the file
// format.
int32_t MTreeIndexBuilder::MaxKeys() const {
  int32_t keys = 508 / ((KeySize() + 3) / 4 + 1) - 1;
  return keys % 2 == 0 ? keys - 1 : keys;
}

void MTreeIndexBuilder::PutKey(uint8_t* slot, const uint8_t* record) const {
  switch (fieldType_) {
    case qeltFieldTypeSmallInteger:
      return (void)std::memcpy(slot, record + kValueOffset, 2);
    case qeltFieldTypeInteger:
    case qeltFieldTypeSingle:
      return (void)std::memcpy(slot, record + kValueOffset, 4);
    case qeltFieldTypeDouble:
      return (void)std::memcpy(slot, record + kDoubleOffset, 8);
    case qeltFieldTypeDate: {
      const double date = Load<double>(record, kDoubleOffset);
      String text;
      // Day numbers become eight characters, and the bounds are the widest numbers that fit. The
      // fraction is cut off: 45292.75 gives three blanks and 45292.
      if (mapping_ == kDayNumbers) {
        text = Format(u"%8ld", static_cast<int64_t>(std::clamp(date, -9999999.0, 99999999.0)));
      } else if (SYSTEMTIME fields{}; mapping_ == kCalendarDates && SplitDate(date, &fields)) {
        text = Format(u"%4d%2d%2d", fields.wYear, fields.wMonth, fields.wDay);
      } else {
        return (void)std::memcpy(slot, &date, 8);
      }
      for (size_t i = 0; i < 8; ++i)
        slot[i] = static_cast<uint8_t>(i < text.size() ? text[i] : u' ');
      return;
    }
    default:
      return (void)std::memcpy(slot, record + kValueOffset, fieldLength_);
  }
}

void MTreeIndexBuilder::ToFileOrder(std::vector<uint8_t>& node) const {
  const int32_t maxKeys = MaxKeys();
  // These words are the sibling, the count and maxKeys + 1 children. A leaf leaves the first child
  // word at zero and puts its ids behind it.
  SwapEach<uint32_t>(node.data(), maxKeys + 3);
  uint8_t* keys = node.data() + 16 + 4 * maxKeys;
  switch (fieldType_) {
    case qeltFieldTypeSmallInteger:
    case qeltFieldTypeInteger:
    case qeltFieldTypeSingle:
      // With 16-bit keys this also exchanges neighbours: on a little-endian machine the keys 1 and
      // 2, bytes 01 00 02 00, become 00 02 00 01.
      return SwapEach<uint32_t>(keys, maxKeys);  // two 16-bit keys to a word
    case qeltFieldTypeDouble:
      return SwapEach<uint64_t>(keys, maxKeys);
    case qeltFieldTypeDate:
      // Only the double form has a byte order; dates written as characters must stay as they are.
      if (mapping_ == kOleDates) SwapEach<uint64_t>(keys, maxKeys);
      return;
    default:
      return;
  }
}

bool MTreeIndexBuilder::Write() {
  if (!sorter_ || path_.empty()) return false;
  FileIO file(path_);
  if (!file.Create(FileIO::kReadWrite, FileIO::kShareRead, FileIO::kCreateAlways)) return false;

  const int32_t keySize = KeySize();
  const int32_t maxKeys = MaxKeys();
  const size_t keyOffset = 16 + size_t(4) * maxKeys;
  std::vector<uint8_t> node(kNodeBytes, 0);
  int64_t written = 0;
  std::vector<std::vector<uint8_t>> lastKeys;  // of each node written, by number
  const auto count = [&] { return Load<int32_t>(node.data(), 4); };
  const auto setWord = [&](size_t offset, uint32_t word) {
    std::memcpy(node.data() + offset, &word, sizeof word);
  };
  // Appends the node in hand as number written + 1 and clears the buffer. Its last key is saved
  // before the swap, because a parent takes it in memory order and is swapped itself when written.
  const auto writeNode = [&](uint32_t sibling) {
    setWord(0, sibling);
    const int32_t keys = count();
    lastKeys.emplace_back(keySize, 0);
    if (keys > 0) {
      std::memcpy(lastKeys.back().data(), node.data() + keyOffset + size_t(keySize) * (keys - 1),
                  keySize);
    }
    std::vector<uint8_t> bytes = node;
    ToFileOrder(bytes);
    std::fill(node.begin(), node.end(), 0);
    ++written;
    return file.Seek(0, FileIO::kFromEnd) && file.Write(bytes.data(), kNodeBytes);
  };

  // The leaves.
  const std::unique_ptr<ExternalSort> sorter = std::move(sorter_);
  // The sorter is taken over only after the file was created, so a failed creation keeps the
  // entries for another `Write`.
  if (FAILED(sorter->Sort())) return false;
  ExternalSort::Element record;
  for (HRESULT next = sorter->Next(&record); next == S_OK; next = sorter->Next(&record)) {
    // A full leaf is written only when another record turns up, so its right neighbour, number
    // written + 2, is sure to follow. With 4-byte keys, 253 records make one leaf and 254 make
    // two.
    if (count() == maxKeys && !writeNode(static_cast<uint32_t>(written + 2))) return false;
    const int32_t at = count();
    setWord(12 + 4 * size_t(at), Load<uint32_t>(record.record, 0));
    PutKey(node.data() + keyOffset + size_t(keySize) * at,
           static_cast<const uint8_t*>(record.record));
    setWord(4, static_cast<uint32_t>(at + 1));
  }
  // Sibling 0 ends the chain. Without entries this writes one empty leaf, which is then the root.
  if (!writeNode(0)) return false;

  // The levels above, until one node is left.
  int64_t first = 1;
  int64_t last = written;
  // Nodes `first` to `last` are the level just finished. With 600 entries and 253 keys to a node,
  // leaves 1 to 3 get node 4 as their parent, and the loop ends because 4 is alone on its level.
  while (last > first) {
    for (int64_t child = first; child <= last; ++child) {
      // A full node takes this child as an extra one behind its last key, and the same child then
      // opens the next node. The key saved for the full node bounds only the children before the
      // extra one, so the shared child has to stand under the next node as well.
      if (count() == maxKeys) {
        setWord(8 + 4 * size_t(maxKeys), static_cast<uint32_t>(child));
        if (!writeNode(static_cast<uint32_t>(written + 2))) return false;
      }
      const int32_t at = count();
      setWord(8 + 4 * size_t(at), static_cast<uint32_t>(child));
      std::memcpy(node.data() + keyOffset + size_t(keySize) * at, lastKeys[child - 1].data(),
                  keySize);
      setWord(4, static_cast<uint32_t>(at + 1));
    }
    // The last child of a level needs no upper bound, so its key is removed: three leaves give a
    // root with three children, a count of 2 and the last keys of leaves 1 and 2.
    const int32_t keys = count() - 1;
    std::memset(node.data() + keyOffset + size_t(keySize) * keys, 0, keySize);
    setWord(4, static_cast<uint32_t>(keys));
    if (!writeNode(0)) return false;
    first = last + 1;
    last = written;
  }
  return true;
}

}  // namespace morvath
