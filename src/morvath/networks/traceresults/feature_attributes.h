#pragma once

// The features behind the elements of a trace, as parallel lists: IDs, terminal and asset codes
// and names, positions, shapes, network attribute values and requested field values, entry i of
// each for element i.

#include <cstdint>

#include "morvath/model/enums/trace_types.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IUtilityNetworkQuery;

namespace UtilityNetworkUtil {

/// Where the lists go; a null pointer asks for no list. The source-ID, global-ID and object-ID
/// lists are required.
struct FeatureAttributeOutputs {
  ILongArray** sourceIds = nullptr;
  IStringArray** sourceNames = nullptr;
  IStringArray** globalIds = nullptr;
  ILongLongArray** objectIds = nullptr;
  ILongArray** terminalIds = nullptr;
  IStringArray** terminalNames = nullptr;
  ILongArray** assetGroupCodes = nullptr;
  IStringArray** assetGroupNames = nullptr;
  ILongArray** assetTypeCodes = nullptr;
  IStringArray** assetTypeNames = nullptr;
  IDoubleArray** positionsFrom = nullptr;
  IDoubleArray** positionsTo = nullptr;
  IArray** geometries = nullptr;
  IArray** attributeNames = nullptr;
  IArray** attributeValues = nullptr;
  IArray** attributeDescriptions = nullptr;
  IArray** fieldNames = nullptr;
  IArray** fieldValues = nullptr;
  IArray** fieldDescriptions = nullptr;
};

/// Rows are read with one search per network source, only when shapes or fields are wanted;
/// partial edges are cut between their end junctions. Nothing is handed out when a step fails.
HRESULT GetAttributesForFeatures(IUtilityNetworkQuery* query, qeltElementType type,
                                 ILongLongArray* elementIds, int16_t includeTerminalsAndAssets,
                                 int16_t includeGeometry, int16_t includeNames,
                                 IStringArray* networkAttributeNames, IArray* resultFields,
                                 const FeatureAttributeOutputs& outputs);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
