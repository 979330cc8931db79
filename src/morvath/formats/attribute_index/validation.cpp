// The trace of an index's changes, its replay, and the check of its structure.

#include <cstdio>

#include "morvath/formats/attribute_index/attribute_index.h"
#include "morvath/platform/framework/text/delimited_list.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {
namespace {

/// The longest trace line that a replay reads.
constexpr int32_t kTraceLineUnits = 1024;

}  // namespace

HRESULT MTIndex::Trace(char16_t operation, const MTKey& key, int64_t value) {
  if (!traceOn_ || dataType_ < kMTString || dataType_ > kMTCalendarDate) return S_OK;
  if (!traceFile_) traceFile_ = std::fopen(ToUtf8(tracePath_).c_str(), "a+");
  if (!traceFile_) return S_OK;
  String line;
  switch (dataType_) {
    case kMTString:
    case kMTWideString:
      line = Format(u"%c,%s,%lld\n", operation, TextView(key.GetString()), value);
      break;
    case kMTShort:
      line = Format(u"%c,%hd,%lld\n", operation, static_cast<int16_t>(key.IntegerValue()), value);
      break;
    case kMTLong:
      line = Format(u"%c,%ld,%lld\n", operation, static_cast<int32_t>(key.IntegerValue()), value);
      break;
    case kMTInt64:
      line = Format(u"%c,%I64d,%lld\n", operation, key.IntegerValue(), value);
      break;
    default:
      line =
          Format(u"%c,%.15g,%lld\n", operation,
                 key.IsReal() ? key.RealValue() : static_cast<double>(key.IntegerValue()), value);
      break;
  }
  std::fputs(ToUtf8(line).c_str(), traceFile_);
  return S_OK;
}

HRESULT MTIndex::ReplayTrace(TextView path) {
  struct Restore {
    bool& flag;
    bool saved;
    ~Restore() { flag = saved; }
  } restore{traceOn_, traceOn_};
  traceOn_ = false;

  std::FILE* file = std::fopen(ToUtf8(path).c_str(), "r");
  if (!file) return E_FAIL;
  HRESULT result = S_OK;
  char line[4 * kTraceLineUnits];
  while (SUCCEEDED(result) && std::fgets(line, sizeof line, file)) {
    result = ReplayLine(FromUtf8(line));
  }
  std::fclose(file);
  RETURN_IF_FAILED(result);
  return IsInBulkLoad() ? FinishBulkLoad(false) : S_OK;
}

HRESULT MTIndex::ReplayLine(TextView line) {
  while (!line.empty() && (line.back() == u'\n' || line.back() == u'\r')) line.remove_suffix(1);
  if (line.empty()) return S_OK;
  const DelimitedList fields(line, u",", false, false);
  if (fields.Count() < 3 || fields[0].empty()) return E_UNEXPECTED;
  const std::string keyText = ToUtf8(fields[1]);
  const int64_t value = std::strtoll(ToUtf8(fields[2]).c_str(), nullptr, 10);
  MTKey key;
  switch (dataType_) {
    case kMTString:
    case kMTWideString:
      key.SetString(fields[1].c_str(), true);
      break;
    case kMTShort:
      key.SetShort(static_cast<int16_t>(std::strtol(keyText.c_str(), nullptr, 10)));
      break;
    case kMTLong:
      key.SetLong(static_cast<int32_t>(std::strtol(keyText.c_str(), nullptr, 10)));
      break;
    case kMTInt64:
      key.SetInt64(std::strtoll(keyText.c_str(), nullptr, 10));
      break;
    case kMTFloat:
      key.SetFloat(std::strtof(keyText.c_str(), nullptr));
      break;
    case kMTDouble:
      key.SetDouble(std::strtod(keyText.c_str(), nullptr));
      break;
    default:
      key.SetDate(std::strtod(keyText.c_str(), nullptr));
      break;
  }

  switch (fields[0][0]) {
    case u'B':
      if (!IsInBulkLoad()) RETURN_IF_FAILED(StartBulkLoad(0));
      return Insert(key, value);
    case u'D':
      if (IsInBulkLoad()) RETURN_IF_FAILED(FinishBulkLoad(false));
      if (IsInBulkLoad()) return E_UNEXPECTED;
      return Delete(key, value);
    case u'I':
      if (IsInBulkLoad()) RETURN_IF_FAILED(FinishBulkLoad(false));
      return Insert(key, value);
    default:
      return E_UNEXPECTED;
  }
}

bool MTIndex::Validate() {
  if (!IsOpened() || FAILED(ReadRoot())) return false;
  validationsLeft_ = NodeCount() + 1;
  MTSlotKey last;
  return ValidateNode(0, last);
}

bool MTIndex::ValidateNode(int32_t level, MTSlotKey& lastKey) {
  // Each node of a sound tree is checked once; a tree that leads back into itself is not sound.
  if (validationsLeft_-- <= 0) return false;
  const int64_t nodes = NodeCount();
  MTNode& node = Level(level);
  const int32_t count = node.Count();
  bool ok = !(count < minKeys_ && node.Sibling() != 0);

  if (node.IsLeaf()) {
    for (int32_t p = 1; p < count; ++p) {
      if (CompareSlotBytes(node.KeySlot(p), node.KeySlot(p - 1)) < 0) ok = false;
    }
    lastKey = node.LastSlotKey();
    return ok;
  }

  const int64_t first = node.LeftChild();
  if (first == node.Number() || first > nodes) return false;
  if (FAILED(ReadNode(level + 1, first))) return false;
  MTSlotKey childLast;
  ok = ValidateNode(level + 1, childLast) && ok;
  int64_t expected = Level(level + 1).Sibling();
  const bool childIsLeaf = Level(level + 1).IsLeaf();

  for (int32_t p = 0; p < count; ++p) {
    const int64_t child = node.Value(p);
    if (child != expected) ok = false;
    if (child == 0) {
      if (p != count - 1) ok = false;
      continue;
    }
    if (child == node.Number() || child > nodes) {
      ok = false;
      continue;
    }
    if (p > 0 && CompareSlotBytes(node.KeySlot(p), node.KeySlot(p - 1)) < 0) ok = false;
    if (CompareSlotBytes(node.KeySlot(p), childLast.bytes.data()) != 0) ok = false;
    if (FAILED(ReadNode(level + 1, child))) {
      ok = false;
      continue;
    }
    if (Level(level + 1).IsLeaf() != childIsLeaf) ok = false;
    ok = ValidateNode(level + 1, childLast) && ok;
    expected = Level(level + 1).Sibling();
  }
  lastKey = node.LastSlotKey();
  return ok;
}

}  // namespace morvath
