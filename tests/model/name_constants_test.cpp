/*
 * Compares each column-name constant of the data-change messages with its literal spelling, so
 * that a changed constant fails here before it reaches a peer. A constant's own name is no guide
 * to its value: the one ending in ParentReplicaID holds "ParentID", and the ReleaseMajor one holds
 * "Major". The data-sets group repeats values of the first group, namely ID, ServerGen and
 * ServerSibGen, so the values are not unique across the table.
 */
#include <gtest/gtest.h>

#include "morvath/model/names/replica_columns.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {
namespace {

// The column names of the data-change messages, as the messages that peers exchange carry them.
TEST(NameConstants, DataChangeMessagesNameTheirColumnsAsPeersSpellThem) {
  const struct {
    TextView constant;
    TextView column;
  } cases[] = {
      {c_fnDataChangesID, u"ID"},
      {c_fnDataChangesParentConnectionInfo, u"ParentConnectionInfo"},
      {c_fnDataChangesParentReplicaID, u"ParentID"},
      {c_fnDataChangesReplicaGUID, u"ReplicaGUID"},
      {c_fnDataChangesReplicaModelType, u"ReplicaModelType"},
      {c_fnDataChangesReleaseMajor, u"Major"},
      {c_fnDataChangesReleaseMinor, u"Minor"},
      {c_fnDataChangesReleaseBugfix, u"Bugfix"},
      {c_fnDataChangesSourceGenStart, u"SourceGenStart"},
      {c_fnDataChangesSourceGenEnd, u"SourceGenEnd"},
      {c_fnDataChangesTargetGeneration, u"TargetGen"},
      {c_fnDataChangesReplicaState, u"ReplicaState"},
      {c_fnDataChangesReplicaMessageType, u"MessageType"},
      {c_fnDataChangesSourceMyTime, u"SourceMyTime"},
      {c_fnDataChangesServerGen, u"ServerGen"},
      {c_fnDataChangesServerSibGen, u"ServerSibGen"},
      {c_fnDataChangesDatasetsID, u"ID"},
      {c_fnDataChangesDatasetsParentOwner, u"ParentOwner"},
      {c_fnDataChangesDatasetsName, u"Name"},
      {c_fnDataChangesDatasetsParentDB, u"ParentDB"},
      {c_fnDataChangesDatasetsType, u"Type"},
      {c_fnDataChangesDatasetsTopoID, u"TopoID"},
      {c_fnDataChangesDatasetsLayerId, u"LayerId"},
      {c_fnDataChangesDatasetsLayerServerGen, u"ServerGen"},
      {c_fnDataChangesDatasetsLayerServerSibGen, u"ServerSibGen"},
  };
  for (const auto& [constant, column] : cases) {
    // The comparison respects case, and the column in the failure message tells which entry of the
    // table differs.
    EXPECT_TRUE(constant == column) << ToUtf8(column);
  }
}

}  // namespace
}  // namespace morvath
