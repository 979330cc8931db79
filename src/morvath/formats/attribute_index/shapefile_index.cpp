/*
 * Keeps an attribute index either through a library handle or through a builder that collects the
 * entries of a new file, and answers where-clause predicates from the handle. SetupFieldProperties
 * turns the field into description_, which has to be filled before the library creates or opens a
 * file. After that mode_ and handle_ decide which calls are accepted. Search converts its values
 * to keys and picks one method per predicate; that method places the handle's read position at the
 * top or by a seek, then reads forward with Next. The position belongs to the handle, so searches
 * on one index cannot be interleaved.
 */
#include "morvath/formats/attribute_index/shapefile_index.h"

#include <algorithm>
#include <clocale>
#include <cstring>
#include <mutex>
#include <string>

#include "morvath/formats/attribute_index/search_predicates.h"
#include "morvath/model/schema/field.h"
#include "morvath/platform/framework/locale/code_page_converter.h"
#include "morvath/platform/os/file_io.h"
#include "morvath/platform/services/event_log.h"
#include "morvath/sql/parser/sql_parse.h"

namespace morvath {
namespace {

/// The longest prefix of a LIKE pattern that is looked for, in bytes.
constexpr size_t kLongestPrefix = 320;
/// Precisions from 1 to this one describe the key by its digits.
constexpr int32_t kMostDigits = 16;

/// Held by every index from its construction to its destruction.
std::recursive_mutex& IndexSection() {
  // Recursive, so that one thread can have several indexes alive at once; another thread waits in
  // the constructor until all of them are gone.
  static std::recursive_mutex section;
  return section;
}

void InitializeLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because a later setlocale call may overwrite the string behind the pointer. The copy
    // is what restores the number format after the libraries have started.
    const std::string numeric = current ? current : "C";
    if (baseinitNoExceptionC() == 0 || featinitC() == 0) {
      EventLog::Write(EventLog::kDebug, u"Failed to initialize Dravo libraries\n");
    }
    if (numeric != "C") std::setlocale(LC_NUMERIC, numeric.c_str());
  });
}

// The converter is opened once and kept. If that fails the result is null each time, and Widen and
// Narrow then give empty text.
CodePageConverter* ProcessCodePage() {
  static std::optional<CodePageConverter> converter = CodePageConverter::Open(AnsiCodePageOf());
  return converter ? &*converter : nullptr;
}

String Widen(const std::string& text) {
  return ProcessCodePage() ? ProcessCodePage()->Decode(text) : String();
}

std::string Narrow(TextView text, size_t maxBytes = std::string::npos) {
  return ProcessCodePage() ? ProcessCodePage()->Encode(text, maxBytes) : std::string();
}

// Gives 0 whenever neither number is below the other, which includes a NaN on either side.
int32_t Order(double a, double b) { return a < b ? -1 : a > b ? 1 : 0; }

/// Whether the builder's file for the field reads back with the key storage of its description.
bool BuilderMatches(IField* field, const MTreeKeyDescription& description) {
  qeltFieldType type = qeltFieldTypeUnknown;
  if (FAILED(field->get_Type(&type))) return false;
  // The field type alone decides which storage is expected below, while the description also
  // depends on the precision. An integer field of precision 5 is described by digits, so its
  // storage has to be checked and not assumed.
  const MTreeKeyStorage storage = StorageOf(description);
  switch (type) {
    case qeltFieldTypeSmallInteger:
      return storage.type == kMTShort;
    case qeltFieldTypeInteger:
      return storage.type == kMTLong;
    case qeltFieldTypeSingle:
      return storage.type == kMTFloat;
    case qeltFieldTypeDouble:
    case qeltFieldTypeDate:
      return storage.type == kMTDouble;
    default:
      return storage.type == kMTString;
  }
}

}  // namespace

MTreeIndex::MTreeIndex() {
  InitializeLibrary();
  IndexSection().lock();
}

