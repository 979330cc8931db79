#pragma once

// The questions that a network module asks before it makes or deletes associations, and the
// delete of the children of a feature whose asset type deletes them with it.

#include <vector>

#include "morvath/networks/associations/association_table.h"
#include "morvath/networks/associations/source_features.h"

namespace morvath {

struct IBaseNetwork;
struct IDEBaseNetwork;
struct INetworkSource;
struct IWorkspace;

namespace UtilityNetworkAssociationsUtil {

/// Whether the permission tables allow an association of the type from one source to the other.
/// False when a source tells no usage type.
bool IsValidAssociation(qeltUtilityNetworkAssociationType type, INetworkSource* from,
                        INetworkSource* to);
bool IsValidConnectivity(INetworkSource* a, INetworkSource* b);
bool CanBeParentAssociation(qeltUtilityNetworkAssociationType type, INetworkSource* source);

/// The association status of a feature (1 container, 2 structure, 4 content, 8 attachment,
/// 32 connectivity) from the rows that pass the status filter; -1 after a failure.
HRESULT CalculateAssociationStatus(ITable* table, const GUID& feature, int32_t* status);
/// Whether a row of the type has the feature on its from side, or on either side. Every failure
/// reads as no.
bool GetAssociationsExist(ITable* table, const GUID& feature,
                          qeltUtilityNetworkAssociationType type, bool fromSideOnly);
/// The ID of the row of the type between the two ends; the null GUID when there is none.
GUID GetAssociationRecordID(ITable* table, qeltUtilityNetworkAssociationType type,
                            const FeatureAssociation& from, const FeatureAssociation& to,
                            bool filter);

/// 0x80043257 when the feature's asset type restricts deletion and it is the container or the
/// structure of one of the records; S_FALSE for no records.
HRESULT CheckForRestrictDeleteAssociations(const std::vector<AssociationRecord>& records,
                                           IDEBaseNetwork* network, SourceFeature feature);
/// Deletes the features that the records make children of the feature, when its asset type deletes
/// in cascade, a thousand at a time for each source; S_FALSE when it does not, or for no records.
/// The association rows are the caller's to remove.
HRESULT DeleteAssociatedChildFeatures(const std::vector<AssociationRecord>& records,
                                      IBaseNetwork* network, SourceFeature feature);

/// Whether the workspace is being edited in an open edit operation.
bool IsEditOperationInProgress(IWorkspace* workspace);

}  // namespace UtilityNetworkAssociationsUtil
}  // namespace morvath
