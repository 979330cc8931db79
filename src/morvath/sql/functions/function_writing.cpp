// Writing a call in a dialect.

#include <span>

#include "morvath/sql/dialect/writer.h"
#include "morvath/sql/functions/function.h"
#include "morvath/sql/tree/column.h"
#include "morvath/sql/tree/type_rules.h"

namespace morvath {
namespace {

// Marks the spot in a spatial pattern where the geometry goes. WriteSpatial fills in the first
// occurrence only.
constexpr TextView kGeometryPlaceholder = u"{geom}";

// The node type is tested before the number is read, so a column or expression never matches,
// whatever its value would be when the query runs.
bool HoldsNumber(const SqlNode& slot, double number) {
  return slot.nodeType == eNodeNumber && slot.value.number == number;
}

/// The word that a slot stands for; empty when it stands for none.
const char16_t* WordOf(const SqlNode& slot, std::span<const char16_t* const> words) {
  // The cast to size_t turns a negative number into a huge one, so the one comparison with size()
  // covers both ends of the table.
  const auto index = static_cast<size_t>(SqlTruncate<int32_t>(slot.value.number));
  return index < words.size() ? words[index] : u"";
}

// Writes a single call, either through WriteSpatial, where a pattern of the dialect shapes the
// whole text, or through WriteCall, which builds name, brackets and arguments itself. It keeps a
// reference to the call and a view of its arguments, so the call must outlive it.
class CallWriter {
 public:
  CallWriter(const SqlNodeFunction& call, String& out, bool qualify, SqlFormatHelper* helper)
      : call_(call),
        arguments_(call.arguments),
        writer_(out, qualify, helper),
        dialect_(writer_.Dialect()) {}

  // Splits the dialect's pattern at the placeholder and writes the geometry between the halves:
  // "F({geom})" gives "F(", the first argument, then ")". A function without a pattern, or a
  // pattern without the placeholder, returns false before any text is written.
  bool WriteSpatial() {
    String pattern;
    // The geometry is not counted, so a function with a single slot asks for its pattern with 0.
    const auto otherArguments = static_cast<int32_t>(call_.function.slotCount) - 1;
    if (!dialect_.GetFunctionFormat(call_.FunctionName(), otherArguments, pattern)) return false;
    const size_t place = pattern.find(kGeometryPlaceholder);
    if (place == pattern.npos) return false;
    writer_.Text(pattern.substr(0, place)).Part(arguments_[0]);
    return writer_.Text(pattern.substr(place + kGeometryPlaceholder.size())).Succeeded();
  }

  // Writes the name, the arguments in brackets, and last the OVER clause, which stands outside the
  // brackets.
  bool WriteCall() {
    const SqlFunction& function = call_.function;
    // The whole EXTRACT call gets brackets of its own, opened here and closed in the final return,
    // so that whatever the dialect puts in its place stays one operand.
    const bool enclosed = function.id == qeltSQL_EXTRACT;
    writer_.Text(enclosed ? u"(" : u"");
    WriteName();
    // A function without slots is written as its bare name, except the current date in dialects
    // that want "()". Leaving here also keeps `slotCount - 1` below from wrapping round.
    if (function.slotCount == 0) {
      const bool parentheses =
          function.id == qeltSQL_CURRENT_DATE && dialect_.CurrentDateRequiresParentheses();
      return writer_.Text(parentheses ? u"()" : u"").Succeeded();
    }

    writer_.Text(u"(");
    WriteArguments();
    writer_.Text(u")");
    // An OVER clause can only be the last slot. WriteSlots stops in front of it, so this is the
    // one place that writes it.
    if (const size_t last = function.slotCount - 1; function.IsOverSlot(last)) {
      writer_.Text(u" ").Optional(u"", arguments_[last]);
    }
    return writer_.Text(enclosed ? u")" : u"").Succeeded();
  }

 private:
  void WriteName() {
    String name;
    dialect_.GetFunctionName(call_.FunctionName(), name);
    // A dialect that leaves the name empty gets the function's own name.
    writer_.Text(name.empty() ? call_.function.name : TextView(name));
  }

