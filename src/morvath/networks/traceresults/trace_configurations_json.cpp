/*
 * Turns parallel lists, one value per stored configuration in each, into a JSON array of
 * configuration objects. The arguments are checked first, then each pass of the loop builds one
 * object from entry i of the lists. Configurations and result types are asked for a serializing
 * interface and write their own content, while plain values are copied in under their keys. The
 * array stays detached until the last statement, so an early return leaves the response untouched.
 */
#include "morvath/networks/traceresults/trace_configurations_json.h"

#include "morvath/model/json/json_serialize.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/networks/traceresults/json_keys.h"
#include "morvath/networks/traceresults/json_making.h"
#include "morvath/networks/util/enumeration_words.h"

namespace morvath::UtilityNetworkUtil {
namespace {

using namespace traceresults;

// Values outside 0 to 2 give an empty word rather than an error, so the member is still written
// for them.
const char16_t* StartingPointsWord(int32_t minimum) {
  switch (minimum) {
    case 0:
      return u"none";
    case 1:
      return u"one";
    case 2:
      return u"many";
    default:
      return u"";
  }
}

/// Lets an object write itself into a new element of the array.
void AppendWritten(IJSONArray* array, IUnknown* object) {
  // The element is made before the object is asked whether it can write itself. An object that
  // can't leaves an empty element, and the later ones keep their places.
  IJSONObjectPtr slot;
  array->CreateMemberObject(&slot);
  const IJSONObjectSerializePtr writer(object);
  const IJSONObjectExPtr target(slot);
  if (writer && target) writer->SerializeJSONObject(nullptr, target);
}

}  // namespace

HRESULT SerializeQueryTraceConfigurationsResponse(
    IStringArray* creators, IStringArray* names, IStringArray* descriptions, ILongArray* traceTypes,
    IArray* traceConfigurations, IArray* resultTypes, ILongArray* minimumStartingPoints,
    IDoubleArray* creationDates, IArray* tags, IStringArray* globalIds, IJSONObject* response) {
  if (!creators || !names || !descriptions || !traceTypes || !traceConfigurations || !resultTypes ||
      !minimumStartingPoints || !creationDates || !tags || !globalIds || !response) {
    return E_INVALIDARG;
  }
  // The global IDs set the count that the other lists must match: with 3 global IDs and 2 names
  // the call ends here, before any JSON is made. Ten empty lists pass and give an empty array.
  const int32_t count = Count(globalIds);
  if (Count(creators) != count || Count(names) != count || Count(descriptions) != count ||
      Count(traceTypes) != count || Count(traceConfigurations) != count ||
      Count(resultTypes) != count || Count(minimumStartingPoints) != count ||
      Count(creationDates) != count || Count(tags) != count) {
    return E_INVALIDARG;
  }
  IJSONArrayPtr made;
  RETURN_IF_FAILED(NewArray(&made));
  for (int32_t i = 0; i < count; ++i) {
    IJSONObjectPtr configuration, own;
    RETURN_IF_FAILED(NewObject(&configuration));
    RETURN_IF_FAILED(NewObject(&own));
    BString traceType;
    TraceTypeToJSON(static_cast<qeltUtilityNetworkTraceType>(At(traceTypes, i)), &traceType);
    configuration->AddString(c_name, At(names, i));
    configuration->AddString(c_description, At(descriptions, i));
    configuration->AddString(c_traceType, traceType);
    // Without a configuration object the member is left out; one that can't write itself still
    // gets the member, as an empty object.
    if (const auto element = ObjectAt<ITraceConfiguration>(traceConfigurations, i); element) {
      const IJSONObjectSerializePtr writer(element);
      const IJSONObjectExPtr target(own);
      if (writer && target) writer->SerializeJSONObject(nullptr, target);
      configuration->AddJSONObject(c_traceConfiguration, own);
    }
    // An entry without a list has no such member, while an empty list gives an empty array, so a
    // reader can tell the two apart.
    if (const auto items = ObjectAt<IArray>(resultTypes, i); items) {
      IJSONArrayPtr written;
      RETURN_IF_FAILED(NewArray(&written));
      for (int32_t j = 0, itemCount = Count(items.Get()); j < itemCount; ++j)
        AppendWritten(written, ObjectAt<IUnknown>(items, j));
      configuration->AddJSONArray(c_resultTypes, written);
    }
    configuration->AddString(c_minNumStartingPoints,
                             StartingPointsWord(At(minimumStartingPoints, i)));
    configuration->AddDate(c_creationDate, At(creationDates, i, 0.0));
    if (const auto tagList = ObjectAt<IStringArray>(tags, i); tagList) {
      IJSONArrayPtr written;
      RETURN_IF_FAILED(NewArray(&written));
      for (int32_t j = 0, tagCount = Count(tagList.Get()); j < tagCount; ++j)
        written->AddString(At(tagList, j));
      configuration->AddJSONArray(c_tags, written);
    }
    configuration->AddString(c_creator, At(creators, i));
    configuration->AddString(c_globalId, At(globalIds, i));
    made->AddJSONObject(configuration);
  }
  // The response changes only here, and the outcome of this addition is what the caller gets.
  return response->AddJSONArray(c_traceConfigurations, made);
}

}  // namespace morvath::UtilityNetworkUtil
