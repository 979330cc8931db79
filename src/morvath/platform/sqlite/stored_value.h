#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <span>
#include <string_view>

namespace morvath::sqlite {

enum class StorageClass {
  kInteger = SQLITE_INTEGER,
  kReal = SQLITE_FLOAT,
  kText = SQLITE_TEXT,
  kBlob = SQLITE_BLOB,
  kNull = SQLITE_NULL,
};

/// A view of one value of a result. It, and what it hands out, last until its statement moves on.
class StoredValue {
 public:
  StoredValue() = default;
  explicit StoredValue(sqlite3_value* value) : value_(value) {}

  StorageClass Class() const { return static_cast<StorageClass>(sqlite3_value_type(value_)); }
  bool IsNull() const { return Class() == StorageClass::kNull; }
  /// The class after SQLite's numeric affinity, which may convert the value in place: kInteger or
  /// kReal for a text that reads as a number.
  StorageClass NumericClass() const {
    return static_cast<StorageClass>(sqlite3_value_numeric_type(value_));
  }

  // Each converts a value of another class as SQLite does.
  int64_t Integer() const { return sqlite3_value_int64(value_); }
  double Real() const { return sqlite3_value_double(value_); }

  std::string_view Text() const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value_));
    return text ? std::string_view(text, sqlite3_value_bytes(value_)) : std::string_view();
  }

  std::span<const uint8_t> Bytes() const {
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_value_blob(value_));
    return {bytes, bytes ? static_cast<size_t>(sqlite3_value_bytes(value_)) : 0};
  }

  sqlite3_value* Handle() const { return value_; }

 private:
  sqlite3_value* value_ = nullptr;
};

using StoredRow = std::span<const StoredValue>;

}  // namespace morvath::sqlite
