#pragma once

// Names of the tables and views that hold a knowledge graph's link charts.

#include "morvath/model/enums/catalog_types.h"
#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/hresult.h"
#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {
namespace KGKivUtil {

/// The kind's word, "_", and the 32 lower-case hex digits of the name-based (SHA-1) UUID of the
/// chart's name. A kind outside the four is taken as the aggregated links; an empty chart name
/// gives the word and "_" alone.
String MakeLinkChartTableName(qeltLinkChartTable kind, TextView chartName);
/// E_INVALIDARG for a null chart name.
HRESULT MakeLinkChartTableName(qeltLinkChartTable kind, const char16_t* chartName, BSTR* name);
/// The prefix, "_", and the table name. E_INVALIDARG for a null prefix or chart name.
HRESULT MakeLinkChartViewName(qeltLinkChartTable kind, const char16_t* prefix,
                              const char16_t* chartName, BSTR* name);
/// Takes a view name apart again. The kind's word must be written as the maker writes it;
/// anything else, or an empty prefix, gives E_INVALIDARG.
HRESULT ParseLinkChartViewName(const char16_t* viewName, BSTR* prefix, qeltLinkChartTable* kind);

}  // namespace KGKivUtil
}  // namespace morvath
