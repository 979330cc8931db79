#pragma once

// The questions that a network module asks before it makes or deletes associations, and the
// delete of the children of a feature whose asset type deletes them with it.

#include <vector>

#include "morvath/networks/associations/association_table.h"
#include "morvath/networks/associations/source_features.h"

namespace morvath {

struct IBaseNetwork;
struct IBindCursorImpl;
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

/// The statements that a network module prepares on its association table, in the order in which
/// the duplicate check takes them.
struct AssociationStatements {
  IBindCursorImpl* junctionJunctionWithEnd;  ///< when an end's flag is set
  IBindCursorImpl* junctionJunction;
  IBindCursorImpl* junctionEdge;
  IBindCursorImpl* junctionEdgeFromTo;  ///< coincidence at an edge's end
  IBindCursorImpl* midspan;             ///< coincidence along an edge
  IBindCursorImpl* containment;
  IBindCursorImpl* attachment;
};

/// S_FALSE when no association with these ends exists yet. 0x800432c9 or 0x8004325d when the row
/// found starts at the from end, 0x8004325c when it starts elsewhere; for junction-edge types the
/// coincidence checks follow. Parameters are bound by position ("1" to "5") when `positional`,
/// else by name (":fromGlobalID", ":toGlobalID", ":associationTypeID", ":fromTerminalID",
/// ":toTerminalID"). The third column of a found row holds a GUID.
HRESULT VerifyDuplicateAssociationsDoNotExist(bool positional,
                                              qeltUtilityNetworkAssociationType type,
                                              const AssociationStatements& statements,
                                              const GUID& from, int32_t fromTerminal, bool fromFlag,
                                              const GUID& to, int32_t toTerminal, bool toFlag,
                                              double lowestPercent, double highestPercent);
/// 0x800432e5 when the edge has an association of the type at its end already.
HRESULT VerifyCoincidentJunctionEdgeFromToAssociationsDoNotExist(
    bool positional, IBindCursorImpl* statement, qeltUtilityNetworkAssociationType type,
    const GUID& edge);
/// 0x800432e3 when the edge has a midspan association between the two percentages already.
HRESULT VerifyCoincidentJunctionEdgeMidspanAssociationsDoNotExist(bool positional,
                                                                  IBindCursorImpl* statement,
                                                                  const GUID& edge, double lowest,
                                                                  double highest);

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
