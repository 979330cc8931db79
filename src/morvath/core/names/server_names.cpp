#include "morvath/core/names/server_names.h"

#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/class_ids/services.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/server/server_environment.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath::KivCoreUtil {
namespace {

bool IsInsideServer() {
  const auto manager = CreateObject<IEnvironmentManager>(kEnvironmentManagerClass);
  IUnknownPtr environment;
  if (manager) manager->GetEnvironment(MakeUID(IServerEnvironment::kId), &environment);
  return Supports<IServerEnvironment>(environment);
}

}  // namespace

String GetUnQualifiedNameForServer(TextView name) {
  if (name.empty() || !IsInsideServer()) return name;

  const auto parser = CreateObject<IDatasetNameParser>(kServerNameParserClass);
  BString unqualified;
  if (parser) parser->GetUnqualifiedName(name, &unqualified);
  return unqualified;
}

}  // namespace morvath::KivCoreUtil
