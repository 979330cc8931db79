/*
 * Creates a dataset-name parser on each call to strip the qualifiers, and falls back to the given
 * text on failure, so callers get a name and no error.
 */
#include "morvath/networks/util/unqualified_name.h"

#include "morvath/model/class_ids/names.h"
#include "morvath/model/naming/name.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath::UtilityNetworkUtil {

String UnqualifiedName(TextView name) {
  const auto parser = CreateObject<IDatasetNameParser>(kServerNameParserClass);
  BString unqualified;
  if (!parser || FAILED(parser->GetUnqualifiedName(name, &unqualified))) return String(name);
  return String(unqualified);
}

}  // namespace morvath::UtilityNetworkUtil
