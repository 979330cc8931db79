/*
 * Holds the property names of the JSON answers as UTF-16 text, so that code which includes it
 * shares one spelling of each key. A constant's text is its identifier without the leading "c_",
 * which makes a mistyped key easy to spot. The constants are pointers, so == between one of them
 * and another pointer compares addresses; comparing the text takes a string or view type. JSON
 * names are case-sensitive and are matched by whoever reads the answer, so changing a value here
 * changes the format.
 */
#pragma once

// The keys of the JSON that trace, query and export-subnetwork requests answer with. "connectivity"
// is `c_connectivity` of the enumeration words; "point", "line" and "polygon" are the geometry
// words of the JSON serialisers.

#include "morvath/networks/util/enumeration_words.h"
#include "morvath/serialize/json/enum_text_constants.h"

namespace morvath {

// With `inline`, the source files that include this header share one variable for each key instead
// of holding a copy each; `constexpr` fixes the pointer as well as the text.
inline constexpr const char16_t* c_networkSourceId = u"networkSourceId";
inline constexpr const char16_t* c_networkSourceName = u"networkSourceName";
inline constexpr const char16_t* c_globalId = u"globalId";
inline constexpr const char16_t* c_objectId = u"objectId";
inline constexpr const char16_t* c_terminalId = u"terminalId";
inline constexpr const char16_t* c_terminalName = u"terminalName";
inline constexpr const char16_t* c_assetGroupCode = u"assetGroupCode";
inline constexpr const char16_t* c_assetGroupName = u"assetGroupName";
inline constexpr const char16_t* c_assetTypeCode = u"assetTypeCode";
inline constexpr const char16_t* c_assetTypeName = u"assetTypeName";
inline constexpr const char16_t* c_geometry = u"geometry";
inline constexpr const char16_t* c_positionFrom = u"positionFrom";
inline constexpr const char16_t* c_positionTo = u"positionTo";
inline constexpr const char16_t* c_networkAttributeValues = u"networkAttributeValues";
inline constexpr const char16_t* c_networkAttributeDescriptions = u"networkAttributeDescriptions";
inline constexpr const char16_t* c_fieldValues = u"fieldValues";
// The objects of SerializeFieldsJSON are built from this key and the next two. A reader can't
// count on the third, since a description is written only on request and only when it has text.
inline constexpr const char16_t* c_fieldName = u"fieldName";
inline constexpr const char16_t* c_value = u"value";
inline constexpr const char16_t* c_description = u"description";
// The prefix lets one flat object carry the same facts about several elements without two members
// of the same name. This group has positions but no terminals.
inline constexpr const char16_t* c_viaNetworkSourceId = u"viaNetworkSourceId";
inline constexpr const char16_t* c_viaGlobalId = u"viaGlobalId";
inline constexpr const char16_t* c_viaObjectId = u"viaObjectId";
inline constexpr const char16_t* c_viaPositionFrom = u"viaPositionFrom";
inline constexpr const char16_t* c_viaPositionTo = u"viaPositionTo";
inline constexpr const char16_t* c_viaGeometry = u"viaGeometry";
inline constexpr const char16_t* c_viaNetworkSourceName = u"viaNetworkSourceName";
// The "from" group and the "to" group after it match key for key; unlike the "via" group they have
// terminals and no positions. A key added to one side needs its twin on the other if both ends are
// to be described alike.
inline constexpr const char16_t* c_fromNetworkSourceId = u"fromNetworkSourceId";
inline constexpr const char16_t* c_fromGlobalId = u"fromGlobalId";
inline constexpr const char16_t* c_fromObjectId = u"fromObjectId";
inline constexpr const char16_t* c_fromTerminalId = u"fromTerminalId";
inline constexpr const char16_t* c_fromGeometry = u"fromGeometry";
inline constexpr const char16_t* c_fromNetworkSourceName = u"fromNetworkSourceName";
inline constexpr const char16_t* c_fromTerminalName = u"fromTerminalName";
inline constexpr const char16_t* c_toNetworkSourceId = u"toNetworkSourceId";
inline constexpr const char16_t* c_toGlobalId = u"toGlobalId";
inline constexpr const char16_t* c_toObjectId = u"toObjectId";
inline constexpr const char16_t* c_toTerminalId = u"toTerminalId";
inline constexpr const char16_t* c_toGeometry = u"toGeometry";
inline constexpr const char16_t* c_toNetworkSourceName = u"toNetworkSourceName";
inline constexpr const char16_t* c_toTerminalName = u"toTerminalName";
inline constexpr const char16_t* c_associationType = u"associationType";
inline constexpr const char16_t* c_featureElements = u"featureElements";
inline constexpr const char16_t* c_controllers = u"controllers";
inline constexpr const char16_t* c_associations = u"associations";
inline constexpr const char16_t* c_elements = u"elements";
inline constexpr const char16_t* c_sourceMapping = u"sourceMapping";
inline constexpr const char16_t* c_resultTypes = u"resultTypes";
inline constexpr const char16_t* c_spatialReference = u"spatialReference";
inline constexpr const char16_t* c_traceResults = u"traceResults";
inline constexpr const char16_t* c_diagramName = u"diagramName";
inline constexpr const char16_t* c_globalFunctionResults = u"globalFunctionResults";
// The leading k is part of the key itself, not a prefix of the constant.
inline constexpr const char16_t* c_kFeaturesForKNNFound = u"kFeaturesForKNNFound";
inline constexpr const char16_t* c_startingPointsIgnored = u"startingPointsIgnored";
inline constexpr const char16_t* c_warnings = u"warnings";
inline constexpr const char16_t* c_aggregatedGeometry = u"aggregatedGeometry";
inline constexpr const char16_t* c_functionType = u"functionType";
inline constexpr const char16_t* c_networkAttributeName = u"networkAttributeName";
inline constexpr const char16_t* c_result = u"result";
inline constexpr const char16_t* c_conditions = u"conditions";
inline constexpr const char16_t* c_summaryAttributeName = u"summaryAttributeName";
// Differs from c_traceConfiguration only by the final s; the two are separate keys and can't stand
// in for each other.
inline constexpr const char16_t* c_traceConfigurations = u"traceConfigurations";
inline constexpr const char16_t* c_name = u"name";
inline constexpr const char16_t* c_traceType = u"traceType";
inline constexpr const char16_t* c_traceConfiguration = u"traceConfiguration";
inline constexpr const char16_t* c_minNumStartingPoints = u"minNumStartingPoints";
inline constexpr const char16_t* c_creationDate = u"creationDate";
inline constexpr const char16_t* c_tags = u"tags";
inline constexpr const char16_t* c_creator = u"creator";
inline constexpr const char16_t* c_sourceId = u"sourceId";
// The plural is a key of its own beside c_globalId.
inline constexpr const char16_t* c_globalIds = u"globalIds";

}  // namespace morvath
