/*
 * Helpers that read an index through its cursor and searches, and its file as raw bytes.
 * AllEntries walks the leaves and AllValues keeps only the values of that walk; Find runs one
 * predicate. The byte helpers load a file into a string, read or replace words in it and write it
 * back, which lets a test check a layout or damage it.
 */
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "morvath/core/idsets/id_lists.h"
#include "morvath/formats/attribute_index/attribute_index.h"
#include "morvath/formats/attribute_index/table_index.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// Every entry along the leaves, in their order, as (key, value).
template <class Index>
std::vector<std::pair<MTKey, int64_t>> AllEntries(Index& index) {
  std::vector<std::pair<MTKey, int64_t>> entries;
  MTSearch cursor;
  if (index.SearchFirst(cursor) != S_OK) return entries;
  MTKey key;
  int64_t value = 0;
  // The limit ends the walk even if damaged links lead in a circle. A failing step ends it too,
  // and the caller gets the entries read so far.
  while (cursor.IsValid() && entries.size() < 10'000'000) {
    if (FAILED(cursor.Next(key, value))) break;
    entries.emplace_back(key, value);
  }
  return entries;
}

template <class Index>
std::vector<int64_t> AllValues(Index& index) {
  std::vector<int64_t> values;
  for (const auto& [key, value] : AllEntries(index)) values.push_back(value);
  return values;
}

/// The ids that a predicate search adds, in ascending order; the answer goes to `result`.
inline std::vector<int64_t> Find(MTIndex& index, std::vector<Variant> values,
                                 qeltSQLPredicates predicate, HRESULT* result = nullptr) {
  const IFIDSetPtr set = MakeFIDSet();
  const HRESULT answer = index.Search(values, predicate, set);
  if (result) *result = answer;
  std::vector<int64_t> ids;
  ReadAll(set, ids);
  return ids;
}

// A file that can't be opened gives an empty string.
inline std::string FileBytes(TextView path) {
  std::ifstream in(ToUtf8(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces the whole content. The temporary stream is closed at the end of the statement, so an
// index opened next sees all the bytes.
inline void WriteFileBytes(TextView path, const std::string& bytes) {
  std::ofstream(ToUtf8(path), std::ios::binary | std::ios::trunc) << bytes;
}

// Reads in the machine's byte order and answers 0 for a word that would pass the end. Copying
// allows odd offsets such as 4098.
template <class Word>
Word WordAt(const std::string& bytes, size_t offset) {
  Word word{};
  if (offset + sizeof word <= bytes.size()) std::memcpy(&word, bytes.data() + offset, sizeof word);
  return word;
}

// The word must lie wholly within the string, which is not extended.
template <class Word>
void PutWord(std::string& bytes, size_t offset, Word word) {
  std::memcpy(bytes.data() + offset, &word, sizeof word);
}

}  // namespace morvath
