#pragma once

#include <cstdint>
#include <iterator>

namespace morvath::DEConstants {

// What a query may call the area and length of a shape, whatever the class calls those fields.
inline constexpr char16_t c_StandardAreaFieldName[] = u"Shape__Area";
inline constexpr char16_t c_StandardLengthFieldName[] = u"Shape__Length";

}  // namespace morvath::DEConstants

namespace morvath::KivCoreUtil {

/// What databases add to the name of a shape field to name its area or its length.
inline constexpr const char16_t* c_shapeAttributeExtensions[] = {
    u".Area",
    u"..Area()",
    u"__Area",
    u"_Length",
    u"__Length",
    u".Len",
    u"..Length()",
    u"QW_Length",
    u"QW_Area",
    u"..ST_Area()",
    u".ST_Area()",
    u"ST_Area",
    u"ST_Length",
    u".ST_Length()",
    u"..WyxLength()",
    u"DB2GSE.ST_Area",
    u"DB2GSE.WyxLength",
    u".STArea()",
    u".STLength()",
    u"st_perimeter",
    u".ST_Perimeter()",
    u".ST_Area('planar degree')",
    u".ST_Length('planar degree')",
    u".ST_Perimeter('planar degree')",
    u".0",
};
inline constexpr int32_t c_shapeAttributeExtensionCount = std::size(c_shapeAttributeExtensions);

}  // namespace morvath::KivCoreUtil
