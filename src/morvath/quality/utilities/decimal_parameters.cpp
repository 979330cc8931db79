/*
 * Repairs decimal check parameters written with a comma, and parses decimal text strictly. The
 * repair reads the rule type from the parameters, picks that type's names from a table and
 * rewrites the matching texts in place. The parser works on its own and does not accept a comma,
 * so text has to be repaired before it is parsed.
 */
#include "morvath/quality/utilities/decimal_parameters.h"

#include <charconv>
#include <string>

#include "morvath/core/values/property_sets.h"
#include "morvath/model/values/property_set.h"
#include "morvath/platform/com/variant.h"

namespace morvath {
namespace {

// A type may fill several rows, as the three elevation limits do, so a lookup has to go through
// the whole table and not stop at the first match.
constexpr DoubleCheckParameterName kDoubleCheckParameterNames[] = {
    {qeltVettorCutbacks, u"minimumangle"},
    {qeltVettorSpatialRelation, u"tolerance"},
    {static_cast<qeltVettorRuleType>(4), u"tolerance"},
    {qeltVettorDuplicateVertex, u"tolerance"},
    {qeltVettorPolygonPerimeterArea, u"polygonevaluationvaluelimit"},
    {qeltVettorPolygonPerimeterArea, u"polygonevaluationupperlimit"},
    {qeltVettorPolygonPerimeterArea, u"polygonevaluationlowerlimit"},
    {qeltVettorPolylineLength, u"polylineevaluationvaluelimit"},
    {qeltVettorPolylineLength, u"polylineevaluationupperlimit"},
    {qeltVettorPolylineLength, u"polylineevaluationlowerlimit"},
    {qeltVettorZValues, u"elevationvaluelimit"},
    {qeltVettorZValues, u"elevationupperlimit"},
    {qeltVettorZValues, u"elevationlowerlimit"},
    {qeltVettorPolygonSliver, u"thinnessratio"},
    {qeltVettorPolygonSliver, u"maxpolygonarea"},
    {qeltVettorOverlapIsSliver, u"thinnessratio"},
    {qeltVettorOverlapIsSliver, u"maxpolygonarea"},
    {qeltVettorDangles, u"tolerance"},
    {qeltVettorGapIsSliver, u"thinnessratio"},
    {qeltVettorGapIsSliver, u"maxpolygonarea"},
    {qeltVettorAdjacentVertexElevationChange, u"tolerance"},
    {qeltVettorEventGaps, u"tolerance"},
    {qeltVettorEventOverlaps, u"tolerance"},
    {qeltVettorDifferentZIntersection, u"lowertolerancebounds"},
    {qeltVettorDifferentZIntersection, u"uppertolerancebounds"},
};

}  // namespace

const std::span<const DoubleCheckParameterName> c_DoubleCheckParameterNames(
    kDoubleCheckParameterNames);

void VettorUtilities::UpdateDoubleCheckParameters(IPropertySet* parameters) {
  if (!parameters) return;
  const auto ruleType = ToInt32(PropertyOf(parameters, u"VettorRuleType"));
  if (!ruleType) return;
  for (const auto& [type, name] : c_DoubleCheckParameterNames) {
    if (type != *ruleType) continue;
    Variant value;
    // A parameter that cannot be read or is not text is skipped, and the remaining names are still
    // handled.
    if (FAILED(parameters->GetProperty(name, &value)) || value.vt != VT_BSTR) continue;
    String text(TextOf(value));
    // "0,25" becomes "0.25". Only the last comma changes, and text without one is written back as
    // it was.
    if (const size_t comma = text.rfind(u','); comma != String::npos) text[comma] = u'.';
    parameters->SetProperty(name, Variant(text));
  }
}

std::optional<double> VettorUtilities::StringToDouble(TextView text) {
  std::string ascii;
  for (const char16_t unit : text) {
    // Checked before the cast to char, which would cut a wider unit down to some other character.
    if (unit > 0x7F) return std::nullopt;
    ascii.push_back(static_cast<char>(unit));
  }
  // The reader takes a minus but not a plus.
  const char* first = ascii.data();
  const char* last = first + ascii.size();
  if (first != last && *first == '+') {
    ++first;
    // With the plus skipped, the reader would take the minus that follows, and "+-5" would pass as
    // -5.
    if (first != last && *first == '-') return std::nullopt;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  // The end test refuses trailing text, as in "1.5m", and the error test refuses numbers out of
  // range, as in "1e999".
  if (error != std::errc() || end != last || first == last) return std::nullopt;
  return value;
}

}  // namespace morvath
