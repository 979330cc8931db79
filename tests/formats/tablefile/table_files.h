#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "morvath/formats/tablefile/data_file.h"

namespace morvath {

/// The bytes with a 4-byte value put in at `offset`.
template <class Word>
std::string WithWord(std::string bytes, size_t offset, Word value) {
  static_assert(sizeof(Word) == 4);
  std::memcpy(bytes.data() + offset, &value, sizeof value);
  return bytes;
}

/// A new version-3 table holding these records as 1, 2, 3, …, closed again.
inline bool CreateTable(TextView path, std::initializer_list<std::string_view> records) {
  VFileNG64 file(path);
  if (!file.Create(VFileNG64::kWrite, false)) return false;
  for (const auto record : records) {
    int64_t number = 0;
    if (!file.InsertRecord(record.data(), static_cast<int32_t>(record.size()), &number)) {
      return false;
    }
  }
  return file.Close(false);
}

}  // namespace morvath
