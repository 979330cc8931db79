#pragma once

#include "morvath/model/relationships/relationship_class.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct ICatalogItem;

namespace sqlite {

class SqliteWorkspace;

/// Opens an attributed or many-to-many relationship class of the workspace, whose intermediate
/// table is stored under its name: from its catalog item when one is given, else from the
/// workspace's system tables by `name`. The class holds shared schema locks on both related
/// classes while it lives.
HRESULT MakeAttributedRelationshipClass(SqliteWorkspace& workspace, TextView name,
                                        ICatalogItem* item, IRelationshipClass** relationshipClass);

}  // namespace sqlite
}  // namespace morvath
