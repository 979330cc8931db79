#pragma once

// The networks of a linear-referencing system and the event tables registered with them, as the
// system's metadata describes them. Every record is a plain holder: readers assign its members, and
// consumers read them. An empty name means that the metadata gave none.

#include <cstdint>
#include <memory>
#include <vector>

#include "morvath/platform/com/guid.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IXMLDOMElement;

namespace VettorLocationReferencing {

enum class VettorLrsGapCalibration : int32_t {
  SteppingIncrement = 0,
  AddingIncrement = 1,
  AddingEuclideanDistance = 2,
};

enum class VettorLrsPaddingPlace : int32_t { None = 0, Left = 1, LeftAndRight = 2, Right = 3 };

enum class VettorLrsRelationalOperator : int32_t { Greater = 1, Lesser = 2 };

enum class VettorLrsOrderType : int32_t { Alphanumeric = 1, Numeric = 2 };

enum class VettorLrsReferenceOffsetType : int32_t {
  NoOffset = 0,
  GpsOffset = 1,
  OffsetFromEvent = 2,
  OffsetFromPointFc = 3,
  Station = 4,
};

/// Units of measures, offsets and stations are the object model's linear unit codes: 0 unknown,
/// 1 inches, 2 points, 3 feet, 4 yards, 5 miles, 6 nautical miles, 7 millimeters, 8 centimeters,
/// 9 meters, 10 kilometers, 11 decimal degrees, 12 decimeters.
inline constexpr int32_t kLrsUnitMiles = 5;

/// The records that a definition owns, one owner each. A copy of the list owns copies of the
/// records, so that a copied definition can be changed apart from the one it was copied from.
template <class Record>
class OwnedRecords : public std::vector<std::unique_ptr<Record>> {
 public:
  OwnedRecords() = default;
  OwnedRecords(const OwnedRecords& other) : std::vector<std::unique_ptr<Record>>() {
    this->reserve(other.size());
    for (const auto& record : other) {
      this->push_back(record ? std::make_unique<Record>(*record) : nullptr);
    }
  }
  OwnedRecords(OwnedRecords&&) noexcept = default;
  OwnedRecords& operator=(const OwnedRecords& other) {
    if (this != &other) *this = OwnedRecords(other);
    return *this;
  }
  OwnedRecords& operator=(OwnedRecords&&) noexcept = default;
  ~OwnedRecords() = default;
};

/// One part of a route id that is composed of several fields.
struct VettorLrsNetworkFieldName {
  String Name;
  bool IsFixedLength = true;
  VettorLrsPaddingPlace PaddingPlace = VettorLrsPaddingPlace::None;
  bool IsPaddingEnabled = false;
  bool IsPadNullValues = false;
  bool IsNullAllowed = false;
  bool AllowAnyLookupValue = true;
  String LookupTableName;
  String LookupKeyField;
  String LookupDisplayField;
  /// The lookup table's own description, as the metadata stores it.
  String LookupTableXml;

  /// Reads the attributes of a "NetworkFieldName" element.
  void ReadElement(IXMLDOMElement* element);
};

/// One rule that decides which of two routes takes priority.
struct VettorLrsRoutePriorityRule {
  VettorLrsRelationalOperator RelationalOperator = VettorLrsRelationalOperator::Greater;
  /// Whether the field's values order as text or as numbers.
  VettorLrsOrderType OrderType = VettorLrsOrderType::Alphanumeric;
  String TableName;
  String FieldName;