// The lock is released on the thread that destroys the index, so that must be the one that
// constructed it. Close comes first to keep the library call and the builder's write under the
// lock. Its result is lost here; a caller who needs it calls Close before.
MTreeIndex::~MTreeIndex() {
  Close();
  IndexSection().unlock();
}

HRESULT MTreeIndex::SetupFieldProperties(IField* field) {
  if (!field) return E_POINTER;
  VARTYPE type = VT_EMPTY;
  int32_t length = 0;
  int32_t precision = 0;
  int32_t scale = 0;
  if (FAILED(field->get_VarType(&type)) || FAILED(field->get_Length(&length)) ||
      FAILED(field->get_Precision(&precision)) || FAILED(field->get_Scale(&scale))) {
    return E_FAIL;
  }
  // A VT_I4 field of precision 9 gets a key of 9 digits; with precision 0 or 17 it gets the
  // integer kind of size 4 instead.
  const bool digits = precision >= 1 && precision <= kMostDigits;
  const int32_t decimals = scale < 0 ? 0 : scale > precision - 1 ? precision - 1 : -1;
  using Kind = MTreeKeyDescription;
  switch (type) {
    case VT_I2:
      description_ =
          digits ? Kind{0, precision, Kind::kDigits, -1} : Kind{0, 2, Kind::kInteger, -1};
      return S_OK;
    case VT_I4:
      description_ =
          digits ? Kind{0, precision, Kind::kDigits, -1} : Kind{0, 4, Kind::kInteger, -1};
      return S_OK;
    case VT_R4:
      description_ =
          digits ? Kind{0, precision, Kind::kDecimalDigits, decimals} : Kind{0, 4, Kind::kReal, 3};
      return S_OK;
    case VT_R8:
      description_ =
          digits ? Kind{0, precision, Kind::kDecimalDigits, decimals} : Kind{0, 8, Kind::kReal, 5};
      return S_OK;
    case VT_DATE:
      description_ = {0, 8, Kind::kDate, 0};
      return S_OK;
    case VT_BSTR:
      description_ = {0, length, Kind::kText, -1};
      return S_OK;
    default:
      return E_FAIL;
  }
}

HRESULT MTreeIndex::Create(TextView path, IField* field, bool build) {
  RETURN_IF_FAILED(SetupFieldProperties(field));
  // A builder's file whose keys the index functions would read in another width is made through
  // them instead, entry by entry.
  if (build && BuilderMatches(field, description_)) {
    auto builder = std::make_unique<MTreeIndexBuilder>();
    if (!builder->Init(path, field, MTreeIndexBuilder::kOleDates)) return E_FAIL;
    // Handed over only after Init succeeded, so a failed start leaves no builder for Close to
    // write. The handle stays unset in this mode, and searches fail until the index is closed and
    // opened again.
    builder_ = std::move(builder);
    mode_ = kBuilding;
    return S_OK;
  }
  handle_ = mtcreC(&description_, ToUtf8(path).c_str());
  if (handle_ < 1) {
    // Every value below 1 is folded into -1, so Close has nothing to release.
    handle_ = -1;
    return E_FAIL;
  }
  mode_ = kWritable;
  return S_OK;
}

HRESULT MTreeIndex::Open(TextView path, IField* field, Mode mode) {
  if (mode == kBuilding) return E_FAIL;
  RETURN_IF_FAILED(SetupFieldProperties(field));
  // The mode goes to the library as its number, so the values of Mode are part of this call and
  // cannot be renumbered freely.
  handle_ = mtopenC(&description_, ToUtf8(path).c_str(), mode);
  if (handle_ < 1) {
    handle_ = -1;
    return E_FAIL;
  }
  mode_ = mode;
  return S_OK;
}

HRESULT MTreeIndex::Close() {
  if (handle_ > 0) {
    mtclsC(handle_);
    handle_ = -1;
  }
  // Only a builder has work left at this point, so a second Close returns S_OK and does nothing.
  if (mode_ != kBuilding || !builder_) return S_OK;
  const bool written = builder_->Write();
  // Dropped even when the write failed; the collected entries are gone and the write cannot be
  // repeated.
  builder_.reset();
  mode_ = kConstructed;
  return written ? S_OK : E_FAIL;
}

