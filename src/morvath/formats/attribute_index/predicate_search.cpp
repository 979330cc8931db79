// Answering a where-clause predicate on the indexed field from the index. Every predicate reads the
// leaves in key order at most once; only a search for a new starting point descends again.

#include <algorithm>

#include "morvath/core/values/numeric_order.h"
#include "morvath/formats/attribute_index/attribute_index.h"
#include "morvath/formats/attribute_index/search_predicates.h"
#include "morvath/sql/parser/sql_parse.h"

namespace morvath {
namespace {

int32_t CompareKeysByValue(const MTKey& a, const MTKey& b) {
  if (a.IsReal() && b.IsReal()) return CompareByValue(a.RealValue(), b.RealValue());
  if (a.IsReal()) return CompareByValue(a.RealValue(), b.IntegerValue());
  if (b.IsReal()) return CompareByValue(a.IntegerValue(), b.RealValue());
  return CompareByValue(a.IntegerValue(), b.IntegerValue());
}

}  // namespace

HRESULT MTIndex::Search(const std::vector<Variant>& values, qeltSQLPredicates predicate,
                        IFIDSet64* result) {
  if (IsInBulkLoad()) return E_UNEXPECTED;
  if (!result) return E_POINTER;
  if (values.empty() || values.front().vt == VT_NULL) {
    return NeedsOneValue(predicate) ? S_OK : E_FAIL;
  }
  std::vector<MTKey> keys(values.size());
  for (size_t i = 0; i < values.size(); ++i) RETURN_IF_FAILED(keys[i].SetVariant(values[i]));
  const MTKey& key = keys.front();
  // With cut keys, an entry whose key equals a bound may still hold a value on either side of it,
  // so bounds are included where they would otherwise be left out. The caller removes the ids
  // that don't match, but could not add those missing.
  const bool cut = keysTruncated_;
  const HRESULT done = cut ? S_FALSE : S_OK;

  // A search that finds no entry leaves the cursor unpositioned, and then reads add nothing.
  MTSearch cursor;
  switch (predicate) {
    case qeltSQL_EQ:
      RETURN_IF_FAILED(Search(key, true, cursor));
      RETURN_IF_FAILED(cursor.ReadTo(key, true, result));
      return done;
    case qeltSQL_NotEQ:
      RETURN_IF_FAILED(SearchFirst(cursor));
      if (!cut) {
        RETURN_IF_FAILED(cursor.ReadTo(key, false, result));
        RETURN_IF_FAILED(cursor.SkipTo(key, true));
      }
      RETURN_IF_FAILED(cursor.ReadToEnd(result));
      return done;
    case qeltSQL_LT:
      RETURN_IF_FAILED(SearchFirst(cursor));
      RETURN_IF_FAILED(cursor.ReadTo(key, cut, result));
      return done;
    case qeltSQL_GT:
      RETURN_IF_FAILED(Search(key, cut, cursor));
      RETURN_IF_FAILED(cursor.ReadToEnd(result));
      return done;
    case qeltSQL_LE:
      RETURN_IF_FAILED(SearchFirst(cursor));
      RETURN_IF_FAILED(cursor.ReadTo(key, true, result));
      return done;
    case qeltSQL_GE:
      RETURN_IF_FAILED(Search(key, true, cursor));
      RETURN_IF_FAILED(cursor.ReadToEnd(result));
      return done;
    case qeltSQL_Between:
      if (keys.size() < 2) return E_FAIL;
      RETURN_IF_FAILED(Search(key, true, cursor));
      RETURN_IF_FAILED(cursor.ReadTo(keys[1], true, result));
      return done;
    case qeltSQL_NotBetween:
      if (keys.size() < 2) return E_FAIL;
      RETURN_IF_FAILED(SearchFirst(cursor));
      RETURN_IF_FAILED(cursor.ReadTo(key, cut, result));
      RETURN_IF_FAILED(cursor.SkipTo(keys[1], !cut));
      RETURN_IF_FAILED(cursor.ReadToEnd(result));
      return done;
    case qeltSQL_IN: {
      const auto sorted = SortSearchValues(keys);
      RETURN_IF_FAILED(Search(*sorted.front(), true, cursor));
      for (size_t i = 0; i < sorted.size() && cursor.IsValid(); ++i) {
        if (i > 0) RETURN_IF_FAILED(cursor.SkipTo(*sorted[i], false));
        RETURN_IF_FAILED(cursor.ReadTo(*sorted[i], true, result));
      }
      return done;
    }
    case qeltSQL_NotIN:
      RETURN_IF_FAILED(SearchFirst(cursor));
      if (!cut) {
        for (const MTKey* value : SortSearchValues(keys)) {
          RETURN_IF_FAILED(cursor.ReadTo(*value, false, result));
          RETURN_IF_FAILED(cursor.SkipTo(*value, true));
        }
      }
      RETURN_IF_FAILED(cursor.ReadToEnd(result));
      return done;
    case qeltSQL_LIKE:
      RETURN_IF_FAILED(SearchLike(key, result));
      return done;
    default:
      return E_FAIL;
  }
}

std::vector<const MTKey*> MTIndex::SortSearchValues(const std::vector<MTKey>& keys) const {
  std::vector<const MTKey*> sorted;
  for (const MTKey& key : keys) sorted.push_back(&key);
  const bool text = dataType_ == kMTString || dataType_ == kMTWideString;
  const size_t units = dataType_ == kMTWideString ? keySize_ / 2 : keySize_;
  // In the index's own order, so that one forward pass over the leaves serves all values.
  std::stable_sort(sorted.begin(), sorted.end(), [&](const MTKey* a, const MTKey* b) {
    if (!text) return CompareKeysByValue(*a, *b) < 0;
    return CompareIndexText(TextView(a->GetString()), TextView(b->GetString()), units, noCase_) < 0;
  });
  return sorted;
}

HRESULT MTIndex::SearchLike(const MTKey& pattern, IFIDSet64* result) {
  const char16_t* text = pattern.GetString();
  if (!text) return E_FAIL;
  const TextView whole(text);
  const size_t wildcard = whole.find_first_of(u"%_");
  if (wildcard == 0) return E_FAIL;
  const size_t prefixLength = wildcard != TextView::npos ? wildcard
                              : whole.empty()            ? 0
                                                         : whole.size() - 1;
  const TextView prefix(whole.data(), prefixLength);
  const String prefixText(prefix);
  const MTKey start(prefixText.c_str(), false);

  MTSearch cursor;
  RETURN_IF_FAILED(Search(start, true, cursor));
  MTKey key;
  int64_t value = 0;
  while (cursor.IsValid()) {
    RETURN_IF_FAILED(cursor.Next(key, value));
    const TextView stored(key.GetString());
    // The entries that begin with the prefix in the index's own order. A cut key shorter than the
    // prefix may be the start of a value that begins with it.
    if (stored.size() < prefix.size() && !keysTruncated_) break;
    const size_t compared = std::min(stored.size(), prefix.size());
    if (CompareIndexText(stored.substr(0, compared), prefix.substr(0, compared), compared,
                         noCase_) != 0) {
      break;
    }
    if (keysTruncated_ || SqlParse::PatternMatch(stored, whole, true, 0)) {
      RETURN_IF_FAILED(result->Add(value));
    }
  }
  return S_OK;
}

}  // namespace morvath
