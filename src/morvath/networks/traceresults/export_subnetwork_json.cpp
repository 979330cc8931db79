/*
 * Builds one JSON object for a subnetwork export by turning the requested result types into a
 * table and walking it, with one switch case per kind of result, each adding an array under its
 * own key. The walk also gathers whether any entry wanted geometry or names, because controllers
 * are added afterwards with those combined options if no entry asked for them. The source mapping,
 * the echoed result types and the spatial reference follow whatever was requested. The parts
 * collect in a local object that reaches the caller in the last statement, so a failing step
 * leaves the output null.
 */
#include "morvath/networks/traceresults/export_subnetwork_json.h"

#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/networks/trace_results.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/networks/traceresults/feature_elements_json.h"
#include "morvath/networks/traceresults/json_keys.h"
#include "morvath/networks/traceresults/json_making.h"
#include "morvath/networks/traceresults/result_lists_json.h"
#include "morvath/networks/traceresults/result_types.h"
#include "morvath/networks/util/enumeration_words.h"
#include "morvath/networks/util/object_sets.h"
#include "morvath/platform/framework/time/clock.h"

namespace morvath::UtilityNetworkUtil {
namespace {

using namespace traceresults;

constexpr char16_t kLogLabel[] = u"ExportSubnetwork";
constexpr char16_t kFunctionName[] = u"UtilityNetworkUtil::SerializeExportSubnetworkJSON";

// Holds the caller's summary by reference, so it must not outlive that string. `Done` is called
// after a step has succeeded; a step that fails returns first and is not reported.
class StepTimer {
 public:
  explicit StepTimer(String& summary) : summary_(summary), start_(SteadyMilliseconds()) {}
  void Done(TextView step) {
    TimeExportSubnetworkStep(step, kLogLabel, kFunctionName, start_, summary_);
  }

 private:
  String& summary_;
  int64_t start_;
};

HRESULT AddControllers(IUNTraceResults* results, IUtilityNetworkCore* network, bool geometry,
                       bool names, ISpatialReference* outputReference, IJSONObject* document) {
  IJSONArrayPtr controllers;
  RETURN_IF_FAILED(SerializeSubnetworkControllersJSON(
      results, network, geometry ? 1 : 0, names ? 1 : 0, outputReference, &controllers));
  document->AddJSONArray(c_controllers, controllers);
  return S_OK;
}

HRESULT AddSpatialReference(IUtilityNetworkCore* network, ISpatialReference* outputReference,
                            IJSONObject* document) {
  IJSONObjectPtr object;
  RETURN_IF_FAILED(NewObject(&object));
  IJSONConverterGeometryPtr converter;
  RETURN_IF_FAILED(NewConverter(false, &converter));
  ISpatialReferencePtr reference(outputReference);
  // Without a requested reference, the network's own is read through its geo dataset interface; a
  // network that lacks this interface fails the export with E_NOINTERFACE.
  if (!reference) {
    const IGeoDatasetPtr located(network);
    if (!located) return E_NOINTERFACE;
    RETURN_IF_FAILED(located->get_SpatialReference(&reference));
  }
  RETURN_IF_FAILED(converter->QueryJSONSpatialReference(reference, object));
  document->AddJSONObject(c_spatialReference, object);
  return S_OK;
}

}  // namespace

HRESULT SerializeExportSubnetworkJSON(IUNTraceResults* results, IArray* resultTypes,
                                      IWorkspace* /*workspace*/, IUtilityNetworkCore* network,
                                      ISpatialReference* outputReference, String& summary,
                                      IJSONObject** document) {
  // These checks come before `*document` is cleared, so a call refused here leaves the caller's
  // pointer as it was.
  if (!results || !resultTypes || !network) return E_INVALIDARG;
  if (!document) return E_POINTER;
  *document = nullptr;
  StepTimer timer(summary);
  TraceResultTypeTable table;
  RETURN_IF_FAILED(ExtractTraceResultTypesInfo(resultTypes, table));
  timer.Done(u"Get result types");

  IJSONObjectPtr made;
  RETURN_IF_FAILED(NewObject(&made));
  // The two `any` flags are the union over the entries. A features entry with geometry but no
  // names plus an associations entry with names gives controllers both geometry and names when no
  // controllers entry exists.
  bool anyGeometry = false, anyNames = false, controllersWritten = false;
  for (const auto& [type, entry] : table) {
    anyGeometry = anyGeometry || entry.includeGeometry;
    anyNames = anyNames || entry.includeNames;
    IJSONArrayPtr written;
    switch (type) {
      case qeltUNTRTFeatures:
        RETURN_IF_FAILED(SerializeFeatureElementsJSON(
            ITraceResults2Ptr(results), entry.includeGeometry, entry.includeNames,
            entry.networkAttributeNames, entry.resultFields, outputReference, &written));
        made->AddJSONArray(c_featureElements, written);
        timer.Done(u"Serialize feature elements");
        break;
      case qeltUNTRTControllers:
        // `AddControllers` adds its array to the document itself, so `written` stays null in this
        // case.
        RETURN_IF_FAILED(AddControllers(results, network, entry.includeGeometry, entry.includeNames,
                                        outputReference, made));
        timer.Done(u"Serialize controllers");
        controllersWritten = true;
        break;
      case qeltUNTRTConnectivity:
        RETURN_IF_FAILED(SerializeConnectivityJSON(results, network, entry.includeGeometry,
                                                   entry.includeNames, outputReference, &written));
        made->AddJSONArray(c_connectivity, written);
        timer.Done(u"Serialize connectivity");
        break;
      case qeltUNTRTAssociations:
        RETURN_IF_FAILED(SerializeAssociationsJSON(results, entry.includeNames, &written));
        made->AddJSONArray(c_associations, written);
        timer.Done(u"Serialize associations");
        break;
      default:
        // A result type without a case here fails the whole export instead of being skipped.
        return E_INVALIDARG;
    }
  }
  // An empty table also arrives here, with both flags still false, and gets controllers without
  // geometry or names.
  if (!controllersWritten) {
    RETURN_IF_FAILED(
        AddControllers(results, network, anyGeometry, anyNames, outputReference, made));
    timer.Done(u"Serialize controllers");
  }

  IJSONObjectPtr mapping;
  RETURN_IF_FAILED(SerializeSourceIDSourceNameMapping(IBaseNetworkPtr(network), &mapping));
  made->AddJSONObject(c_sourceMapping, mapping);
  timer.Done(u"Serialize source mapping");
  IJSONArrayPtr echo;
  RETURN_IF_FAILED(SerializeResultTypes(resultTypes, &echo));
  made->AddJSONArray(c_resultTypes, echo);
  timer.Done(u"Serialize the result types");
  RETURN_IF_FAILED(AddSpatialReference(network, outputReference, made));
  timer.Done(u"Serialize UN spatial reference");
  // QueryInterface takes the reference that the caller will own; the local pointer then releases
  // its own.
  return made->QueryInterface(IJSONObject::kId, reinterpret_cast<void**>(document));
}

}  // namespace morvath::UtilityNetworkUtil
