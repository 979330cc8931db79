/*
 * Carries values between SQLite statements and the automation types of the callers, with one
 * cursor for reading and one for inserting. The reading cursor has values only after Next has
 * answered S_OK; at the end or on a failure it lets go of its statement, and OnRow then steers the
 * getters to their empty answers. The inserting cursor is filled parameter by parameter and keeps
 * bound texts and blobs alive until InsertRow has run the statement and cleared them. Both hold
 * the connection beside the statement, so that it is released last.
 */
#include "morvath/quality/store/store_cursors.h"

#include "morvath/model/errors/sql.h"
#include "morvath/platform/framework/time/datetime_format.h"
#include "morvath/quality/utilities/local_store_text.h"

namespace morvath {
namespace {

/// The OLE dates of 1 January 100 and 1 January 10000; those outside have no text.
constexpr DATE kFirstDate = -657435.0;
constexpr DATE kPastLastDate = 2958466.0;

}  // namespace

VettorSelectCursor::VettorSelectCursor(std::shared_ptr<sqlite::Connection> connection,
                                       sqlite::Statement statement, String cursorId)
    : connection_(std::move(connection)),
      statement_(std::move(statement)),
      cursorId_(std::move(cursorId)) {
  // The count and names are taken now, so that range checks and GetColumnNames still work after
  // the statement is gone.
  columnCount_ = statement_.ColumnCount();
  for (int32_t i = 0; i < columnCount_; ++i) {
    columnNames_.push_back(FromUtf8(statement_.ColumnName(i)));
  }
}

HRESULT VettorSelectCursor::Next() {
  // After the end or a failed step the statement is empty, so further calls answer S_FALSE. The
  // failure itself is reported only once.
  if (!statement_) return S_FALSE;
  const HRESULT stepped = statement_.Step();
  if (stepped == S_OK) {
    onRow_ = true;
    return S_OK;
  }
  Finalize();
  return stepped == S_FALSE ? S_FALSE : kErrorStatementFailed;
}

HRESULT VettorSelectCursor::Finalize() {
  onRow_ = false;
  statement_ = sqlite::Statement();
  return S_OK;
}

HRESULT VettorSelectCursor::Check(int32_t column, const void* out) const {
  // The column is tested before the pointer, so a call with both wrong answers E_INVALIDARG.
  // Getters call this before they write through the pointer.
  if (column < 0 || column >= columnCount_) return E_INVALIDARG;
  return out ? S_OK : E_POINTER;
}

HRESULT VettorSelectCursor::GetString(int32_t column, BSTR* text) const {
  RETURN_IF_FAILED(Check(column, text));
  *text = nullptr;
  // A NULL leaves the pointer null, while an empty text gives an allocated string of length 0, so
  // the two can be told apart.
  if (!OnRow() || statement_.Column(column).IsNull()) return S_OK;
  *text = SysAllocString(FromUtf8(statement_.Column(column).Text()));
  return S_OK;
}

// A value beyond 32 bits keeps only its low 32 bits: 4294967297 reads as 1. GetInteger64 returns
// it whole.
HRESULT VettorSelectCursor::GetInteger(int32_t column, int32_t* value) const {
  RETURN_IF_FAILED(Check(column, value));
  *value = OnRow() ? static_cast<int32_t>(statement_.Column(column).Integer()) : 0;
  return S_OK;
}

HRESULT VettorSelectCursor::GetInteger64(int32_t column, int64_t* value) const {
  RETURN_IF_FAILED(Check(column, value));
  *value = OnRow() ? statement_.Column(column).Integer() : 0;
  return S_OK;
}

HRESULT VettorSelectCursor::GetDouble(int32_t column, double* value) const {
  RETURN_IF_FAILED(Check(column, value));
  *value = OnRow() ? statement_.Column(column).Real() : 0;
  return S_OK;
}

HRESULT VettorSelectCursor::GetBoolean(int32_t column, VARIANT_BOOL* value) const {
  RETURN_IF_FAILED(Check(column, value));
  *value = OnRow() && statement_.Column(column).Integer() != 0 ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT VettorSelectCursor::GetDate(int32_t column, DATE* value) const {
  RETURN_IF_FAILED(Check(column, value));
  *value = 0.0;
  if (!OnRow()) return S_OK;
  const String text = FromUtf8(statement_.Column(column).Text());
  if (text.empty()) return S_OK;
  // A text that can't be parsed leaves the 0.0 set above. BindDate stores 0.0 as the empty text,
  // so that value survives a round trip.
  if (const auto parsed = DatetimeFormat::DateStringToVariantDate(text)) *value = parsed->date;
  return S_OK;
}

HRESULT VettorSelectCursor::GetBlob(int32_t column, BlobBufferPtr& blob) const {
  if (column < 0 || column >= columnCount_) return E_INVALIDARG;
  // Off a row the span is empty, which BlobBuffer accepts because its size is 0. The caller gets
  // an empty buffer, not a null pointer.
  const auto bytes = OnRow() ? statement_.Column(column).Bytes() : std::span<const uint8_t>();
  blob = std::make_shared<BlobBuffer>(bytes.data(), static_cast<int32_t>(bytes.size()));
  return S_OK;
}

std::span<const uint8_t> VettorSelectCursor::BlobView(int32_t column) const {
  if (column < 0 || column >= columnCount_ || !OnRow()) return {};
  return statement_.Column(column).Bytes();
}

std::string_view VettorSelectCursor::Utf8View(int32_t column) const {
  if (column < 0 || column >= columnCount_ || !OnRow()) return {};
  return statement_.Column(column).Text();
}

HRESULT VettorSelectCursor::GetColumnType(int32_t column, VettorColumnType* type) const {
  RETURN_IF_FAILED(Check(column, type));
  *type = VettorColumnType::kNull;
  if (!OnRow()) return S_OK;
  switch (statement_.Column(column).Class()) {
    case sqlite::StorageClass::kInteger:
      *type = VettorColumnType::kInteger;
      break;
    case sqlite::StorageClass::kReal:
      *type = VettorColumnType::kReal;
      break;
    case sqlite::StorageClass::kText:
      *type = VettorColumnType::kText;
      break;
    case sqlite::StorageClass::kBlob:
      *type = VettorColumnType::kBlob;
      break;
    default:
      break;
  }
  return S_OK;
}

HRESULT VettorSelectCursor::GetCursorID(BSTR* id) const {
  if (!id) return E_POINTER;
  return Answer(id, cursorId_);
}

HRESULT VettorSelectCursor::GetColumnNames(std::vector<String>& names) const {
  names.insert(names.end(), columnNames_.begin(), columnNames_.end());
  return S_OK;
}

VettorInsertCursor::VettorInsertCursor(std::shared_ptr<sqlite::Connection> connection,
                                       sqlite::Statement statement, int32_t parameterCount)
    : connection_(std::move(connection)),
      statement_(std::move(statement)),
      parameterCount_(parameterCount),
      texts_(parameterCount),
      blobs_(parameterCount) {}

HRESULT VettorInsertCursor::BindString(int32_t index, const char16_t* text) {
  if (!InRange(index)) return E_INVALIDARG;
  if (!text) return BindNull(index);
  // The UTF-8 form goes into the parameter's own slot first, and the slot is what is bound,
  // because the statement reads those bytes when it runs. The slots are never resized after
  // construction.
  texts_[index] = ToUtf8(TextView(text));
  statement_.BindText(index + 1, texts_[index]);
  return S_OK;
}

HRESULT VettorInsertCursor::BindInteger(int32_t index, int32_t value) {
  return BindInteger64(index, value);
}

HRESULT VettorInsertCursor::BindInteger64(int32_t index, int64_t value) {
  if (!InRange(index)) return E_INVALIDARG;
  statement_.BindInteger(index + 1, value);
  return S_OK;
}

HRESULT VettorInsertCursor::BindDouble(int32_t index, double value) {
  if (!InRange(index)) return E_INVALIDARG;
  statement_.BindReal(index + 1, value);
  return S_OK;
}

HRESULT VettorInsertCursor::BindBlob(int32_t index, BlobBufferPtr blob) {
  if (!InRange(index)) return E_INVALIDARG;
  if (!blob) return BindNull(index);
  statement_.BindBytes(index + 1,
                       {blob->Bytes(), static_cast<size_t>(blob->Size() > 0 ? blob->Size() : 0)});
  // Moving the pointer doesn't move the bytes just bound; the slot keeps them until InsertRow. A
  // buffer that only views a shape still needs that shape until then.
  blobs_[index] = std::move(blob);
  return S_OK;
}

HRESULT VettorInsertCursor::BindDate(int32_t index, DATE value) {
  if (!InRange(index)) return E_INVALIDARG;
  // 0.0 lies inside the range tested next, so it has to be caught first or it would be written as
  // a real day in 1899.
  if (value == 0.0) return BindString(index, u"");
  // Both limits are themselves refused: 2958465.5, noon on 31 December 9999, is still written as a
  // date, while 2958466.0 becomes "<?>".
  if (value <= kFirstDate || value >= kPastLastDate) return BindString(index, u"<?>");
  const String text = VettorUtilities::DateToSqliteDateString(value);
  return text.empty() ? BindNull(index) : BindString(index, text.c_str());
}

HRESULT VettorInsertCursor::BindNull(int32_t index) {
  if (!InRange(index)) return E_INVALIDARG;
  statement_.BindNull(index + 1);
  return S_OK;
}

HRESULT VettorInsertCursor::InsertRow() {
  // Returning before the cleanup keeps the bindings and the memory they refer to together after a
  // failure.
  if (FAILED(statement_.Run())) return kErrorStatementFailed;
  // Parameters are set to NULL before the texts and blobs are released, so the statement never
  // refers to freed bytes. It also means that a parameter left unbound for the next row inserts
  // NULL and not the previous row's value.
  for (int32_t i = 0; i < parameterCount_; ++i) statement_.BindNull(i + 1);
  for (auto& text : texts_) text.clear();
  for (auto& blob : blobs_) blob.reset();
  return S_OK;
}

}  // namespace morvath
