#pragma once

#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IGeometry;
struct IJSONWriter;

namespace KivCoreUtil {

/// What a writer without a stream has written so far.
String GetStringFromJsonWriter(IJSONWriter* writer);
/// Throws std::invalid_argument when the geometry can't be written.
String WriteGeometryToJson(IGeometry* geometry);

}  // namespace KivCoreUtil
}  // namespace morvath
