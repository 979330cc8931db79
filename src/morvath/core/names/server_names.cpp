#include "morvath/core/names/server_names.h"

#include "morvath/core/server/server_environment.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/naming/name.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath::KivCoreUtil {

String GetUnQualifiedNameForServer(TextView name) {
  IServerEnvironmentPtr server;
  if (name.empty() || FAILED(GetServerEnvironment(&server))) return name;

  const auto parser = CreateObject<IDatasetNameParser>(kServerNameParserClass);
  BString unqualified;
  if (parser) parser->GetUnqualifiedName(name, &unqualified);
  return unqualified;
}

}  // namespace morvath::KivCoreUtil
