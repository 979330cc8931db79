#include "support/attributed_relationships.h"

#include <stdexcept>

#include "morvath/catalog/per_kind/relationships/relationship_records.h"
#include "morvath/core/workspaces/object_class_lookups.h"
#include "morvath/platform/com/implements.h"
#include "morvath/storage/sqlite/relationships/attributed_relationship_class.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"
#include "support/errors.h"

namespace morvath {
namespace {

void Must(HRESULT result) {
  const testing::AssertionResult outcome = Succeeded(result);
  if (!outcome) throw std::runtime_error(outcome.message());
}

}  // namespace

IRelationshipClassPtr MakeAttributedClass(
    const TempWorkspace& workspace, TextView name, TextView origin, TextView destination,
    qeltRelCardinality cardinality, const AttributedClassKeys& keys, qeltFieldType originKeyType,
    qeltFieldType destinationKeyType, bool nullableForeignKeys) {
  const FieldOptions keyOptions{.nullable = nullableForeignKeys};
  workspace.CreateTable(
      name, {MakeOIDField(u"RID"), MakeField(keys.originForeignKey, originKeyType, keyOptions),
             MakeField(keys.destinationForeignKey, destinationKeyType, keyOptions),
             MakeField(u"Share", qeltFieldTypeDouble)});
  int32_t originId = -1, destinationId = -1, id = -1;
  Must(FdaCoreUtil::GetObjectClassID(workspace, origin, &originId));
  Must(FdaCoreUtil::GetObjectClassID(workspace, destination, &destinationId));
  Must(KivCoreUtil::WriteRelationshipClassesRecord(
      workspace, name, originId, destinationId, u"forward", u"backward", cardinality,
      qeltRelNotificationNone, VARIANT_FALSE, VARIANT_TRUE, keys.originPrimaryKey,
      keys.destinationPrimaryKey, keys.originForeignKey, keys.destinationForeignKey, -1, &id));
  return OpenAttributedClass(workspace, name);
}

IRelationshipClassPtr OpenAttributedClass(const TempWorkspace& workspace, TextView name) {
  auto* storage = ImplementationOf<sqlite::SqliteWorkspace>(workspace.Get());
  if (!storage) throw std::runtime_error("not a SQLite workspace");
  IRelationshipClassPtr opened;
  Must(sqlite::MakeAttributedRelationshipClass(*storage, name, nullptr, &opened));
  return opened;
}

}  // namespace morvath
