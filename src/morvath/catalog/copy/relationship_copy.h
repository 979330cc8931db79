#pragma once

// The relationship part of a schema copy: the rules of a relationship class, and the registration
// of a relationship class in either form of the system tables. Nothing here takes a transaction.

#include <cstdint>

#include "morvath/model/enums/relationship_types.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string_array.h"

namespace morvath {

struct IDEDataset;
struct ITable;
struct IWorkspace;

namespace KivCopyUtil {

/// Reads the rules of the source class in the source's form and writes them to the target class in
/// the target's. An older-table target keeps the rules it had; a catalog target has them replaced,
/// and its rules name `targetOriginClassId` and `targetDestinationClassId`. S_FALSE when the
/// source has no rules.
HRESULT CopyRelationshipRules(IWorkspace* source, IWorkspace* target, int32_t sourceClassId,
                              int32_t targetClassId, int32_t targetOriginClassId,
                              int32_t targetDestinationClassId);

/// Registers a relationship class in the older tables. An empty destination primary key becomes the
/// destination's object id field, and an empty destination foreign key two spaces.
HRESULT CreateRelationshipClass(IWorkspace* workspace, TextView name, TextView originClassName,
                                TextView destinationClassName, int32_t originClassId,
                                int32_t destinationClassId, TextView forwardLabel,
                                TextView backwardLabel, qeltRelCardinality cardinality,
                                qeltRelNotification notification, VARIANT_BOOL isComposite,
                                VARIANT_BOOL isAttributed, TextView originPrimaryKey,
                                BString destinationPrimaryKey, TextView originForeignKey,
                                BString destinationForeignKey, int32_t datasetId, int32_t& id);

/// Registers the definition in the item catalog under `parentId` and links the items of both its
/// classes to it. `id` receives the new item's dataset id. A later failure leaves the item.
HRESULT CreateRelationshipClassEx(IWorkspace* workspace, IDEDataset* definition, TextView name,
                                  int32_t originClassId, int32_t destinationClassId,
                                  int32_t datasetId, const GUID& parentId, int32_t& id);

/// As CreateRelationshipClassEx, with a copy of `definition` that is not registered as versioned,
/// tracks no changes, has the catalog path of its place and names its classes fully qualified.
/// `featureDatasetId` is -1 for none, and then `featureDatasetName` is not used.
HRESULT SetupRelationshipClassInKivCatalog(IDEDataset* definition, IWorkspace* workspace,
                                           const BString& name, const BString& originClassName,
                                           const BString& destinationClassName,
                                           int32_t featureDatasetId, const GUID& parentId,
                                           const BString& featureDatasetName, int32_t originClassId,
                                           int32_t destinationClassId, int32_t& id);

/// Appends the fields of the table that relationship classes use as keys, repeats included: the two
/// foreign keys of a relationship class's own table; for an object class, its primary key in each
/// class where it is the origin, and where it is the destination the destination primary key of an
/// attributed class or else the origin foreign key. S_FALSE for any other table.
HRESULT GetRelationshipKeys(ITable* table, StringArray& keys);

}  // namespace KivCopyUtil
}  // namespace morvath
