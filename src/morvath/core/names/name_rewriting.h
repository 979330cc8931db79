#pragma once

#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

class FileSystemPath;
struct IFileNames;
struct ISQLSyntax;

namespace KivCoreUtil {

// What stands for a feature class's area and length fields in a stored expression, so that the
// expression survives a change of their names.
inline constexpr char16_t SAFEAREAFIELD[] = u"$Shape_Area$";
inline constexpr char16_t SAFELENGTHFIELD[] = u"$Shape_Length$";

/// Replaces each whole identifier that equals `name` in any ASCII case, outside string literals; a
/// delimited identifier counts as one when its content is the name.
String ReplaceIdentifier(TextView expression, TextView name, TextView replacement);

/// Puts the placeholders in place of the two field names, or the other way round. A field name is
/// replaced only as a whole identifier outside string literals; an empty one is passed over.
void ReplaceSpecialFields(String& expression, TextView areaField, TextView lengthField,
                          bool toPlaceholders);

/// Rewrites the table part of a qualified name by `pattern`, a `Format` template that takes that
/// part and the decoration: with "%s_%s" and "H", "GIS.ROADS" becomes "GIS.ROADS_H".
HRESULT DecorateName(ISQLSyntax* syntax, TextView qualifiedName, TextView decoration,
                     TextView pattern, BSTR* decorated);

/// Adds to `names` a free path in `folder` for one source file, or for two (`second` may be empty),
/// which then get the same number: "roads (1).shp" and "roads (1).dbf". E_FAIL when no number below
/// 9999 is free.
HRESULT GenerateDestinationNames(const FileSystemPath& first, const FileSystemPath& second,
                                 const FileSystemPath& folder, IFileNames* names);

}  // namespace KivCoreUtil
}  // namespace morvath
