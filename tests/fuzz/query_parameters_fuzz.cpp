/*
 * Parses the input as a JSON request and applies it to a spatial filter that already has a where
 * clause. The where clause stands for the whole filter: it is the only property compared
 * afterwards.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/queries/spatial_filter.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/serialize/json/query_parameters.h"

using namespace morvath;

// A request that is refused leaves the filter as it was.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto request = CreateObject<IJSONObject>(kJSONObjectClass);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (SUCCEEDED(request->ParseString(FromUtf8(text)))) {
    const auto filter = CreateObject<ISpatialFilter>(kSpatialFilterClass);
    // The marker gives a refused request something to overwrite; an empty clause could not show
    // that it had been cleared.
    filter->put_WhereClause(u"kept");
    const HRESULT parsed = JSONHandlerHelpersKIV::ParseQueryFilter(
        nullptr, request, nullptr, u"Shape", IQueryFilterPtr(filter));
    BString where;
    filter->get_WhereClause(&where);
    // An accepted request may replace the clause, so it is checked only after a failure.
    if (FAILED(parsed) && TextView(where) != u"kept") std::abort();
  }
  SetErrorInfo(0, nullptr);
  return 0;
}