  // Writes what stands between the brackets. The cases listed are those whose slots can't simply
  // be written in order with their usual separators.
  void WriteArguments() {
    if (call_.distinct) writer_.Text(u"DISTINCT ");
    switch (call_.FunctionName()) {
      case qeltSQL_COUNT:
        return WriteCountArgument();
      case qeltSQL_EXTRACT:
        return WriteExtractArguments();
      case qeltSQL_PERCENTILE_CONT:
      case qeltSQL_PERCENTILE_DISC:
        return WritePercentileArguments();
      case qeltSQL_AVG:
        // Where a dialect averages integers as an integer, the product makes the values fractional
        // first, so that 1 and 2 average to 1.5 and not to 1.
        writer_.Part(arguments_[0]).Text(dialect_.CastAVGParameterToDouble() ? u" * 1.0" : u"");
        return;
      case qeltSQL_TRIM:
        // Slot 0 holds the number of a word rather than a value to print, so the word is written
        // here and the slots proper start at 1.
        writer_.Text(WordOf(*arguments_[0], kSqlTrimKinds)).Text(u" ");
        return WriteSlots(1, 3);
      case qeltSQL_POSITION:
        return WriteSlots(0, 2, dialect_.PositionRequiresCommas());
      case qeltSQL_SUBSTRING:
        // A literal kSqlRestOfText as the third argument means that no length was given, and the
        // call is written with two arguments. LEAD and LAG drop their second argument in the same
        // way when it is kSqlAdjacentRow.
        return WriteSlots(0, HoldsNumber(*arguments_[2], kSqlRestOfText) ? 2 : 3,
                          dialect_.SubstringRequiresCommas());
      case qeltSQL_LEAD:
      case qeltSQL_LAG:
        return WriteSlots(0, HoldsNumber(*arguments_[1], kSqlAdjacentRow) ? 1 : 2);
      default:
        return WriteSlots(0, call_.function.slotCount);
    }
  }

  /// Each with its separator, but not the OVER clause.
  void WriteSlots(size_t first, size_t end, bool commas = false) {
    for (size_t slot = first; slot < end && !call_.function.IsOverSlot(slot); ++slot) {
      // A separator belongs to the slot that it precedes. A word gets a blank on both sides, as in
      // "a FROM b"; with `commas` the same slots become "a,b".
      if (const char16_t* separator = call_.function.slots[slot].separator) {
        if (commas || separator[0] == u',') {
          writer_.Text(u",");
        } else {
          writer_.Text(u" ").Text(separator).Text(u" ");
        }
      }
      writer_.Part(arguments_[slot]);
    }
  }

  void WriteCountArgument() {
    if (call_.IsCountDistinct()) {
      // This form brings its own DISTINCT, apart from the one that WriteArguments writes for
      // `distinct`.
      writer_.Text(u"DISTINCT ").Part(arguments_[0]);
    } else if (HoldsNumber(*arguments_[0], kSqlEveryRow)) {
      writer_.Text(u"*");
    } else {
      writer_.Part(arguments_[0]);
    }
  }

  void WriteExtractArguments() {
    const char16_t* part = WordOf(*arguments_[0], kSqlDateParts);
    if (dialect_.NeedCustomizedExtract(part)) {
      // The dialect builds the operand into text of its own, so it is passed as finished text in
      // brackets, which keep an operand such as a + b whole.
      const String operand = u'(' + writer_.TextOf(*arguments_[1]) + u')';
      writer_.Text(dialect_.BuildCustomizedExtract(part, operand));
    } else {
      writer_.Text(part);
      WriteSlots(1, 2, dialect_.ExtractRequiresCommas());
    }
  }

  void WritePercentileArguments() {
    if (dialect_.NeedsWithinGroupForPercentile()) {
      // The text in the middle closes the bracket that WriteCall opened and opens the one that
      // WriteCall will close: NAME(p) WITHIN GROUP (q).
      writer_.Part(arguments_[0]).Text(u") WITHIN GROUP (").Part(arguments_[1]);
      return;
    }
    // Without WITHIN GROUP the sort key moves into the argument list ahead of the fraction, as
    // NAME(key, p). A key that is a plain column is written by its name alone.
    if (call_.FunctionName() == qeltSQL_PERCENTILE_CONT) {
      const SqlNode& key = *call_.PercentileKey();
      if (key.nodeType == eNodeColumn) {
        writer_.Name(static_cast<const SqlNodeColumn&>(key).name);
      } else {
        writer_.Text(writer_.TextOf(key));
      }
      writer_.Text(u", ");
    }
    writer_.Part(arguments_[0]);
  }

  const SqlNodeFunction& call_;
  const std::span<const SqlNodePtr> arguments_;
  // Members are initialised in the order of their declaration, so this one must stay above
  // `dialect_`, which is taken from it.
  SqlWriter writer_;
  SqlFormatHelper& dialect_;
};

}  // namespace

bool SqlNodeFunction::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  // This check has to come first, because CallWriter dereferences slots such as arguments_[0]
  // without a test for null.
  if (LacksRequiredSlot()) return false;
  CallWriter writer(*this, out, qualify, helper);
  return IsSpatialFunction() ? writer.WriteSpatial() : writer.WriteCall();
}

}  // namespace morvath
