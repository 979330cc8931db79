/*
 * Reads the sources out of a network's data element and turns them into ID lists, SQL IN clauses
 * or a geometry definition. The ID functions share the walk in ForEachSource, and those that go by
 * geometry type leave out a source whose type can't be read. The two geometry functions first
 * settle on a feature class name, from the service territory or from the first source that fits,
 * and then let ShapeGeometryDef open that class and find its shape field.
 */
#include "morvath/networks/util/source_ids.h"

#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/feature_class_internals.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::UtilityNetworkUtil {
namespace {

/// The source that is never listed by geometry type.
constexpr int32_t kUnlistedSource = 2;

template <class Visit>
void ForEachSource(IUnknown* network, Visit visit) {
  ForEachElement<INetworkSource>(
      ObjectOf(IDENetworkCoreImplPtr(network), &IDENetworkCoreImpl::get_Sources).Get(), visit);
}

/// -1 when it can't be read.
int32_t GeometryTypeOf(INetworkSource* source) {
  return ValueOf(INetworkSourceDefinitionPtr(source), &INetworkSourceDefinition::get_GeometryType,
                 -1);
}

// The comma goes before each ID but the first, so none trails. The caller supplies the closing
// text because the two clauses differ in the space after the parenthesis.
String InList(const std::vector<int32_t>& ids, TextView end) {
  String text = u" IN ( ";
  for (size_t index = 0; index < ids.size(); ++index) {
    if (index > 0) text += u", ";
    text += Format(u"%d", ids[index]);
  }
  return text + String(end);
}

HRESULT ShapeGeometryDef(IWorkspace* workspace, TextView className, IGeometryDef** definition) {
  const IFeatureWorkspacePtr features(workspace);
  if (!features) return E_NOINTERFACE;
  IFeatureClassPtr featureClass;
  RETURN_IF_FAILED(features->OpenFeatureClass(className, &featureClass));
  IFieldsPtr fields;
  RETURN_IF_FAILED(featureClass->get_Fields(&fields));
  BString shapeName;
  RETURN_IF_FAILED(featureClass->get_ShapeFieldName(&shapeName));
  int32_t index = -1;
  // The shape field has no fixed name or position, so the class is asked for its name and the
  // fields for the index.
  RETURN_IF_FAILED(fields->FindField(shapeName, &index));
  IFieldPtr shape;
  RETURN_IF_FAILED(fields->get_Field(index, &shape));
  return shape->get_GeometryDef(definition);
}

}  // namespace

std::vector<int32_t> GetNetworkSourceIDs(IDataElement* network, bool spatial) {
  std::vector<int32_t> ids;
  ForEachSource(network, [&](INetworkSource* source) {
    const int32_t type = GeometryTypeOf(source);
    // The -1 has to be ruled out first: it differs from qeltGeometryNull, so an unreadable source
    // would otherwise pass as spatial.
    if (type != -1 && (type != qeltGeometryNull) == spatial)
      ids.push_back(ValueOf(source, &INetworkSource::get_ID, -1));
  });
  return ids;
}

String GetInClauseForSourceIDsByGeometryType(IDataElement* network, qeltGeometryType type) {
  std::vector<int32_t> ids;
  ForEachSource(network, [&](INetworkSource* source) {
    const int32_t sourceType = GeometryTypeOf(source);
    // The match works one way: asking for polylines also takes line sources, but asking for lines
    // doesn't take polyline sources.
    const bool taken =
        sourceType == type || (sourceType == qeltGeometryLine && type == qeltGeometryPolyline);
    const int32_t id = ValueOf(source, &INetworkSource::get_ID, -1);
    // With matching sources 2, 3 and 4 the list holds 3 and 4.
    if (taken && id != kUnlistedSource) ids.push_back(id);
  });
  return InList(ids, u" ) ");
}

String GetInClauseForSourceIDsForNonSpatial(IDataElement* network) {
  std::vector<int32_t> ids;
  ForEachSource(network, [&](INetworkSource* source) {
    const IUtilityNetworkSourcePtr usage(source);
    if (!usage) return;
    const auto type = ValueOf(usage, &IUtilityNetworkSource::get_UsageType, qeltUNFCUTUnknown);
    // Relies on the object types being consecutive, 8 to 11 in the order of the usage types. A new
    // object type numbered outside that range would be left out.
    if (type >= qeltUNFCUTJunctionObject && type <= qeltUNFCUTStructureEdgeObject)
      ids.push_back(ValueOf(source, &INetworkSource::get_ID, -1));
  });
  return InList(ids, u" )");
}

HRESULT GetServiceTerritoryGeometryDef(IWorkspace* workspace, IDEUtilityNetwork* network,
                                       IGeometryDef** definition) {
  const IDEServiceTerritoryPtr territory(network);
  if (!territory) return E_NOINTERFACE;
  BString name;
  RETURN_IF_FAILED(territory->get_ServiceTerritoryFeatureClassName(&name));
  return ShapeGeometryDef(workspace, name, definition);
}

HRESULT GetNetworkSourceGeometryDef(IWorkspace* workspace, IDETraceNetwork* network,
                                    qeltNetworkElevationModel model, IGeometryDef** definition) {
  if (!workspace || !network) return E_POINTER;
  const IFeatureWorkspacePtr features(workspace);
  if (!features) return E_NOINTERFACE;
  const auto modelValue = static_cast<int32_t>(model);
  // Doubles as the sign that a source was found: it stays empty until one fits.
  String fitting;
  RETURN_IF_FAILED(ForEachElement<INetworkSource>(
      ObjectOf(IDENetworkCoreImplPtr(network), &IDENetworkCoreImpl::get_Sources).Get(),
      [&](INetworkSource* source) -> HRESULT {
        const int32_t type = ValueOf(source, &INetworkSource::get_SourceType, -1);
        // These two source types are passed over before the open, because a source that can't be
        // opened as a feature class ends the whole search with its error.
        if (type == 1 || type == 7) return S_OK;
        IFeatureClassPtr featureClass;
        RETURN_IF_FAILED(features->OpenFeatureClass(NameOf(source), &featureClass));
        const IFeatureClassImplPtr shapes(featureClass);
        if (!shapes) return E_NOINTERFACE;
        VARIANT_BOOL hasZs = VARIANT_FALSE;
        RETURN_IF_FAILED(shapes->get_HasZs(&hasZs));
        // Model 0 takes a source without z values, model 2 one with them, and model 1 the first
        // source opened, whichever it is.
        if ((hasZs && modelValue != 0) || (!hasZs && modelValue != 2)) {
          fitting = NameOf(source);
          return kStopLoop;
        }
        return S_OK;
      }));
  if (fitting.empty()) return kErrorNoFittingNetworkSource;
  return ShapeGeometryDef(workspace, fitting, definition);
}

}  // namespace morvath::UtilityNetworkUtil