// Fills either the number or the text and leaves the other at 0 or empty, since the library calls
// take both. The value must suit the index: text for a text key, a number or date for the rest.
// Null and other types fail, so they are never stored.
HRESULT MTreeIndex::ExtractKeyValue(const Variant& value, double& number, std::string& text) const {
  number = 0;
  text.clear();
  switch (value.vt) {
    case VT_I2:
      number = value.iVal;
      break;
    case VT_I4:
      number = value.lVal;
      break;
    case VT_R4:
      number = value.fltVal;
      break;
    case VT_R8:
      number = value.dblVal;
      break;
    case VT_DATE:
      number = value.date;
      break;
    case VT_BSTR:
      if (!IsText()) return E_FAIL;
      text = Narrow(TextView(value.bstrVal));
      return S_OK;
    default:
      return E_FAIL;
  }
  return IsText() ? E_FAIL : S_OK;
}

// While building, entries go to the builder and reach the file in Close; otherwise they are added
// through the handle at once.
HRESULT MTreeIndex::InsertEntry(const Variant& value, int32_t oid) {
  if (mode_ == kBuilding && builder_) return builder_->InsertEntry(oid, value) ? S_OK : E_FAIL;
  if (mode_ != kWritable || handle_ < 1) return E_FAIL;
  double number = 0;
  std::string text;
  RETURN_IF_FAILED(ExtractKeyValue(value, number, text));
  return mtadd2C(handle_, number, text.c_str(), oid) == 1 ? S_OK : E_FAIL;
}

HRESULT MTreeIndex::DeleteEntry(const Variant& value, int32_t oid) {
  // Entries already given to a builder cannot be taken back, as only a writable handle is
  // accepted.
  if (mode_ != kWritable || handle_ < 1) return E_FAIL;
  double number = 0;
  std::string text;
  RETURN_IF_FAILED(ExtractKeyValue(value, number, text));
  return mtdelC(handle_, number, text.c_str(), oid) == 1 ? S_OK : E_FAIL;
}

bool MTreeIndex::IndexExists(TextView path) { return FileIO(path).Exists(); }

bool MTreeIndex::DeleteIndex(TextView path) {
  FileIO file(path);
  return file.Delete();
}

// Searches.

int32_t MTreeIndex::Compare(const Entry& entry, const Value& value) const {
  // Text in the order in which the index keeps it: by characters, trailing blanks aside.
  if (IsText()) return SqlParse::lstrcmp_pad(Widen(entry.text), Widen(value.text));
  return Order(entry.number, value.number);
}

bool MTreeIndex::Next(Entry& entry) {
  // One byte more than the longest key, and zeroed, so that the text is terminated at full length
  // too.
  char text[MTSlotKey::kMaxSize + 1] = {};
  if (mtnextC(handle_, &entry.number, text, &entry.oid) == 0) return false;
  entry.text = text;
  return true;
}

// S_FALSE tells that the library reported no hit. Only SearchEQ stops on it; the other searches
// read on from where the seek left the position and let Compare sort out the entries.
HRESULT MTreeIndex::Seek(const Value& value) {
  return mtseekC(handle_, value.number, value.text.c_str(), 1) != 0 ? S_OK : S_FALSE;
}

