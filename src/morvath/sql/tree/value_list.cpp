/*
 * Holds the elements of a list, derives one type for them and answers whether a value is among
 * them. The order is build, check, evaluate, then the Has methods. Evaluate sorts a list of
 * literals once, into sorted_, and later searches are binary; other lists are scanned element by
 * element. The sorted texts are views into the elements, so code that changes the elements has to
 * drop sorted_, as InsertValue does.
 */
#include "morvath/sql/tree/value_list.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "morvath/sql/dialect/writer.h"
#include "morvath/sql/parser/sql_parse.h"
#include "morvath/sql/statements/select.h"
#include "morvath/sql/tree/literals.h"
#include "morvath/sql/tree/subqueries.h"
#include "morvath/sql/tree/type_rules.h"

namespace morvath {
namespace {

// For an all-blank text the search gives npos, and npos + 1 wraps to 0, so the result is empty. In
// "ab  " the last other character is at 1, which keeps 2.
std::u16string_view WithoutTrailingBlanks(TextView text) {
  return text.substr(0, text.find_last_not_of(u' ') + 1);
}

bool HasDateAndTime(qeltFieldType type) {
  return type == qeltFieldTypeDate || type == qeltFieldTypeTimestampOffset;
}

}  // namespace

// Nulls are left out because nothing equals them, and NaN because it has no place in an order and
// would break the sort. The count still includes both, so that Evaluate can compare it with the
// number of elements. Dates go among the numbers.
struct SqlNodeValues::SortedLiterals {
  explicit SortedLiterals(const SqlNodeList& elements) : count(elements.size()) {
    for (const SqlNodePtr& element : elements) {
      const SqlValue& value = element->value;
      if (value.isNull) continue;
      if (element->dataType == eDataString) {
        texts.push_back(WithoutTrailingBlanks(value.text));
      } else if (!std::isnan(value.number)) {
        numbers.push_back(value.number);
      }
    }
    std::ranges::sort(numbers);
    std::ranges::sort(texts);
  }

  size_t count;
  std::vector<double> numbers;
  std::vector<std::u16string_view> texts;
};

SqlNodeValues::SqlNodeValues() : SqlNode(eNodeValues, eDataUnknown) {}

SqlNodeValues::~SqlNodeValues() = default;

SqlReturnCode SqlNodeValues::BuildSymbolTable(SqlSymbolTable& table, bool having) {
  if (auto failure = BuildEach(elements, table, having)) return failure;
  return subquery ? subquery->BuildSymbolTable() : eSuccess;
}

SqlReturnCode SqlNodeValues::SemanticCheck(SqlSymbolTable& table, bool having) {
  sorted_.reset();
  if (auto failure = CheckEach(elements, table, having)) return failure;
  if (auto failure = DatatypeCheck()) return failure;
  return subquery ? CheckValueSubquery(*subquery, *this) : eSuccess;
}

// The first scalar element sets the types, and later scalars must share its data type. Among
// dates, a type with both date and time replaces a narrower one, and a timestamp with offset
// replaces either. A date-only and a time-only element together are an error, unless another
// element has both parts and so settles the type.
SqlReturnCode SqlNodeValues::DatatypeCheck() {
  SetTypes(eDataUnknown);
  bool mixesDateAndTime = false;
  for (const SqlNodePtr& element : elements) {
    if (element->dataType == eDataGeometry || element->dataType == eDataBlob) return eSemanticError;
    if (!IsScalar(element->dataType)) continue;
    if (dataType == eDataUnknown) CopyTypes(*element);
    if (dataType != element->dataType) return eSemanticError;

    length = std::max(length, element->length);
    WidenToHold(*this, *element);
    mixesDateAndTime |= AreDateAndTime(fieldType, element->fieldType);
    if (HasDateAndTime(element->fieldType) && fieldType != qeltFieldTypeTimestampOffset) {
      CopyTypes(*element);
    }
  }
  return mixesDateAndTime && !HasDateAndTime(fieldType) ? eSemanticError : eSuccess;
}

bool SqlNodeValues::Evaluate(SqlSymbolTable& table) {
  // Literals don't change between rows, so the value.isNull of the first evaluation still holds.
  if (sorted_ && sorted_->count == elements.size()) return true;

  sorted_.reset();
  value.isNull = false;
  bool allLiterals = true;
  for (const SqlNodePtr& element : elements) {
    if (!element->Evaluate(table)) return false;
    value.isNull |= element->value.isNull;
    allLiterals &= element->IsLiteral();
  }
  if (allLiterals) sorted_ = std::make_unique<SortedLiterals>(elements);
  return true;
}

bool SqlNodeValues::InsertValue(const VARIANT& element) {
  SqlNodePtr literal = MakeSqlLiteral(element);
  if (!literal) return false;
  sorted_.reset();
  value.isNull = false;
  WidenToHold(*this, *literal);
  elements.push_back(std::move(literal));
  return true;
}

template <class Equal>
bool SqlNodeValues::HasNear(double number, Equal equal) const {
  if (!sorted_) {
    return std::ranges::any_of(elements, [&](const SqlNodePtr& element) {
      return !element->value.isNull && equal(element->value.number);
    });
  }
  // If any element is near enough, the nearest one on its side is too.
  const std::vector<double>& numbers = sorted_->numbers;
  // Only the two neighbours are tried: in 1, 5, 9 a search for 6 tests 9 and then 5.
  const auto above = std::ranges::lower_bound(numbers, number);
  return (above != numbers.end() && equal(*above)) ||
         (above != numbers.begin() && equal(*std::prev(above)));
}

bool SqlNodeValues::HasNumber(double number, double epsilon) const {
  return HasNear(number, [=](double element) { return SqlNearlyEqual(number, element, epsilon); });
}

// Both sides lose their fractions: 5.2 finds 5.9 but not 6.0.
bool SqlNodeValues::HasInteger(double number) const {
  const auto integer = SqlTruncate<int64_t>(number);
  return HasNear(number, [=](double element) { return SqlTruncate<int64_t>(element) == integer; });
}

// The tolerance is absolute, in days, unlike the relative one of HasNumber.
bool SqlNodeValues::HasDate(DATE date, double epsilon) const {
  return HasNear(date, [=](double element) { return std::abs(date - element) <= epsilon; });
}

bool SqlNodeValues::HasText(TextView text) const {
  if (sorted_) return std::ranges::binary_search(sorted_->texts, WithoutTrailingBlanks(text));
  return std::ranges::any_of(elements, [text](const SqlNodePtr& element) {
    return !element->value.isNull && SqlParse::lstrcmp_pad(text, element->value.text) == 0;
  });
}

bool SqlNodeValues::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  if (subquery) return subquery->Write(out, qualify, helper);
  return SqlWriter(out, qualify, helper).List(elements).Succeeded();
}

}  // namespace morvath
