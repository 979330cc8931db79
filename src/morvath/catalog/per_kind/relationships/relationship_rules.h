#pragma once

// The rules of a relationship class. In the older tables each is a row of KIV_ValidRules and one
// of KIV_RelRules. The readers append to `rules`.

#include <cstdint>
#include <vector>

#include "morvath/model/schema/rules.h"
#include "morvath/platform/framework/containers/base_array.h"

namespace morvath {

struct IGPValue;
struct IWorkspace;

namespace KivCoreUtil {

using RelationshipRules = std::vector<IRelationshipRulePtr>;

/// From the schema caches when they are active, and else from the tables.
HRESULT ReadRelationshipRules(IWorkspace* workspace, int32_t relationshipClassId,
                              RelationshipRules& rules);
/// E_FAIL unless the caches of the relationship classes and of both tables of rules are active.
HRESULT ReadRelationshipRulesUsingSchemaCache(IWorkspace* workspace, int32_t relationshipClassId,
                                              RelationshipRules& rules);
/// The definition's own rule objects, not copies.
HRESULT ReadRelationshipRulesFromItem(IGPValue* definition, RelationshipRules& rules);

// The same for storage modules. The caller releases each rule.
HRESULT InstantiateRelationshipRules(IWorkspace* workspace, int32_t relationshipClassId,
                                     BaseArray<IRelationshipRule*>& rules);
HRESULT InstantiateRelationshipRulesUsingSchemaCache(IWorkspace* workspace,
                                                     int32_t relationshipClassId,
                                                     BaseArray<IRelationshipRule*>& rules);
HRESULT InstantiateRelationshipRulesUsingDefinition(IGPValue* definition,
                                                    BaseArray<IRelationshipRule*>& rules);

/// It opens no transaction of its own.
HRESULT DeleteRelationshipRules(IWorkspace* workspace, int32_t relationshipClassId);

}  // namespace KivCoreUtil

}  // namespace morvath
