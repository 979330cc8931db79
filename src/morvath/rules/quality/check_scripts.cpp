#include "morvath/rules/quality/check_scripts.h"

#include <algorithm>

#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/out_params.h"

namespace morvath::AttributeRuleUtil {
namespace {

constexpr qeltVettorRuleType kInvalidRuleType = static_cast<qeltVettorRuleType>(99);

/// The source file of the script of a rule type.
struct ScriptOfRuleType {
  qeltVettorRuleType type;
  TextView script;
};

constexpr ScriptOfRuleType kScriptOfType[] = {
    {qeltVettorCutbacks, u"cutbacks"},
    {qeltVettorSpatialRelation, u"spatial_relation"},
    {qeltVettorMonotonicity, u"monotonicity"},
    {qeltVettorDuplicateVertex, u"duplicate_vertices"},
    {qeltVettorPartCount, u"part_count"},
    {qeltVettorPolygonPerimeterArea, u"polygon_area_perimeter"},
    {qeltVettorVertexCount, u"vertex_count"},
    {qeltVettorPolylineLength, u"polyline_length"},
    {qeltVettorPolylineClosesOnSelf, u"closes_on_itself"},
    {qeltVettorUnnecessaryPolygonBoundary, u"unnecessary_polygon_boundary"},
    {qeltVettorUnnecessaryNode, u"unnecessary_node"},
};

TextView ScriptOfType(qeltVettorRuleType type) {
  const auto entry = std::ranges::find(kScriptOfType, type, &ScriptOfRuleType::type);
  if (entry == std::end(kScriptOfType)) return {};
  const auto scripts = EmbeddedCheckScripts();
  const auto script = std::ranges::find(scripts, entry->script, &EmbeddedCheckScript::name);
  return script == scripts.end() ? TextView() : script->text;
}

}  // namespace

HRESULT GetVettorTamzoScriptExpression(qeltVettorRuleType type, qeltAttributeRuleType ruleType,
                                       BSTR* expression) {
  RETURN_IF_FAILED(ClearOut(expression));
  if (type == kInvalidRuleType) return E_INVALIDARG;
  if (ruleType == qeltARTValidation) return Answer(expression, TextView(u"return true;"));
  return Answer(expression, ScriptOfType(type));
}

}  // namespace morvath::AttributeRuleUtil
