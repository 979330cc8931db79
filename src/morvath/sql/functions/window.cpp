/*
 * Writes the window that follows a function call: the OVER clause with its optional partition,
 * order and frame, and the frame with its one or two bounds. The clause passes its parts to an
 * SqlWriter, while the frame appends straight to the output and gets each bound's text from
 * ConvertWindowFrameBoundTypeToString.
 */
#include "morvath/sql/functions/window.h"

#include "morvath/platform/framework/text/format.h"
#include "morvath/sql/dialect/writer.h"

namespace morvath {

String KivCoreUtil::ConvertWindowFrameBoundTypeToString(WindowFrameBoundType type, int32_t offset) {
  switch (type) {
    case eBoundUnboundedPreceding:
      return u" UNBOUNDED PRECEDING";
    case eBoundPreceding:
      return Format(u" %d %s", offset, u"PRECEDING");
    case eBoundCurrentRow:
      return u" CURRENT ROW";
    case eBoundUnboundedFollowing:
      return u" UNBOUNDED FOLLOWING";
    case eBoundFollowing:
      return Format(u" %d %s", offset, u"FOLLOWING");
  }
  return {};
}

bool SqlNodeWindowFrame::Write(String& out, bool, SqlFormatHelper*) const {
  const auto writeBound = [&out](const char16_t* before, const Bound& bound) {
    const String text = KivCoreUtil::ConvertWindowFrameBoundTypeToString(bound.type, bound.offset);
    // The bound's text starts with its own blank, so a single bound gives " ROWS 2 PRECEDING", and
    // BETWEEN and AND are followed by two blanks.
    out += before + text;
    return !text.empty();
  };
  if (unit != Unit::kRows && unit != Unit::kRange) return false;
  out += unit == Unit::kRows ? u" ROWS" : u" RANGE";
  if (!between) return writeBound(u"", start);
  // The start is written first, and if its type is unknown, AND and the end are left out.
  return writeBound(u" BETWEEN ", start) && writeBound(u" AND ", end);
}

bool SqlNodeOver::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  SqlWriter writer(out, qualify, helper);
  writer.Text(u" OVER(").Optional(u"PARTITION BY ", partition);
  return writer.Optional(u"", orderBy).Optional(u"", frame).Text(u") ").Succeeded();
}

}  // namespace morvath
