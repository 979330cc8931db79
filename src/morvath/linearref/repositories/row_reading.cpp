/*
 * Reads one column of a cursor's row into a variant, and builds the where clause that limits rows
 * to a moment. ReadColumnValue asks for the column's stored type first, to settle NULL, and then
 * picks a read by the declared kind. Shape bytes do not travel in the returned variant but through
 * the `shape` buffer, which keeps its earlier content when another column is read.
 */
#include "morvath/linearref/repositories/row_reading.h"

#include <limits>

#include "morvath/linearref/definition/lrs_failures.h"
#include "morvath/linearref/definition/lrs_names.h"
#include "morvath/linearref/queries/string_utils.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/platform/framework/time/datetime_format.h"

namespace morvath::VettorLocationReferencing {
namespace {

String TextAt(const VettorSelectCursor& cursor, int32_t column) {
  BString text;
  ThrowOnFailure(cursor.GetString(column, &text));
  return String(text.View());
}

Variant IntegerAt(const VettorSelectCursor& cursor, int32_t column, bool alwaysWide) {
  int64_t value = 0;
  ThrowOnFailure(cursor.GetInteger64(column, &value));
  // 2147483647 gives VT_I4 and 2147483648 gives VT_I8; `alwaysWide` gives object ids one type
  // whatever their size.
  const bool fits =
      value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
  return alwaysWide || !fits ? Variant(value) : Variant(static_cast<int32_t>(value));
}

/// An empty text is the date 0; a text that is no date stays text, so that an attribute that only
/// looks like a date is not lost.
Variant DateAt(const VettorSelectCursor& cursor, int32_t column) {
  const String text = TextAt(cursor, column);
  if (text.empty()) return Variant::Date(0);
  if (const auto parsed = DatetimeFormat::DateStringToVariantDate(text)) {
    return Variant::Date(parsed->date);
  }
  return Variant(text);
}

}  // namespace

Variant ReadColumnValue(const VettorSelectCursor& cursor, int32_t column, TextView columnName,
                        int32_t kind, BlobBufferPtr& shape) {
  VettorColumnType type = VettorColumnType::kNull;
  ThrowOnFailure(cursor.GetColumnType(column, &type));
  if (type == VettorColumnType::kNull) {
    // Without this, the shape bytes of a row read earlier into the same buffer would pass for this
    // row's.
    if (kind == kColumnKindBlob && EqualsNoCase(columnName, u"geometry")) shape = nullptr;
    return Variant::Null();
  }
  switch (kind) {
    case kColumnKindInteger:
      return IntegerAt(cursor, column, false);
    case kColumnKindObjectId:
      return IntegerAt(cursor, column, true);
    case kColumnKindDouble: {
      double value = 0;
      ThrowOnFailure(cursor.GetDouble(column, &value));
      return Variant(value);
    }
    case kColumnKindText:
    case kColumnKindOtherText:
      return Variant(TextAt(cursor, column));
    case kColumnKindDate:
      return DateAt(cursor, column);
    case kColumnKindBlob:
      if (EqualsNoCase(columnName, u"geometry")) {
        // Read into a local first, so that a read that throws leaves `shape` as it was.
        BlobBufferPtr bytes;
        ThrowOnFailure(cursor.GetBlob(column, bytes));
        shape = std::move(bytes);
      }
      return Variant();
    default:
      return Variant();
  }
}

void AddTimeSliceFilter(String& where, const VettorLrsFieldInfo& fromDate,
                        const VettorLrsFieldInfo& toDate, DATE viewDate) {
  if (fromDate.Index < 0 || toDate.Index < 0) return;
  // The moment is taken once, so both comparisons use the same one.
  const String date = FormatSqlDateTime(viewDate == 0 ? LocalNow() : viewDate);
  const String& from = fromDate.Name;
  const String& to = toDate.Name;
  // The start is inclusive and the end exclusive: where one row ends at the moment the next
  // begins, only the later row passes at that moment.
  const String filter = u"(" + from + u" is null or " + from + u" <= " + date + u") and (" + to +
                        u" is null or " + to + u" > " + date + u")";
  // AND binds tighter than OR: without the brackets, a clause such as `a OR b` would have the
  // filter applied to b alone.
  if (where.empty()) {
    where = filter;
  } else {
    where = u"(" + where + u") AND (" + filter + u")";
  }
}

}  // namespace morvath::VettorLocationReferencing