  /// Reads the attributes of a "RoutePriorityRule" element.
  void ReadElement(IXMLDOMElement* element);
};

/// One event table registered with a network.
struct VettorLrsEventTable {
  GUID EventId{};
  String Name;
  String TableName;
  /// The event feature class; its staged copy is what the checks read.
  String FeatureClassName;
  bool IsLocal = false;
  /// One measure per event; false for line events, which have a from and a to measure.
  bool IsPointEvent = false;
  VettorLrsReferenceOffsetType ReferenceOffsetType = VettorLrsReferenceOffsetType::NoOffset;
  /// The name of the feature class's staged copy in the local store, once the definition is bound
  /// to it.
  String LocalTableName;
  String ObjectIdFieldName;
  String EventIdFieldName;
  /// The route on which the event starts.
  String RouteIdFieldName;
  String RouteNameFieldName;
  /// The route on which a line event ends, when it may end on another route than it starts.
  String ToRouteIdFieldName;
  String ToRouteNameFieldName;
  String FromDateFieldName;
  String ToDateFieldName;
  String FromMeasureFieldName;
  String ToMeasureFieldName;
  String LocErrorFieldName;
  bool StoreFieldsFromDerivedNetworkWithEventRecords = false;
  String DerivedRouteIdFieldName;
  String DerivedRouteNameFieldName;
  String DerivedFromMeasureFieldName;
  String DerivedToMeasureFieldName;
  bool StoreReferentLocationWithEventRecords = false;
  int32_t ReferentOffsetUnits = 0;
  String FromReferentMethodFieldName;
  String FromReferentLocationFieldName;
  String FromReferentOffsetFieldName;
  String ToReferentMethodFieldName;
  String ToReferentLocationFieldName;
  String ToReferentOffsetFieldName;
  String AheadStationField;
  String BackStationField;
  int32_t StationUnitOfMeasure = 0;
  String StationMeasureIncreaseField;
  String StationMeasureDecreaseValues;
  /// The event table's own description, as the metadata stores it.
  String TableNameXml;

  /// Reads the attributes of an "EventTable" element.
  void ReadElement(IXMLDOMElement* element);

  /// Whether a line event may start on one route and end on another.
  bool RunsAcrossRoutes() const { return !IsPointEvent && !ToRouteIdFieldName.empty(); }
};

/// One network of a linear-referencing system: its routes and the events located on them.
struct VettorLrsNetwork {
  int32_t NetworkId = -1;
  String Name;
  /// The network's route feature class and its route id field.
  String PersistedFeatureClassName;
  String PersistedFeatureClassRouteIdFieldName;
  String FromDateFieldName;
  String ToDateFieldName;
  /// What separates the parts of a composed route id.
  String FieldSeparator;
  bool IgnoreEmptyRoutes = false;
  int32_t UnitsOfMeasure = kLrsUnitMiles;
  bool PromptPriorityWhenEditing = true;
  VettorLrsGapCalibration GapCalibration = VettorLrsGapCalibration::SteppingIncrement;
  /// 0 as made; NaN once read from a network element that does not give it.
  double GapCalibrationOffset = 0.0;
  int32_t MeasuresDisplayPrecision = 3;
  bool UpdateRouteLengthInCartoRealignment = false;
  bool IsDerived = false;
  /// The `NetworkId` of the network that this one is derived from.
  int32_t DerivedFromNetwork = -1;
  String RouteNameFieldName;
  String LineIdFieldName;
  String LineNameFieldName;
  /// The field that gives a route's place on its line.
  String LineOrderFieldName;
  bool AutoGenerateRouteId = false;
  bool AutoGenerateRouteName = false;
  /// The parts of a composed route id, in the metadata's order.
  OwnedRecords<VettorLrsNetworkFieldName> RouteFieldNames;
  OwnedRecords<VettorLrsRoutePriorityRule> RoutePriorityRules;
  OwnedRecords<VettorLrsEventTable> EventTables;

  /// Reads the attributes and children of a "Network" element. A network with a route name field,
  /// without lines, not derived and without generated route names then generates its route ids.
  void ReadElement(IXMLDOMElement* element);
  void ReadChildElement(IXMLDOMElement* child, const String& tagName);
  // These read a child of "RouteFieldNames", "EventTables" or "RoutePriorityRules" into a new
  // record, appended once read whole.
  void AddNetworkFieldNameElement(IXMLDOMElement* child, const String& tagName);
  void AddEventTableElement(IXMLDOMElement* child, const String& tagName);
  void AddRoutePriorityRuleElement(IXMLDOMElement* child, const String& tagName);

  /// Whether the network's routes are organised in lines, so that a line event may start on one
  /// route and end on another: it has a line id and a line order field, and either a line name
  /// field or, without a route name field, a route id of two or more parts.
  bool IsLineNetwork() const {
    if (LineIdFieldName.empty() || LineOrderFieldName.empty()) return false;
    return !LineNameFieldName.empty() ||
           (RouteNameFieldName.empty() && RouteFieldNames.size() >= 2);
  }
};

}  // namespace VettorLocationReferencing
}  // namespace morvath
