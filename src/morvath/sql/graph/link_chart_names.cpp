/*
 * Makes the names of link chart tables and views, and splits a view name back into its prefix and
 * kind. A view name is the prefix, the kind's word and 32 hex digits, joined by underscores. The
 * digits are a hash of the chart's name, so that name can't be recovered from them. Makers and
 * parser share one table of kind words, and a change in the layout has to be made on both sides.
 */
#include "morvath/sql/graph/link_chart_names.h"

#include <array>
#include <cstddef>
#include <optional>

#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/framework/crypto/name_uuid.h"

namespace morvath::KGKivUtil {
namespace {

// The position of a word is the numeric value of its kind, so the order must follow the
// enumeration.
constexpr TextView kKindWords[] = {u"NODES", u"LINKS", u"AGGRNODES", u"AGGRLINKS"};
// The 16 bytes of a UUID take two digits each.
constexpr size_t kDigits = 32;

// The digits of every chart depend on these bytes; with one of them changed, names that already
// exist would no longer be found.
constexpr std::array<uint8_t, 16> kChartNamespace = {
    0xaf, 0xf0, 0xe4, 0x91, 0x9b, 0x62, 0x4b, 0x45, 0x9f, 0x5e, 0x2d, 0xae, 0x90, 0x91, 0xc1, 0x80};

TextView KindWord(qeltLinkChartTable kind) {
  // A negative kind becomes a huge index here and so takes the same fallback as one that is too
  // large.
  const auto index = static_cast<size_t>(kind);
  return index < std::size(kKindWords) ? kKindWords[index] : kKindWords[3];
}

std::optional<qeltLinkChartTable> KindOfWord(TextView word) {
  for (size_t i = 0; i < std::size(kKindWords); ++i)
    if (word == kKindWords[i]) return static_cast<qeltLinkChartTable>(i);
  return std::nullopt;
}

bool IsHexDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

}  // namespace

String MakeLinkChartTableName(qeltLinkChartTable kind, TextView chartName) {
  String name = KindWord(kind);
  name += u'_';
  // This name has no digits, so ParseLinkChartViewName refuses a view name made from it.
  if (chartName.empty()) return name;

  constexpr char16_t kHex[] = u"0123456789abcdef";
  for (const uint8_t byte : NameUuidSha1(kChartNamespace, chartName)) {
    // The high half comes first, so the byte 0xaf is written as "af".
    name += kHex[byte >> 4];
    name += kHex[byte & 0x0F];
  }
  return name;
}

HRESULT MakeLinkChartTableName(qeltLinkChartTable kind, const char16_t* chartName, BSTR* name) {
  RETURN_IF_FAILED(ClearOut(name));
  if (!chartName) return E_INVALIDARG;
  return Answer(name, MakeLinkChartTableName(kind, TextView(chartName)));
}

HRESULT MakeLinkChartViewName(qeltLinkChartTable kind, const char16_t* prefix,
                              const char16_t* chartName, BSTR* name) {
  RETURN_IF_FAILED(ClearOut(name));
  if (!prefix || !chartName) return E_INVALIDARG;
  String view = TextView(prefix);
  view += u'_';
  view += MakeLinkChartTableName(kind, TextView(chartName));
  return Answer(name, view);
}

HRESULT ParseLinkChartViewName(const char16_t* viewName, BSTR* prefix, qeltLinkChartTable* kind) {
  // The outs are cleared even when the name is missing, which is refused first.
  const HRESULT outs = ClearOut(prefix, kind);
  if (!viewName) return E_INVALIDARG;
  RETURN_IF_FAILED(outs);

  const TextView name(viewName);
  // At least 33 characters are needed, 32 digits and an underscore, or the subtraction below would
  // wrap round.
  if (name.size() <= kDigits) return E_INVALIDARG;
  const size_t lastBar = name.size() - kDigits - 1;
  if (name[lastBar] != u'_') return E_INVALIDARG;
  for (const char16_t c : name.substr(lastBar + 1))
    if (!IsHexDigit(c)) return E_INVALIDARG;

  // Nothing stands before the underscore, and `lastBar - 1` would wrap round.
  if (lastBar == 0) return E_INVALIDARG;
  // The search runs backwards because the prefix may contain underscores itself. In "my_db_LINKS_"
  // plus digits, lastBar is 11 and firstBar is 5, which gives the word LINKS and the prefix my_db.
  const size_t firstBar = name.rfind(u'_', lastBar - 1);
  if (firstBar == TextView::npos || firstBar + 1 == lastBar) return E_INVALIDARG;
  const auto word = KindOfWord(name.substr(firstBar + 1, lastBar - firstBar - 1));
  if (!word) return E_INVALIDARG;
  if (firstBar == 0) return E_INVALIDARG;

  // `kind` is set only after this, so when the prefix can't be answered it keeps its cleared
  // value.
  RETURN_IF_FAILED(Answer(prefix, String(name.substr(0, firstBar))));
  *kind = *word;
  return S_OK;
}

}  // namespace morvath::KGKivUtil