HRESULT MTreeIndex::Search(const std::vector<const Variant*>& values, qeltSQLPredicates predicate,
                           IFIDSet* result) {
  if (handle_ < 1) return E_FAIL;
  if (!result) return E_POINTER;
  if (values.empty() || !values.front() || values.front()->vt == VT_NULL) {
    return NeedsOneValue(predicate) ? S_OK : E_FAIL;
  }
  // A pattern is not a key: it needs its prefix taken out first, so it leaves before the
  // conversion.
  if (predicate == qeltSQL_LIKE) return SearchLIKE(*values.front(), result);
  std::vector<Value> keys;
  for (const Variant* value : values) {
    if (!value) return E_POINTER;
    Value key;
    // A null behind the first value fails here, so a list of 1 and null gives an error while a
    // list of null alone finds nothing.
    RETURN_IF_FAILED(ExtractKeyValue(*value, key.number, key.text));
    keys.push_back(std::move(key));
  }
  const bool pair = keys.size() >= 2;
  switch (predicate) {
    case qeltSQL_EQ:
      return SearchEQ(keys[0], result);
    case qeltSQL_NotEQ:
      return SearchNotEQ(keys[0], result);
    case qeltSQL_LT:
      return SearchLT(keys[0], result);
    case qeltSQL_GT:
      return SearchGT(keys[0], result);
    case qeltSQL_LE:
      return SearchLE(keys[0], result);
    case qeltSQL_GE:
      return SearchGE(keys[0], result);
    case qeltSQL_Between:
      return pair ? SearchBetween(keys[0], keys[1], result) : E_FAIL;
    case qeltSQL_NotBetween:
      return pair ? SearchNotBetween(keys[0], keys[1], result) : E_FAIL;
    case qeltSQL_IN:
      return SearchIN(std::move(keys), result);
    case qeltSQL_NotIN:
      return SearchNotIN(std::move(keys), result);
    default:
      return E_FAIL;
  }
}

HRESULT MTreeIndex::SearchEQ(const Value& value, IFIDSet* result) {
  if (Seek(value) != S_OK) return S_OK;
  for (Entry entry; Next(entry) && Compare(entry, value) == 0;) {
    RETURN_IF_FAILED(result->Add(entry.oid));
  }
  return S_OK;
}

HRESULT MTreeIndex::SearchNotEQ(const Value& value, IFIDSet* result) {
  mttopC(handle_);
  bool past = false;
  for (Entry entry; Next(entry);) {
    // Entries come in key order, so once one is above the value the rest are too and need no more
    // comparing. With 3, 5, 5, 8 and value 5, the 3 is added, both 5s are passed over and 8 sets
    // the flag.
    past = past || Compare(entry, value) > 0;
    if (past || Compare(entry, value) != 0) RETURN_IF_FAILED(result->Add(entry.oid));
  }
  return S_OK;
}

HRESULT MTreeIndex::SearchLT(const Value& value, IFIDSet* result) {
  mttopC(handle_);
  // The first entry that is not below the value ends the search, which is right only because the
  // index is read in key order.
  for (Entry entry; Next(entry) && Compare(entry, value) < 0;) {
    RETURN_IF_FAILED(result->Add(entry.oid));
  }
  return S_OK;
}

HRESULT MTreeIndex::SearchLE(const Value& value, IFIDSet* result) {
  mttopC(handle_);
  for (Entry entry; Next(entry) && Compare(entry, value) <= 0;) {
    RETURN_IF_FAILED(result->Add(entry.oid));
  }
  return S_OK;
}

HRESULT MTreeIndex::SearchGT(const Value& value, IFIDSet* result) {
  mtseekC(handle_, value.number, value.text.c_str(), 0);
  for (Entry entry; Next(entry);) {
    // Entries equal to the value may still follow the seek, so each one is compared.
    if (Compare(entry, value) > 0) RETURN_IF_FAILED(result->Add(entry.oid));
  }
  return S_OK;
}

HRESULT MTreeIndex::SearchGE(const Value& value, IFIDSet* result) {
  Seek(value);
  for (Entry entry; Next(entry);) {
    if (Compare(entry, value) >= 0) RETURN_IF_FAILED(result->Add(entry.oid));
  }
  return S_OK;
}

HRESULT MTreeIndex::SearchBetween(const Value& low, const Value& high, IFIDSet* result) {
  Seek(low);
  // The upper bound ends the loop, while the lower one only filters. Bounds in reverse order, such
  // as 8 and 3, find nothing.
  for (Entry entry; Next(entry) && Compare(entry, high) <= 0;) {
    if (Compare(entry, low) >= 0) RETURN_IF_FAILED(result->Add(entry.oid));
  }
  return S_OK;
}

