/*
 * Turns codes, names and geometry into the answers that validation, editing and subnetwork updates
 * need. Most functions are driven by the constant tables at the top: the messages by bit, the
 * system attribute names, and the words and permitted values of the association status. The trace
 * configuration checks all end in IsSystemNetworkAttribute, and both layer ID lookups start from
 * the map that ReadServiceLayerMap fetches. The functions keep no state and can be called in any
 * order. Those with an output pointer return E_POINTER when it is null.
 */
#include "morvath/networks/util/editing_helpers.h"

#include <algorithm>
#include <cmath>

#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/values/property_set.h"
#include "morvath/networks/system_table_names.h"
#include "morvath/networks/util/network_lookups.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/message.h"

namespace morvath::UtilityNetworkUtil {
namespace {

// `bit` is a position and not a mask: 8 stands for the value 256. The order of the entries is the
// order of the texts in a decoded message. Positions 12, 14, 15, 16, 22 and 45 have no entry, so a
// code with only such bits decodes to the empty text.
constexpr struct {
  int32_t bit;
  Message message;
} kValidationErrors[] = {
    {0, {3527, u"The field has invalid data type."}},
    {1, {3528, u"The geometry for the network feature is empty."}},
    {2, {3529, u"Getting subtype value fails or the subtype value is unknown."}},
    {3,
     {3530,
      u"Getting subtype discriminator value fails or the subtype discriminator value is unknown."}},
    {4, {3531, u"Line feature has fewer than two vertices."}},
    {5, {3532, u"Line feature has length within tolerance."}},
    {6, {3533, u"Geometry error - could not locate the vertex along the line feature."}},
    {7, {3534, u"Standalone point feature."}},
    {8, {3535, u"Invalid connectivity - No junction edge rule."}},
    {9, {3536, u"Invalid connectivity - More than one junction edge rule applicable."}},
    {10, {3537, u"Invalid connectivity - The edges are different subtypes and cannot connect."}},
    {11, {3538, u"An end of an edge has a missing junction."}},
    {13, {3539, u"Midspan connectivity not allowed."}},
    {17, {3540, u"No containment rule."}},
    {18, {3541, u"No structural attachment rule."}},
    {19, {3542, u"Multipart line encountered."}},
    {20, {3543, u"Self-intersecting line."}},
    {21, {3544, u"Duplicate vertices."}},
    {23,
     {3545, u"The subtype or the discriminator are out of range or the combination is invalid."}},
    {24, {3546, u"Invalid line feature was discovered during updating subnetwork."}},
    {25, {3547, u"Stacked point features."}},
    {26, {3548, u"Invalid device feature was discovered during updating subnetwork."}},
    {27, {3549, u"Invalid parent subnetwork discovered during update subnetwork."}},
    {28, {3550, u"Disjoint subnetwork discovered during update subnetwork."}},
    {29,
     {3551,
      u"Inconsistent subnetwork name on multiple subnetwork controllers in the same subnetwork "
      u"discovered during update subnetwork."}},
    {30,
     {3552,
      u"Inconsistent subnetwork name on multiple parent subnetwork controllers in the same "
      u"subnetwork discovered during update subnetwork."}},
    {31, {3553, u"Association record is referencing an invalid from or to globalid."}},
    {32, {3554, u"Error setting weight values."}},
    {33,
     {3555,
      u"Inconsistent asset group or asset type of subnetwork controller discovered during update "
      u"subnetwork."}},
    {34, {3556, u"Feature in unsupported containment relationship."}},
    {35, {3557, u"Feature in unsupported structural attachment relationship."}},
    {36, {3558, u"Line feature has invalid terminal."}},
    {37,
     {3559,
      u"A feature with the Subnetwork Tap category must be coincident with one midspan vertex."}},
    {38, {3560, u"Devices with multiple terminals cannot be midspan."}},
    {39, {3561, u"Point feature has invalid terminal configuration."}},
    {40, {3562, u"Invalid junction feature was discovered during updating subnetwork."}},
    {41, {3563, u"Invalid junction object was discovered during updating subnetwork."}},
    {42, {3564, u"Invalid edge object was discovered during updating subnetwork."}},
    {43, {3565, u"Self-intersecting edge object."}},
    {44, {3566, u"Stacked junction objects."}},
    {46, {3568, u"System error identified. Please rerun validate."}},
    {47,
     {3586,
      u"Multiple subnetwork controllers from different tiers discovered during updating "
      u"subnetwork."}},
};

// Names are compared whole, with their spaces: "flow direction" matches, "FlowDirection" does not.
constexpr TextView kSystemNetworkAttributes[] = {u"Source ID",   u"Terminal ID",   u"Asset group",
                                                 u"Asset type",  u"Tier name",     u"Position from",
                                                 u"Position to", u"Flow direction"};

constexpr TextView kServiceLayerMap = u"featureclassNameServiceLayerIdMap";

/// The words of the association status, in the order in which a description names them.
constexpr struct {
  int32_t bit;  ///< 0 for the value 0 itself
  Message message;
} kStatusWords[] = {
    {0, {1601, u"None"}},       {32, {1607, u"Connectivity"}}, {16, {1606, u"Visible Content"}},
    {8, {1605, u"Attachment"}}, {4, {1604, u"Content"}},       {1, {1602, u"Container"}},
    {2, {1603, u"Structure"}},
};
constexpr Message kStatusJoin{1608, u" and "};

// The values are listed because not every combination of bits is permitted: in both lists 1 never
// occurs with 2, nor 4 with 16.
constexpr int32_t kStatusValuesUpToGeneration3[] = {0,  1,  2,  4,  5,  6,  8,  9,  12, 13, 16,
                                                    17, 18, 24, 25, 32, 36, 40, 44, 48, 56};
// Holds all the values of the earlier list and adds those that combine 2 with 8, such as 10, or 32
// with 1 or 2, such as 33 and 34.
constexpr int32_t kStatusValuesFromGeneration4[] = {0,  1,  2,  4,  5,  6,  8,  9,  10, 12, 13, 14,
                                                    16, 17, 18, 24, 25, 26, 32, 33, 34, 36, 37, 38,
                                                    40, 41, 42, 44, 45, 46, 48, 49, 50, 56, 57, 58};

/// Whether an element of the array that offers `Element` names a system attribute.
template <class Element>
bool AnyNamesSystemAttribute(IArray* list, HRESULT (Element::*getter)(BSTR*)) {
  bool found = false;
  ForEachElement<Element>(list, [&](Element* element) {
    // Each element overwrites `found`, so the loop must stop at the first hit; otherwise a later
    // element with an ordinary name would turn the answer back to false.
    found = IsSystemNetworkAttribute(TextOf(element, getter));
    return found ? kStopLoop : S_OK;
  });
  return found;
}

/// The vertices of the sequence, as x and y.
bool HasClosePair(IPointCollection* points, double threshold) {
  const int32_t count = ValueOf(points, &IPointCollection::get_PointCount);
  if (count < 3) return false;
  double previousX = 0, previousY = 0;
  for (int32_t index = 0; index < count; ++index) {
    IPointPtr point;
    if (FAILED(points->get_Point(index, &point)) || !point) return false;
    const double x = ValueOf(point, &IPoint::get_X), y = ValueOf(point, &IPoint::get_Y);
    // The first vertex has no predecessor and is only remembered. The distance is taken in x and y
    // alone, so two vertices at the same place but at different heights count as close. A distance
    // equal to the threshold does not.
    if (index > 0 && std::hypot(x - previousX, y - previousY) < threshold) return true;
    previousX = x;
    previousY = y;
  }
  return false;
}

HRESULT ReadServiceLayerMap(IPropertySet* properties, IPropertySetPtr& map) {
  Variant value;
  // The result of the call is not tested: with null properties or a missing entry `value` holds no
  // property set, and the caller gets kErrorPropertyNotFound.
  if (properties) properties->GetProperty(kServiceLayerMap, &value);
  map = ObjectOf<IPropertySet>(value);
  return map ? S_OK : kErrorPropertyNotFound;
}

}  // namespace

// A table without a utility network also gives S_OK, so the caller must set its pointer to null
// beforehand and test the pointer, not the result.
HRESULT GetUtilityNetworkController(ITable* table, IUtilityNetworkCore** network) {
  if (!table || !network) return E_POINTER;
  if (IUtilityNetworkCorePtr found = GetUtilityNetworkForClass(table))
    return Answer(network, found.Get());
  return S_OK;
}

HRESULT GetDecodedErrorMessage(double errorCode, BSTR* message) {
  if (!message) return E_POINTER;
  // The code arrives as a double, which holds whole numbers exactly up to 2^53; the highest bit in
  // the table is 47, so no flag is lost to rounding.
  const auto bits = static_cast<uint64_t>(static_cast<int64_t>(errorCode));
  String text;
  for (const auto& [bit, error] : kValidationErrors) {
    // The 1 must be 64 bits wide, since the table goes beyond bit 31. For the code 131074, which
    // is 2 + 131072, bits 1 and 17 pass and give "1: The geometry for the network feature is
    // empty.; 17: No containment rule."
    if ((bits & (uint64_t{1} << bit)) == 0) continue;
    if (!text.empty()) text += u"; ";
    text += Format(u"%d: %s", bit, TextView(error));
  }
  return Answer(message, text);
}

int32_t GetDirtyAreaStatusValue(IDEBaseNetwork* network, bool flag,
                                qeltDirtyObjectUpdateType updateType) {
  const auto type = static_cast<int32_t>(updateType);
  // The null test stands before the call that reads the schema generation, so without a network
  // the update type comes back unchanged.
  if (!network || !flag || GetSchemaGeneration(network) < 4) return type;
  // The types 0 and 1 become the same status, so the update type cannot be recovered from a
  // written value. In generation 3 a type 0 stays 0, in generation 4 with the flag it becomes 1.
  if (type == 0 || type == 1) return 1;
  return type == 2 ? 2 : 0;
}

// The exact code is compared, so a failure that reaches the caller under another HRESULT is not
// recognised. A further failure that should keep the edits has to be added to the list.
bool IsSaveEditRequiredOnUpdateSubnetworkFailure(HRESULT failure) {
  return std::ranges::find(kUpdateSubnetworkFailuresThatKeepEdits, failure) !=
         std::end(kUpdateSubnetworkFailuresThatKeepEdits);
}

bool IsSystemNetworkAttribute(TextView name) {
  return !name.empty() && std::ranges::any_of(kSystemNetworkAttributes, [&](TextView system) {
    return EqualsNoCase(name, system);
  });
}

bool ConditionsHaveSystemNetworkAttributes(IArray* conditions) {
  return AnyNamesSystemAttribute(conditions, &INetworkAttributeCondition::get_Name);
}

bool FunctionBarriersHaveSystemNetworkAttributes(IArray* barriers) {
  return AnyNamesSystemAttribute(barriers, &IFunctionBarrier::get_NetworkAttributeName);
}

// Goes through the condition barriers, function barriers, functions and propagators in turn and
// returns at the first hit. A null configuration names nothing and gives false.
bool HasSystemNetworkAttributes(ITraceConfiguration* configuration) {
  if (!configuration) return false;
  if (ConditionsHaveSystemNetworkAttributes(
          ObjectOf(configuration, &ITraceConfiguration::get_ConditionBarriers)))
    return true;
  if (FunctionBarriersHaveSystemNetworkAttributes(
          ObjectOf(configuration, &ITraceConfiguration::get_FunctionBarriers)))
    return true;
  if (AnyNamesSystemAttribute(ObjectOf(configuration, &ITraceConfiguration::get_Functions),
                              &ITraceFunction::get_NetworkAttributeName))
    return true;
  // A propagator can name up to three attributes, and one of them is enough. The list is walked
  // once for each kind of name, as the helper reads a single getter.
  const IArrayPtr propagators = ObjectOf(configuration, &ITraceConfiguration::get_Propagators);
  return AnyNamesSystemAttribute(propagators, &ITracePropagator::get_NetworkAttributeName) ||
         AnyNamesSystemAttribute(propagators, &ITracePropagator::get_SubstitutionAttributeName) ||
         AnyNamesSystemAttribute(propagators, &ITracePropagator::get_PropagatedAttributeName);
}

bool AreVerticesWithinClusterTolerance(IGeometry* geometry) {
  if (!geometry) return false;
  // The tolerance comes from the geometry's own spatial reference. Without one there is no measure
  // for closeness, and the answer is false.
  const ISpatialReferenceToleranceInfoPtr tolerance(
      ObjectOf(geometry, &IGeometry::get_SpatialReference));
  if (!tolerance) return false;
  // The limit is about 2.83 times the XY tolerance: with a tolerance of 0.001, vertices 0.002
  // apart are reported, vertices 0.003 apart are not.
  const double threshold =
      ValueOf(tolerance, &ISpatialReferenceToleranceInfo::get_XYTolerance) * 2.82842712475;

  switch (ValueOf(geometry, &IGeometry::get_GeometryType, qeltGeometryNull)) {
    case qeltGeometryPolyline:
      return HasClosePair(IPointCollectionPtr(geometry), threshold);
    case qeltGeometryPolygon: {
      bool close = false;
      const IGeometryCollectionPtr rings(geometry);
      // Rings are tested one by one, so the end of one ring is never paired with the start of the
      // next. The loop stops at the first close pair, which keeps `close` from being overwritten
      // by a later ring.
      ForEachIndex(ValueOf(rings, &IGeometryCollection::get_GeometryCount), [&](int32_t index) {
        IGeometryPtr ring;
        rings->get_Geometry(index, &ring);
        close = HasClosePair(IPointCollectionPtr(ring), threshold);
        return close ? kStopLoop : S_OK;
      });
      return close;
    }
    default:
      return false;
  }
}

HRESULT GetLayerIDByNetworkSourceName(IPropertySet* properties, TextView sourceName,
                                      int32_t* layerId) {
  if (!layerId) return E_POINTER;
  IPropertySetPtr map;
  RETURN_IF_FAILED(ReadServiceLayerMap(properties, map));
  // "db.owner.Pipe" is looked up as "Pipe"; a name without a dot is used as it is.
  const size_t dot = sourceName.rfind(u'.');
  const TextView bare = dot == TextView::npos ? sourceName : sourceName.substr(dot + 1);
  Variant value;
  // Only a 32-bit integer is accepted, without conversion. A missing name and a value of another
  // type give the same error, and `layerId` is left untouched.
  if (FAILED(map->GetProperty(bare, &value)) || value.vt != VT_I4)
    return kErrorServiceLayerIdNotFound;
  *layerId = value.lVal;
  return S_OK;
}

HRESULT GetNetworkSourceNameByLayerID(IPropertySet* properties, int32_t layerId, BSTR* name) {
  if (!name) return E_POINTER;
  IPropertySetPtr map;
  RETURN_IF_FAILED(ReadServiceLayerMap(properties, map));
  IStringArrayPtr names;
  IVariantArrayPtr values;
  std::vector<String> nameList;
  std::vector<Variant> valueList;
  if (FAILED(map->GetAllProperties(&names, &values)) || FAILED(ReadAll(names, nameList)) ||
      FAILED(ReadAll(values, valueList)))
    return E_OUTOFMEMORY;
  // Names and values belong together by position, so the loop ends with the shorter of the two
  // lists.
  for (size_t index = 0; index < nameList.size() && index < valueList.size(); ++index) {
    // The conversion works on a copy and lets an ID stored in another type match, such as the text
    // "7" for the layer 7. A value that does not convert is passed over.
    Variant asNumber = valueList[index];
    if (SUCCEEDED(asNumber.TryChangeType(VT_I4)) && asNumber.lVal == layerId)
      return Answer(name, nameList[index]);
  }
  // An unknown layer ID is answered with the empty text and no error of its own, so callers must
  // test the text.
  return Answer(name, TextView());
}

// The words follow the order of kStatusWords, not that of the bits. 37 is 32 + 4 + 1 and becomes
// "Connectivity and Content and Container"; 26 is 16 + 8 + 2 and becomes "Visible Content and
// Attachment and Structure".
std::map<int32_t, String> GetAssociationStatusDomainValues(int32_t generation) {
  std::map<int32_t, String> values;
  const auto describe = [](int32_t value) {
    String description;
    for (const auto& [bit, word] : kStatusWords) {
      // The entry for 0 needs its own test, because masking with 0 always gives 0 and "None" would
      // never be chosen. It applies only when the whole value is 0.
      if (bit == 0 ? value != 0 : (value & bit) == 0) continue;
      if (!description.empty()) description += kStatusJoin.text;
      description += word.text;
    }
    return description;
  };
  // Every generation below 4 gets the shorter list. The map orders the entries by value, whatever
  // their order in the list.
  if (generation >= 4) {
    for (const int32_t value : kStatusValuesFromGeneration4) values.emplace(value, describe(value));
  } else {
    for (const int32_t value : kStatusValuesUpToGeneration3) values.emplace(value, describe(value));
  }
  return values;
}

}  // namespace morvath::UtilityNetworkUtil
