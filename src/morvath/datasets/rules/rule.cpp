/*
 * Moves the properties that rules share between memory and three stored forms: a versioned binary
 * stream, XML and JSON. Each writer is paired with a reader that must agree with it on field order
 * or element names. Copying and comparing take the other rule's values through the getters of
 * IRule, so the two objects need not share an implementation.
 */
#include "morvath/datasets/rules/rule.h"

#include <optional>

#include "morvath/core/persistence/xml_form.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/json/json_object.h"
#include "morvath/platform/framework/bytes/persistence.h"

namespace morvath {
namespace {

constexpr int16_t kStreamVersion = 1;
// Matches the default of the struct's category. XML and JSON leave the member out for this value,
// while the stream stores -1 like any other number.
constexpr int32_t kNoCategory = -1;

constexpr char16_t kHelpStringElement[] = u"HelpString";
constexpr char16_t kRuleIdElement[] = u"RuleID";
constexpr char16_t kCategoryElement[] = u"Category";

RuleProperties PropertiesOf(IRule* rule) {
  return {.helpString = TextOf(rule, &IRule::get_Helpstring),
          .category = ValueOf(rule, &IRule::get_Category, kNoCategory),
          .id = ValueOf(rule, &IRule::get_ID, -1)};
}

}  // namespace

HRESULT RuleProperties::Save(IStream* stream) const {
  // The stream carries no names, so this order, id before category, is the format; Load must read
  // the same sequence.
  return StreamWriter(stream).Write(kStreamVersion, helpString, id, category).Result();
}

HRESULT RuleProperties::Load(IStream* stream) {
  StreamReader in(stream);
  in.ReadVersion(kStreamVersion);
  return in.Read(helpString, id, category).Result();
}

HRESULT RuleProperties::Serialize(IXMLSerializeData* data) const {
  XmlFormWriter out(data);
  out.Write(kHelpStringElement, helpString).Write(kRuleIdElement, id);
  if (category != kNoCategory) out.Write(kCategoryElement, category);
  return out.Result();
}

HRESULT RuleProperties::Deserialize(IXMLSerializeData* data, IRule& rule) {
  std::optional<String> helpString;
  int32_t id = -1;
  std::optional<int32_t> category;
  // Everything is read before the first setter runs, so a missing RuleID fails with the rule
  // untouched. A setter that fails later leaves the earlier ones applied.
  RETURN_IF_FAILED(XmlFormReader(data)
                       .Read(kHelpStringElement, helpString)
                       .Require(kRuleIdElement, id)
                       .Read(kCategoryElement, category)
                       .Result());
  if (helpString) RETURN_IF_FAILED(rule.put_Helpstring(*helpString));
  RETURN_IF_FAILED(rule.put_ID(id));
  return category ? rule.put_Category(*category) : S_OK;
}

HRESULT RuleProperties::SerializeJSON(IJSONObjectEx* target) const {
  if (!target) return E_POINTER;
  RETURN_IF_FAILED(target->AddString(c_helpString, helpString));
  RETURN_IF_FAILED(target->AddInteger(c_ruleId, id));
  if (category != kNoCategory) RETURN_IF_FAILED(target->AddInteger(c_category, category));
  return S_OK;
}

HRESULT RuleProperties::DeserializeJSON(IJSONObjectEx* source) {
  if (!source) return E_POINTER;
  BString text;
  const HRESULT found = source->TryGetString(c_helpString, &text);
  RETURN_IF_FAILED(found);
  // Success other than S_OK brings no text, and the current help string stays.
  if (found == S_OK) helpString = text;
  RETURN_IF_FAILED(source->TryGetInteger(c_ruleId, &id));
  RETURN_IF_FAILED(source->TryGetInteger(c_category, &category));
  return S_OK;
}

HRESULT RuleProperties::Assign(IClone* source) {
  if (!source) return E_POINTER;
  const IRulePtr rule(source);
  if (!rule) return E_INVALIDARG;
  *this = PropertiesOf(rule);
  return S_OK;
}

HRESULT RuleProperties::IsEqual(IClone* other, VARIANT_BOOL* equal) const {
  RETURN_IF_FAILED(ClearOut(equal));
  if (!other) return E_POINTER;
  const IRulePtr rule(other);
  // An object that is no rule is an unequal one, not an error; a null one is E_POINTER.
  if (!rule) return S_OK;
  const RuleProperties theirs = PropertiesOf(rule);
  return Answer(equal, id == theirs.id && category == theirs.category &&
                           EqualsNoCase(helpString, theirs.helpString));
}

}  // namespace morvath
