/*
 * Translates network feature sets and element lists between JSON and memory, and times the steps
 * of a subnetwork export. The readers check the shape of the JSON strictly but are lenient about
 * GUID text, and the writers produce the same member names that the readers look for. Functions
 * with an output pointer null it first and fill it after the last step has succeeded, so a failure
 * leaves null and not half a result. The timing functions share the caller's `startTicks`, which
 * links one step to the next.
 */
#include "morvath/networks/util/object_sets.h"

#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/networks/traceresults/json_keys.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/platform/os/debugger_output.h"
#include "morvath/platform/services/event_log.h"
#include "morvath/platform/services/server_logger.h"

namespace morvath::UtilityNetworkUtil {
namespace {

/// The code under which the server log files a timed step.
constexpr int32_t kStepMessageCode = 102003;
constexpr int32_t kStepLogLevel = 5;
// Marks a first step with nothing to measure from: its elapsed time is logged as 0, and the
// debugger line shows -1.0.
constexpr int64_t kNoStart = -1;

// A failed parse resets the GUID, so a partly written value cannot get out. The caller is not
// told, and unreadable text therefore still yields an item.
GUID GuidOfText(TextView text) {
  GUID guid{};
  if (FAILED(QELT_CLSIDFromString(text, &guid))) guid = GUID{};
  return guid;
}

// Gates all the step output, the debugger line included.
bool WouldBeLogged() { return EventLog::IsEnabled() || ServerEnvHelpers::IsRunningInServer(); }

}  // namespace

HRESULT ObjectSetFromJSON(IJSONArray* array, IIndexedGUIDSets** sets) {
  if (!sets) return E_POINTER;
  *sets = nullptr;
  if (!array) return E_INVALIDARG;
  IIndexedGUIDSetsPtr made;
  RETURN_IF_FAILED(CreateObject(kIndexedGUIDSetsClass, &made));
  int32_t count = 0;
  RETURN_IF_FAILED(array->get_Count(&count));
  for (int32_t i = 0; i < count; ++i) {
    IJSONObjectPtr object;
    // Compared with S_OK and not tested with FAILED, so a success code such as S_FALSE is refused
    // too.
    if (array->TryGetObject(i, &object) != S_OK) return kErrorInvalidJson;
    int32_t sourceId = 0;
    IJSONArrayPtr globalIds;
    if (object->TryGetInteger(c_sourceId, &sourceId) != S_OK ||
        object->TryGetArray(c_globalIds, &globalIds) != S_OK) {
      return kErrorInvalidJson;
    }
    IGUIDSetPtr set;
    RETURN_IF_FAILED(CreateObject(kGUIDSetClass, &set));
    int32_t items = 0;
    RETURN_IF_FAILED(globalIds->get_Count(&items));
    for (int32_t j = 0; j < items; ++j) {
      Variant item;
      RETURN_IF_FAILED(globalIds->get_Value(j, &item));
      // The item must be a string, so a number or null fails the whole call, while a string that
      // is no GUID passes on to GuidOfText.
      if (item.vt != VT_BSTR) return kErrorInvalidJson;
      RETURN_IF_FAILED(set->Add(GuidOfText(BstrView(item.bstrVal))));
    }
    RETURN_IF_FAILED(made->Add(sourceId, set));
  }
  *sets = made.Detach();
  return S_OK;
}

// Rewinds and walks the enumerators of `sets` and of each set in it, so a caller in the middle of
// its own enumeration loses its place.
HRESULT ObjectSetToJSON(IIndexedGUIDSets* sets, IJSONArray** array) {
  if (!array) return E_POINTER;
  *array = nullptr;
  if (!sets) return E_POINTER;
  IJSONArrayPtr made;
  RETURN_IF_FAILED(CreateObject(kJSONArrayClass, &made));
  RETURN_IF_FAILED(sets->Reset());
  for (;;) {
    int32_t sourceId = -1;
    IGUIDSetPtr set;
    const HRESULT next = sets->Next(&sourceId, &set);
    RETURN_IF_FAILED(next);
    if (next != S_OK || !set) break;
    IJSONObjectPtr object;
    RETURN_IF_FAILED(CreateObject(kJSONObjectClass, &object));
    RETURN_IF_FAILED(object->AddInteger(c_sourceId, sourceId));
    IJSONArrayPtr globalIds;
    RETURN_IF_FAILED(object->CreateMemberArray(c_globalIds, &globalIds));
    RETURN_IF_FAILED(set->Reset());
    GUID guid{};
    for (HRESULT step = set->Next(&guid); step == S_OK; step = set->Next(&guid))
      RETURN_IF_FAILED(globalIds->AddString(GuidToText(guid)));
    RETURN_IF_FAILED(made->AddJSONObject(object));
  }
  *array = made.Detach();
  return S_OK;
}

HRESULT ElementsFromJSON(IJSONObject* object, std::vector<NetworkElement>& elements) {
  elements.clear();
  if (!object) return E_INVALIDARG;
  IJSONArrayPtr items;
  // An "elements" member that is missing or is no array gives success with an empty list, unlike a
  // malformed item inside the array, which is an error.
  if (object->TryGetArray(c_elements, &items) != S_OK) return S_OK;
  int32_t count = 0;
  RETURN_IF_FAILED(items->get_Count(&count));
  for (int32_t i = 0; i < count; ++i) {
    IJSONObjectPtr item;
    if (items->TryGetObject(i, &item) != S_OK) return kErrorInvalidJson;
    int32_t sourceId = 0, terminalId = -1;
    BString globalId;
    if (item->TryGetInteger(c_networkSourceId, &sourceId) != S_OK ||
        item->TryGetString(c_globalId, &globalId) != S_OK) {
      return kErrorInvalidJson;
    }
    // Set again on failure, so the default holds whatever the call left in the variable.
    if (item->TryGetInteger(c_terminalId, &terminalId) != S_OK) terminalId = -1;
    elements.emplace_back(sourceId, GuidOfText(globalId), terminalId);
  }
  return S_OK;
}

// Returns the bare array, while ElementsFromJSON wants an object: the caller has to put the array
// under "elements" before it can be read back. A terminal of -1 is written out like the others.
HRESULT ElementsToJSON(const std::vector<NetworkElement>& elements, IJSONArray** array) {
  if (!array) return E_POINTER;
  *array = nullptr;
  IJSONArrayPtr made;
  RETURN_IF_FAILED(CreateObject(kJSONArrayClass, &made));
  for (const auto& [sourceId, globalId, terminalId] : elements) {
    IJSONObjectPtr object;
    RETURN_IF_FAILED(CreateObject(kJSONObjectClass, &object));
    RETURN_IF_FAILED(object->AddInteger(c_networkSourceId, sourceId));
    RETURN_IF_FAILED(object->AddString(c_globalId, GuidToText(globalId)));
    RETURN_IF_FAILED(object->AddInteger(c_terminalId, terminalId));
    RETURN_IF_FAILED(made->AddJSONObject(object));
  }
  *array = made.Detach();
  return S_OK;
}

void TimeExportSubnetworkStep(TextView step, TextView logLabel, TextView functionName,
                              int64_t& startTicks, String& summary) {
  if (!WouldBeLogged()) return;
  // Kept because the log call below moves `startTicks`. With a start of 1000 and a step that ends
  // at 2500, the line added is the step's name and "(1.500 seconds)".
  const int64_t started = startTicks;
  LogExportSubnetworkStep(step, logLabel, functionName, startTicks);
  const double seconds = static_cast<double>(startTicks - started) / 1000;
  if (!summary.empty()) summary += u"\n";
  summary += u"  " + String(step) + Format(u" (%.3f seconds)", seconds);
}

void LogExportSubnetworkStep(TextView step, TextView logLabel, TextView functionName,
                             int64_t& startTicks) {
  if (!WouldBeLogged()) return;
  const String message = Format(u"[%s] ", u"ExportSubnetwork") + String(step);
  const String category = Format(u"Vornast.UtilityNetwork.%s", logLabel);
  // Read before anything is logged and stored at the end, so the time spent on logging counts
  // towards the next step.
  const int64_t now = SteadyMilliseconds();
  const int64_t elapsed = startTicks == kNoStart ? 0 : now - startTicks;
  const ServerLogger server;
  if (server.IsRunningInServer()) {
    server.LogMessage(kStepLogLevel, functionName, kStepMessageCode,
                      static_cast<double>(elapsed) / 1000, message);
  }
  EventLog::Write(EventLog::kDebug, message, category, functionName, elapsed, false);
  // Measured afresh after the logs were written, so the debugger may show slightly more than the
  // server log, which gets `elapsed` in seconds, and the event log, which gets it in milliseconds.
  const double again =
      startTicks == kNoStart ? -1.0 : static_cast<double>(SteadyMilliseconds() - startTicks) / 1000;
  OutputDebugStringW(message + u" (" + Format(u"%f", again) + u" seconds)\n");
  startTicks = now;
}

}  // namespace morvath::UtilityNetworkUtil