HRESULT MTreeIndex::SearchNotBetween(const Value& low, const Value& high, IFIDSet* result) {
  mttopC(handle_);
  for (Entry entry; Next(entry);) {
    // Entries on both sides of the range are wanted, so the whole index is read.
    if (Compare(entry, low) < 0 || Compare(entry, high) > 0) {
      RETURN_IF_FAILED(result->Add(entry.oid));
    }
  }
  return S_OK;
}

HRESULT MTreeIndex::SearchIN(std::vector<Value> values, IFIDSet* result) {
  // Must order values just as Compare orders entries, or the single pass below would step over
  // values that are still to come.
  const auto before = [this](const Value& a, const Value& b) {
    return IsText() ? SqlParse::lstrcmp_pad(Widen(a.text), Widen(b.text)) < 0 : a.number < b.number;
  };
  std::stable_sort(values.begin(), values.end(), before);
  Seek(values.front());
  size_t current = 0;
  for (Entry entry; Next(entry);) {
    while (current < values.size() && Compare(entry, values[current]) > 0) ++current;
    if (current == values.size()) return S_OK;
    // The current value stays after a match, because the next entry may have the same key. Sorted
    // values 3 and 7 against entries 3, 3, 5, 7, 9 add both 3s, move on to 7 at entry 5, add 7 and
    // stop at 9.
    if (Compare(entry, values[current]) == 0) RETURN_IF_FAILED(result->Add(entry.oid));
  }
  return S_OK;
}

HRESULT MTreeIndex::SearchNotIN(std::vector<Value> values, IFIDSet* result) {
  const auto before = [this](const Value& a, const Value& b) {
    return IsText() ? SqlParse::lstrcmp_pad(Widen(a.text), Widen(b.text)) < 0 : a.number < b.number;
  };
  std::stable_sort(values.begin(), values.end(), before);
  mttopC(handle_);
  size_t current = 0;
  for (Entry entry; Next(entry);) {
    while (current < values.size() && Compare(entry, values[current]) > 0) ++current;
    // The loop above has passed all values below the entry, so it is either equal to the current
    // one or in none. With values 3 and 7, entries 1, 5 and 9 are added and 3 is not.
    if (current == values.size() || Compare(entry, values[current]) < 0) {
      RETURN_IF_FAILED(result->Add(entry.oid));
    }
  }
  return S_OK;
}

HRESULT MTreeIndex::SearchLIKE(const Variant& pattern, IFIDSet* result) {
  if (pattern.vt != VT_BSTR || !IsText()) return E_FAIL;
  const TextView whole(pattern.bstrVal);
  const size_t wildcard = whole.find_first_of(u"%_");
  // A leading wildcard leaves no prefix to seek, so the caller has to answer the pattern without
  // the index.
  if (wildcard == 0) return E_FAIL;
  // "AB%" seeks "AB". Without a wildcard the last character is left out, so "ABC" also seeks "AB"
  // and PatternMatch decides. The empty pattern is handled apart because size() - 1 would wrap
  // around.
  const size_t prefixLength = wildcard != TextView::npos ? wildcard
                              : whole.empty()            ? 0
                                                         : whole.size() - 1;
  const std::string prefix = Narrow(whole.substr(0, prefixLength), kLongestPrefix);
  mtseekC(handle_, 0, prefix.c_str(), 1);
  for (Entry entry; Next(entry);) {
    // Compares bytes in the code page. A key shorter than the prefix differs as well and ends the
    // search.
    if (entry.text.compare(0, prefix.size(), prefix) != 0) break;
    if (SqlParse::PatternMatch(Widen(entry.text), whole, true, 0)) {
      RETURN_IF_FAILED(result->Add(entry.oid));
    }
  }
  return S_OK;
}

}  // namespace morvath
