/*
 * Holds the fixed table of dataset name classes and answers questions about it. A row ties a class
 * id and a type name to a dataset type and to the interfaces that set the kind apart.
 * DatasetNameObject is built on a row and uses Answers and IsKindSpecific together to filter
 * interface queries: an interface found in any row is limited to the rows that list it, while one
 * found in no row is not restricted here.
 */
#include "morvath/components/naming/name_kinds.h"

#include <algorithm>

#include "morvath/model/class_ids/names.h"
#include "morvath/model/naming/class_names.h"
#include "morvath/model/naming/controller_names.h"
#include "morvath/model/schema/model_info.h"
#include "morvath/model/values/raster_value.h"

namespace morvath {

// A linear search over a handful of ids. A row with no list, such as TinName, answers false for
// every interface.
bool NameKind::Answers(const GUID& iid) const {
  return std::ranges::find(interfaces, iid) != interfaces.end();
}

// The span and references to its rows stay valid until the program exits, which the registered
// factories and the name objects depend on.
std::span<const NameKind> NameKinds() {
  // Besides being an interface to query for, this id marks the kinds that may lie in a feature
  // dataset: DatasetNameObject::CanLieIn looks for it in the row.
  constexpr GUID kMember = IFeatureDatasetMemberName::kId;
  constexpr GUID kDefined = IDatasetNameDefinition::kId;
  constexpr GUID kClass = IObjectClassName::kId;
  constexpr GUID kModel = IModelInfo::kId;
  // Built once, on the first call. Listing an interface in one row withdraws it from all the rows
  // that do not list it: if IDatasetNameFileStat, now in no row, were added to TableName alone,
  // the other kinds would stop answering it. A new interface shared by several kinds thus has to
  // go into each of their rows.
  static const NameKind kinds[] = {
      {kTableNameClass, u"TableName", qeltDTTable, {kClass, kModel}},
      {kFeatureClassNameClass,
       u"FeatureClassName",
       qeltDTFeatureClass,
       {kClass, kModel, kMember, IFeatureClassName::kId}},
      {kRasterCatalogNameClass,
       u"RasterCatalogName",
       qeltDTRasterCatalog,
       {kClass, kModel, kMember, IFeatureClassName::kId}},
      {kFeatureDatasetNameClass,
       u"FeatureDatasetName",
       qeltDTFeatureDataset,
       {IFeatureDatasetName::kId, IFeatureDatasetNameImpl::kId}},
      {kRelationshipClassNameClass,
       u"RelationshipClassName",
       qeltDTRelationshipClass,
       {kMember, IRelationshipClassName::kId}},
      {kGeometricNetworkNameClass,
       u"GeometricNetworkName",
       qeltDTGeometricNetwork,
       {kMember, IGeometricNetworkName::kId}},
      {kTopologyNameClass,
       u"TopologyName",
       qeltDTTopology,
       {kMember, ITopologyName::kId, ITopologyNameImpl::kId}},
      {kNetworkDatasetNameClass,
       u"NetworkDatasetName",
       qeltDTNetworkDataset,
       {kMember, kDefined, INetworkDatasetName::kId}},
      {kUtilityNetworkNameClass,
       u"UtilityNetworkName",
       qeltDTUtilityNetwork,
       {kMember, kDefined, IUtilityNetworkName::kId, IBaseNetworkNameID::kId}},
      {kTraceNetworkNameClass,
       u"TraceNetworkName",
       qeltDTTraceNetwork,
       {kMember, kDefined, ITraceNetworkName::kId, IBaseNetworkNameID::kId}},
      {kCadastralFabricNameClass,
       u"CadastralFabricName",
       qeltDTCadastralFabric,
       {kMember, ICadastralFabricName::kId}},
      {kParcelDatasetNameClass, u"ParcelDatasetName", qeltDTParcelDataset, {kMember}},
      {kRasterDatasetNameClass, u"RasterDatasetName", qeltDTRasterDataset},
      {kRasterBandNameClass, u"RasterBandName", qeltDTRasterBand, {IRasterBandName::kId}},
      {kMosaicDatasetNameClass, u"MosaicDatasetName", qeltDTMosaicDataset},
      {kTinNameClass, u"TinName", qeltDTTin},
      {kCadDrawingNameClass, u"CadDrawingName", qeltDTCadDrawing},
      {kToolboxNameClass, u"ToolboxName", qeltDTToolbox},
      {kToolNameClass, u"ToolName", qeltDTTool},
      {kExtension20NameClass, u"Extension20Name", qeltDTExtension20, {kMember}},
      {kExtension21NameClass, u"Extension21Name", qeltDTExtension21, {kMember}},
      {kExtension24NameClass, u"Extension24Name", qeltDTExtension24, {kMember}},
      {kExtension30NameClass, u"Extension30Name", qeltDTExtension30, {kMember}},
      {kExtension35NameClass, u"Extension35Name", qeltDTExtension35, {kMember}},
      {kLocationReferencingNameClass,
       u"LocationReferencingName",
       qeltDTLocationReferencing,
       {kMember}},
  };
  return kinds;
}

// True as soon as one row lists the interface. IObjectClassName is found in the first row;
// IDatasetName is in none, so the result is false.
bool IsKindSpecific(const GUID& iid) {
  return std::ranges::any_of(NameKinds(), [&](const NameKind& kind) { return kind.Answers(iid); });
}

}  // namespace morvath
