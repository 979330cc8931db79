/*
 * Decides whether the parameters of an imported data-quality rule suit its table, and answers 1, 0
 * or E_FAIL. The entry point at the end turns away missing arguments, an invalid rule type and a
 * composite rule without a name, then opens an ImportCheck on the table and parameters. Verdict
 * picks the test by rule type: the class's shape, subtypes or vertical system, the fields that a
 * parameter names, or a check from the sibling sources. The helpers share that one ImportCheck,
 * through which they read parameters and write some back. Last, the rule's input filter is tried
 * as a query, and 1 needs both to succeed.
 */
#include "morvath/rules/quality/import/import_checks.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/data_element_mapper.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/enums/rule_types.h"
#include "morvath/model/names/validation_names.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/values/property_set.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/quality/utilities/composite_rules.h"
#include "morvath/quality/utilities/quality_names.h"
#include "morvath/quality/utilities/secondary_resources.h"
#include "morvath/rules/quality/composite_rules.h"
#include "morvath/rules/quality/import/compared_class_checks.h"
#include "morvath/rules/quality/import/import_check_context.h"
#include "morvath/rules/quality/import/route_checks.h"
#include "morvath/rules/quality/quality_rules.h"

namespace morvath::AttributeRuleUtil {
namespace {

constexpr TextView kInputFilters = u"InputFilters";
constexpr TextView kIgnoreAttributes = u"ignoreattributes";
constexpr TextView kIgnoreSystemAttributes = u"ignoresystemattributes";
constexpr TextView kSearchGoal = u"searchgoal";
constexpr TextView kCompareAttributes = u"compareattributes";

constexpr TextView kSearchGoalUnread =
    u"The 'searchgoal' parameter does not read as fields, each with the length of its pattern";

bool IsLineOrArea(const ImportCheck& check) {
  return check.Is(qeltGeometryPolyline) || check.Is(qeltGeometryPolygon);
}

/// Whether the class to compare with is one that the rule may compare with.
bool VerifiesComparedClass(ImportCheck& check, std::vector<qeltGeometryType> allowed) {
  return SUCCEEDED(VettorUtilities::VerifySecondaryResourceOnImport(
      &check.Workspace(), &check.Parameters(), check.FeatureClass(), allowed));
}

// A name that matches no field gives false, so the callers need no separate test that the field
// exists.
bool IsEditableField(const ImportCheck& check, TextView name, bool textOnly) {
  const IFieldPtr field = check.FieldNamed(name);
  return field && FlagOf(field, &IField::get_Editable) &&
         (!textOnly || ValueOf(field, &IField::get_Type) == qeltFieldTypeString);
}

/// The fields of a search goal: entries of a field name, a blank, the pattern's length, a blank and
/// the pattern, one after the other. None for a goal that is not written so.
std::optional<std::vector<String>> SearchGoalFields(TextView goal) {
  // In "NAME 3 A%BCITY 2 XY" the first entry has nameEnd 4, lengthEnd 6 and length 3, so the next
  // entry starts at 6 + 1 + 3 = 10, right at CITY. Nothing separates the entries, and a pattern
  // may hold blanks, because it is skipped by its length and not searched.
  std::vector<String> fields;
  size_t position = 0;
  while (position < goal.size()) {
    const size_t nameEnd = goal.find(u' ', position);
    // A blank at the start of an entry would mean an empty name, so the whole goal counts as
    // malformed.
    if (nameEnd == TextView::npos || nameEnd == position) return std::nullopt;
    const size_t lengthEnd = goal.find(u' ', nameEnd + 1);
    if (lengthEnd == TextView::npos) return std::nullopt;
    std::string digits;
    // Only digits are taken, so a sign is refused here. They are copied to char because
    // std::from_chars does not read char16_t.
    for (const char16_t unit : goal.substr(nameEnd + 1, lengthEnd - nameEnd - 1)) {
      if (unit < u'0' || unit > u'9') return std::nullopt;
      digits.push_back(static_cast<char>(unit));
    }
    size_t length = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
    // Two blanks in a row leave no digits, and a number too large for size_t sets the error. The
    // length is compared with what is left after the second blank, not added to the position,
    // where a huge value could wrap around. For the last entry above, 2 is held against 19 - 16 -
    // 1 = 2 and just fits.
    if (digits.empty() || error != std::errc() || length > goal.size() - lengthEnd - 1) {
      return std::nullopt;
    }
    fields.emplace_back(goal.substr(position, nameEnd - position));
    // Even a length of 0 moves the position past the second blank, so the loop ends.
    position = lengthEnd + 1 + length;
  }
  return fields;
}

bool SearchGoalNamesTextFields(ImportCheck& check) {
  const auto goal = check.Text(kSearchGoal);
  // A missing goal and a malformed one are logged alike. An empty goal reads as a list without
  // fields, for which all_of holds.
  const auto fields = goal ? SearchGoalFields(*goal) : std::nullopt;
  if (!fields) return check.Refuse(kSearchGoalUnread);
  return std::ranges::all_of(
      *fields, [&](const String& name) { return IsEditableField(check, name, true); });
}

bool ComparedAttributesAreEditable(ImportCheck& check) {
  const auto names = check.Text(kCompareAttributes);
  if (!names) return false;
  // Unlike the fields of a search goal, these may be of any type, so long as they can be edited.
  return std::ranges::all_of(VettorUtilities::SplitNameList(*names), [&](const String& name) {
    return IsEditableField(check, name, false);
  });
}

/// The fields that the system keeps: the status, the editor tracking, the ids and the shape.
String SystemFieldList(ImportCheck& check) {
  // Runs only for rule types 18 and 19, whose shape test has passed by then, so FeatureClass() is
  // not null below.
  std::vector<String> names = {c_fnValidationStatus};
  IDataElementPtr element;
  const auto options = CreateObject<IDEBrowseOptions>(kDEBrowseOptionsClass);
  const auto mapper = CreateObject<IDataElementMapper>(kDataElementMapperClass);
  if (options && mapper) {
    options->put_RetrieveFullProperties(VARIANT_TRUE);
    mapper->GetDatasetDataElement(&check.Table(), options, &element);
  }
  // When no element came back this pointer is null, and the list goes on without the
  // editor-tracking fields.
  if (const IDEEditorTrackingPtr tracking{element}) {
    for (const auto getter :
         {&IDEEditorTracking::get_CreatorFieldName, &IDEEditorTracking::get_CreatedAtFieldName,
          &IDEEditorTracking::get_EditorFieldName, &IDEEditorTracking::get_EditedAtFieldName}) {
      names.push_back(TextOf(tracking, getter));
    }
  }
  names.push_back(TextOf(IClassExPtr(&check.Table()), &IClassEx::get_GlobalIDFieldName));
  names.push_back(TextOf(&check.Table(), &ITable::get_OIDFieldName));
  names.push_back(TextOf(check.FeatureClass(), &IFeatureClass::get_ShapeFieldName));
  names.push_back(NameOf(ObjectOf(check.FeatureClass(), &IFeatureClass::get_LengthField)));
  // An empty name would leave a gap in the joined list, as in "a,,b".
  std::erase_if(names, [](const String& name) { return name.empty(); });
  return Join(names, u",");
}

bool FieldsToIgnoreExist(ImportCheck& check, qeltVettorRuleType type, int32_t category) {
  if (type == qeltVettorRuleType{18} && !check.Is(qeltGeometryPolygon)) return false;
  if (type == qeltVettorRuleType{19} && !check.Is(qeltGeometryPolyline)) return false;
  const std::vector<String> ignored =
      VettorUtilities::SplitNameList(check.Text(kIgnoreAttributes).value_or(String()));
  // Type 20 takes a class of either shape or a table, and returns before the system fields are
  // written out. Names are compared in lower case: with the fields a and b, ignoring "A" passes,
  // while ignoring "A,B" fails because nothing is left.
  if (type == qeltVettorRuleType{20}) {
    std::vector<String> fields;
    if (FAILED(VettorUtilities::GetLowerCaseFieldNames(&check.Table(), fields))) return false;
    std::vector<String> lowerIgnored;
    for (const String& name : ignored) {
      lowerIgnored.push_back(ToLower(name));
      if (std::ranges::find(fields, lowerIgnored.back()) == fields.end()) return false;
    }
    // Some field must be left to compare.
    return std::ranges::any_of(fields, [&](const String& field) {
      return std::ranges::find(lowerIgnored, field) == lowerIgnored.end();
    });
  }
  if (!std::ranges::all_of(ignored, [&](const String& name) { return check.FieldNamed(name); })) {
    return false;
  }
  // Calculation and constraint rules get the system fields written out.
  const bool runsOnEdits =
      category == qeltVECDataQualityCalculation || category == qeltVECDataQualityConstraint;
  // The parameter's presence counts, not its value, which the comma-separated list replaces.
  if (runsOnEdits && check.Has(kIgnoreSystemAttributes)) {
    check.Put(kIgnoreSystemAttributes, SystemFieldList(check));
  }
  return true;
}

/// Whether the parameters suit the class, by the rule type.
bool Verdict(ImportCheck& check, qeltVettorRuleType type, int32_t category) {
  // The cast lets the cases be plain numbers. A type that no case lists falls to the default and
  // is refused.
  switch (static_cast<int32_t>(type)) {
    case 0:
    case 8:
    case 12:
    case 14:
    case 17:
      return IsLineOrArea(check);
    case 2:
      return true;
    case 6:
      return check.Is(qeltGeometryPoint) || IsLineOrArea(check);
    case 13:
    case 23:
    case 24:
    case 37:
      return check.Is(qeltGeometryPolygon);
    case 15:
    case 16:
      return check.Is(qeltGeometryPolyline);
    case 21:
      return FlagOf(ISubtypesPtr(&check.Table()), &ISubtypes::get_HasSubtype);
    case 22:
      return check.HasVerticalSystem();
    case 30:
      return IsLineOrArea(check) && check.HasZ() && check.HasVerticalSystem();
    case 25:
    case 29:
      // The shape is tested first, so the compared class is looked up only for a class that could
      // still pass. The two groups below keep the same order.
      return check.Is(qeltGeometryPolygon) && VerifiesComparedClass(check, {qeltGeometryPolygon});
    case 26:
    case 28:
      return check.Is(qeltGeometryPolyline) &&
             VerifiesComparedClass(check, {qeltGeometryPolyline, qeltGeometryPolygon});
    case 27:
      return check.Is(qeltGeometryPolyline) &&
             VerifiesComparedClass(check,
                                   {qeltGeometryPoint, qeltGeometryPolyline, qeltGeometryPolygon});
    case 5:
      return CheckMonotonicity(check);
    case 1:
    case 3:
    case 10:
    case 36:
      return CheckComparedClass(check, type);
    case 7:
      return CheckOverlayEvents(check);
    case 9:
      return SearchGoalNamesTextFields(check);
    case 11:
      return ComparedAttributesAreEditable(check);
    case 18:
    case 19:
    case 20:
      return FieldsToIgnoreExist(check, type, category);
    case 31:
      return CheckRelationshipClass(check);
    case 32:
    case 33:
    case 34:
    case 35:
      return CheckEvents(check, type);
    default:
      return false;
  }
}

}  // namespace

// The result mixes a verdict with an error code: E_FAIL is negative, not zero, so a caller has to
// compare with 1 instead of testing for nonzero.
int32_t IsDataVettorRuleValidOnImport(ITable* table, IPropertySet* parameters, int32_t category) {
  // Taken before anything else, so that the times in the log count from the start of the call.
  const int64_t start = SteadyMilliseconds();
  if (!table || !parameters) return 0;
  const qeltVettorRuleType type = VettorRuleTypeOf(parameters);
  if (type == qeltVettorInvalid) return 0;
  if (VettorUtilities::IsCompositeRule(parameters) &&
      VettorUtilities::GetCompositeRuleName(parameters).empty()) {
    return 0;
  }
  ImportCheck check(*table, *parameters, start);
  // Open answers S_FALSE for a class that no rule can check. SUCCEEDED would let that through, so
  // S_OK itself is asked for.
  if (check.Open() != S_OK) return 0;
  // The verdict is held back until the filter has been tried, because a filter that can't be read
  // answers E_FAIL whatever the verdict was. Parameters may already be rewritten by now, even if
  // the final answer is not 1.
  const bool valid = Verdict(check, type, category);

  Variant filterText;
  if (FAILED(parameters->GetProperty(kInputFilters, &filterText))) return E_FAIL;
  const IQueryFilterPtr filter = MakeQueryFilter(filterText.AsString());
  ICursorPtr cursor;
  // The cursor is not read: that the search opens is enough to show that the table accepts the
  // filter.
  if (!filter || FAILED(table->Search(filter, VARIANT_TRUE, &cursor))) return 0;
  return valid ? 1 : 0;
}

}  // namespace morvath::AttributeRuleUtil
