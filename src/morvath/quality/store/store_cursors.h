#pragma once

// The cursors of the local store: a query's rows with typed getters, and a prepared INSERT with
// typed binders. Columns and parameters count from 0.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/sqlite/connection.h"
#include "morvath/platform/sqlite/statement.h"
#include "morvath/quality/store/blob_buffer.h"

namespace morvath {

/// The storage class of a column's value in the current row, as SQLite keeps it.
enum class VettorColumnType : int32_t { kNull = 0, kInteger = 1, kReal = 2, kText = 3, kBlob = 4 };

/// The rows of one query. Each getter answers E_INVALIDARG for a column outside the query and
/// E_POINTER for a null out; a NULL reads as 0 or no text. After the end the getters read NULLs.
class VettorSelectCursor {
 public:
  /// `connection` is kept until the statement is let go of, which must not outlive it.
  VettorSelectCursor(std::shared_ptr<sqlite::Connection> connection, sqlite::Statement statement,
                     String cursorId);
  VettorSelectCursor(const VettorSelectCursor&) = delete;
  VettorSelectCursor& operator=(const VettorSelectCursor&) = delete;

  /// S_OK on a row, S_FALSE at the end, kErrorStatementFailed when the step fails. Both of the
  /// last let go of the statement, so that it is finalized once.
  HRESULT Next();
  /// Lets go of the statement. S_OK.
  HRESULT Finalize();

  HRESULT GetString(int32_t column, BSTR* text) const;
  HRESULT GetInteger(int32_t column, int32_t* value) const;
  HRESULT GetInteger64(int32_t column, int64_t* value) const;
  HRESULT GetDouble(int32_t column, double* value) const;
  /// VARIANT_TRUE for any integer but 0.
  HRESULT GetBoolean(int32_t column, VARIANT_BOOL* value) const;
  /// The date of a text as the store writes it; 0.0 for an empty or unreadable one.
  HRESULT GetDate(int32_t column, DATE* value) const;
  /// A copy of the bytes; the exceptions of that copy pass to the caller.
  HRESULT GetBlob(int32_t column, BlobBufferPtr& blob) const;
  /// The bytes of a blob, or the UTF-8 of a text, as the statement holds them until the next step;
  /// empty for a NULL, after the end and for a column outside the query.
  std::span<const uint8_t> BlobView(int32_t column) const;
  std::string_view Utf8View(int32_t column) const;
  /// The class of the value in the current row, so that a NULL can be told from 0.
  HRESULT GetColumnType(int32_t column, VettorColumnType* type) const;
  HRESULT GetCursorID(BSTR* id) const;
  /// Appends the name of each column of the query.
  HRESULT GetColumnNames(std::vector<String>& names) const;
  int32_t ColumnCount() const { return columnCount_; }

 private:
  HRESULT Check(int32_t column, const void* out) const;
  bool OnRow() const { return statement_ && onRow_; }

  std::shared_ptr<sqlite::Connection> connection_;
  sqlite::Statement statement_;
  int32_t columnCount_ = 0;
  std::vector<String> columnNames_;
  String cursorId_;
  bool onRow_ = false;
};

/// A prepared INSERT into every column of a table. The binders answer E_INVALIDARG for a
/// parameter outside the statement; the values are copied, so the caller's may go at once.
class VettorInsertCursor {
 public:
  VettorInsertCursor(std::shared_ptr<sqlite::Connection> connection, sqlite::Statement statement,
                     int32_t parameterCount);
  VettorInsertCursor(const VettorInsertCursor&) = delete;
  VettorInsertCursor& operator=(const VettorInsertCursor&) = delete;

  /// A null text binds NULL.
  HRESULT BindString(int32_t index, const char16_t* text);
  HRESULT BindInteger(int32_t index, int32_t value);
  HRESULT BindInteger64(int32_t index, int64_t value);
  HRESULT BindDouble(int32_t index, double value);
  /// A null blob binds NULL.
  HRESULT BindBlob(int32_t index, BlobBufferPtr blob);
  /// The date as the store writes it: "2021-03-01 13:04:05", with ".mmm" when the milliseconds are
  /// not 0; 0.0 as the empty text, and "<?>" outside the years 100 to 9999.
  HRESULT BindDate(int32_t index, DATE value);
  HRESULT BindNull(int32_t index);

  /// Inserts the row and makes every parameter NULL again for the next. kErrorStatementFailed
  /// when the insert fails, which leaves the bindings as they were.
  HRESULT InsertRow();
  int32_t ParameterCount() const { return parameterCount_; }

 private:
  bool InRange(int32_t index) const { return index >= 0 && index < parameterCount_; }

  std::shared_ptr<sqlite::Connection> connection_;
  sqlite::Statement statement_;
  int32_t parameterCount_;
  /// What the statement reads while it runs: the texts and blobs bound since the last row.
  std::vector<std::string> texts_;
  std::vector<BlobBufferPtr> blobs_;
};

}  // namespace morvath
