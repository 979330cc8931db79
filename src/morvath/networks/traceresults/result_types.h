#pragma once

// The result types that a trace request asks for, each with its options, gathered by type.

#include <cstdint>
#include <unordered_map>

#include "morvath/model/enums/trace_types.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::UtilityNetworkUtil {

/// One requested result type with its options. The two lists are shared, not copied.
struct TraceResultRequestInfo {
  TraceResultRequestInfo(qeltUtilityNetworkTraceResultType resultType, int32_t number,
                         TextView text, int16_t includeGeometry, int16_t includeNames,
                         int16_t thirdFlag, IStringArray* networkAttributeNames,
                         IArray* resultFields)
      : resultType(resultType),
        number(number),
        text(text),
        includeGeometry(includeGeometry),
        includeNames(includeNames),
        thirdFlag(thirdFlag),
        networkAttributeNames(networkAttributeNames),
        resultFields(resultFields) {}

  qeltUtilityNetworkTraceResultType resultType;
  int32_t number;  ///< carried along; nothing here reads it
  String text;     ///< carried along; nothing here reads it
  int16_t includeGeometry;
  int16_t includeNames;  ///< source, terminal and asset names and domain descriptions
  int16_t thirdFlag;     ///< carried along; nothing here reads it
  IStringArrayPtr networkAttributeNames;
  IArrayPtr resultFields;
};

using TraceResultTypeTable =
    std::unordered_map<qeltUtilityNetworkTraceResultType, TraceResultRequestInfo>;

/// Reads the result-type items of a request; items that repeat a type merge into its entry:
/// their number and text replace the entry's, a flag that any item sets stays set, and their
/// lists follow the entry's. The entry's lists are its own copies, so the request stays as it was.
HRESULT ExtractTraceResultTypesInfo(IArray* resultTypes, TraceResultTypeTable& table);

}  // namespace morvath::UtilityNetworkUtil
