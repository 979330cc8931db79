#include "morvath/storage/sqlite/relationships/simple_relationship_class.h"

#include "morvath/datasets/relationships/simple/fdb_simple_relationship_class.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"

namespace morvath::sqlite {
namespace {

/// The simple kind as it stands: the relationships are the rows of the destination table, which the
/// workspace's tables store, search and join with the keyset table.
class SqliteSimpleRelationshipClass final : public FdbSimpleRelationshipClass {
 public:
  using FdbSimpleRelationshipClass::FdbSimpleRelationshipClass;

  const char16_t* GetClassNameW() const override { return u"SqliteSimpleRelationshipClass"; }
};

}  // namespace

HRESULT MakeSimpleRelationshipClass(SqliteWorkspace& workspace, TextView name, ICatalogItem* item,
                                    IRelationshipClass** relationshipClass) {
  if (!relationshipClass) return E_POINTER;
  *relationshipClass = nullptr;
  const IWorkspacePtr owner(static_cast<IWorkspace*>(&workspace));
  auto made =
      MakeObject<SqliteSimpleRelationshipClass>(owner.Get(), name, u"SQLite Relationship Class");
  RETURN_IF_FAILED(made->SecondStageInit(item));
  return Answer(relationshipClass, static_cast<IRelationshipClass4*>(made.Get()));
}

}  // namespace morvath::sqlite
