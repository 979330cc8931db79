#include "morvath/core/persistence/enum_xml_text.h"

#include <algorithm>
#include <span>

#include "morvath/platform/framework/text/case_folding.h"

namespace morvath {
namespace {

struct EnumText {
  int32_t value;
  TextView text;
};

constexpr EnumText kSearchOrders[] = {
    {qeltSearchOrderSpatial, u"qeltSearchOrderSpatial"},
    {qeltSearchOrderAttribute, u"qeltSearchOrderAttribute"},
};

constexpr EnumText kSpatialRelations[] = {
    {qeltSpatialRelUndefined, u"qeltSpatialRelUndefined"},
    {qeltSpatialRelIntersects, u"qeltSpatialRelIntersects"},
    {qeltSpatialRelEnvelopeIntersects, u"qeltSpatialRelEnvelopeIntersects"},
    {qeltSpatialRelIndexIntersects, u"qeltSpatialRelIndexIntersects"},
    {qeltSpatialRelTouches, u"qeltSpatialRelTouches"},
    {qeltSpatialRelOverlaps, u"qeltSpatialRelOverlaps"},
    {qeltSpatialRelCrosses, u"qeltSpatialRelCrosses"},
    {qeltSpatialRelWithin, u"qeltSpatialRelWithin"},
    {qeltSpatialRelContains, u"qeltSpatialRelContains"},
    {qeltSpatialRelRelation, u"qeltSpatialRelRelation"},
};

constexpr EnumText kGeometryTypes[] = {
    {qeltGeometryPoint, u"qeltGeometryPoint"},
    {qeltGeometryMultipoint, u"qeltGeometryMultipoint"},
    {qeltGeometryPolyline, u"qeltGeometryPolyline"},
    {qeltGeometryPolygon, u"qeltGeometryPolygon"},
    {qeltGeometryEnvelope, u"qeltGeometryEnvelope"},
    {qeltGeometryMultiPatch, u"qeltGeometryMultiPatch"},
};

constexpr EnumText kTransportTypes[] = {
    {qeltTransportTypeEmbedded, u"qeltTransportTypeEmbedded"},
    {qeltTransportTypeUrl, u"qeltTransportTypeUrl"},
};

BString TextIn(std::span<const EnumText> table, int32_t value) {
  const auto entry = std::ranges::find(table, value, &EnumText::value);
  return entry != table.end() ? entry->text : TextView();
}

bool EqualsExactly(TextView a, TextView b) { return a.compare(b) == 0; }

int32_t ValueIn(std::span<const EnumText> table, TextView text,
                bool (*equals)(TextView, TextView) = EqualsExactly) {
  for (const EnumText& entry : table) {
    if (equals(entry.text, text)) return entry.value;
  }
  return E_FAIL;
}

}  // namespace

BString ConvertSearchOrderToXMLString(qeltSearchOrder order) {
  return TextIn(kSearchOrders, order);
}

BString ConvertSpatialRelEnumToXMLString(qeltSpatialRelEnum relation) {
  return TextIn(kSpatialRelations, relation);
}

BString ConvertGeometryTypeToXMLString(qeltGeometryType type) {
  return TextIn(kGeometryTypes, type);
}

BString ConvertTransportTypeToXMLString(qeltTransportType type) {
  return TextIn(kTransportTypes, type);
}

int32_t ConvertXMLStringToSearchOrder(TextView text) { return ValueIn(kSearchOrders, text); }

int32_t ConvertXMLStringToSpatialRelEnum(TextView text) { return ValueIn(kSpatialRelations, text); }

int32_t ConvertXMLStringToGeometryType(TextView text) { return ValueIn(kGeometryTypes, text); }

int32_t ConvertXMLStringToTransportType(TextView text) {
  return ValueIn(kTransportTypes, text, EqualsNoCase);
}

}  // namespace morvath
