/*
 * Builds the names of the versions that replication makes and, from such a name, works back to the
 * replica or the sync count behind it. Both directions rest on the Make functions: a search builds
 * candidate names and compares them or looks them up, so a changed pattern would leave existing
 * versions unmatched. IsVersionReferencedByReplica cuts a version's name to its table part and
 * walks the replicas, in the catalog or in the older tables, until one has a candidate name equal
 * to it. Receive counts come from looking up names from 0 upwards until one is missing. S_FALSE
 * stands for an ordinary "nothing found", apart from the failure codes.
 */
#include "morvath/replication/versions/version_names.h"

#include <cstdlib>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/class_ids/replicas.h"
#include "morvath/model/errors/versioning.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/names/replica_columns.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/replicas/replica.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/replication/records/catalog_forms.h"
#include "morvath/replication/records/replica_records.h"

namespace morvath::KIVReplicationUtil {
namespace {

constexpr int32_t kReceiveNamesTried = 20;
constexpr int32_t kReceivePrefixLength = 13;  // "SYNC_RECEIVE_"

// Cuts database and owner off a qualified name, because the names built here to compare with are
// unqualified. Without a syntax object, or when parsing fails, the whole name comes back, so a
// name that was never qualified still matches.
String TablePart(ISQLSyntax* syntax, TextView name) {
  if (!syntax) return String(name);
  BString database, owner, table;
  if (FAILED(syntax->ParseTableName(name, &database, &owner, &table))) return String(name);
  return String(table);
}

/// The replica that a version's name was matched against.
struct ReplicaNaming {
  String name;
  String version;
  int32_t id = -1;
};

/// Whether the table part of a version's name is the replica's changes version or one of its
/// receive or reconcile versions.
bool NamesChangesOrReceiveVersion(const ReplicaNaming& replica, TextView table) {
  if (EqualsNoCase(MakeReplicationChangesVersionName(replica.id, replica.name), table)) return true;
  // Receive and reconcile names share one running count, so each round tests both: for replica 7
  // the first round tries SYNC_RECEIVE_7_0 and SYNC_RECEIVE_REC_7_0, the last one
  // SYNC_RECEIVE_7_19 and SYNC_RECEIVE_REC_7_19.
  for (int32_t count = 0; count < kReceiveNamesTried; ++count) {
    if (EqualsNoCase(MakeReplicationSyncReceiveName(replica.id, count), table) ||
        EqualsNoCase(MakeReplicationSyncReceiveRecName(replica.id, count), table)) {
      return true;
    }
  }
  return false;
}

/// Whether it is one of the send versions, from the sibling's own generation to the replica's.
/// A check-out or an archiving one-way replica sends no versions.
bool NamesSendVersion(int32_t id, qeltReplicaType type, int32_t sibMyGen, int32_t myGen,
                      TextView table) {
  if (type == qeltReplicaTypeCheckOut || type == qeltReplicaTypeOneWayArchive) return false;
  // Both ends belong to the range: with id 7, sibMyGen 2 and myGen 4 the names tried are
  // SYNC_SEND_7_2, SYNC_SEND_7_3 and SYNC_SEND_7_4. When sibMyGen is above myGen nothing is tried
  // and the answer is false.
  for (int32_t gen = sibMyGen; gen <= myGen; ++gen) {
    if (EqualsNoCase(MakeReplicationSyncSendName(id, gen), table)) return true;
  }
  return false;
}

/// Matches the version against each replica of the older tables, in their order; a replica's
/// record is read only when its send versions are to be compared. S_FALSE when none matches.
HRESULT MatchTableForm(IWorkspace* workspace, TextView table, ReplicaNaming& match) {
  if (!IFeatureWorkspacePtr(workspace)) return E_NOINTERFACE;
  std::vector<ReplicaNaming> replicas;
  SystemTable rows(workspace, c_tnReplicas);
  RETURN_IF_FAILED(rows.Select(
      {{c_fnReplicasName, c_fnReplicasVersion, c_fnReplicasID}}, [&](const SystemRow& row) {
        replicas.push_back({String(row.Text(c_fnReplicasName)),
                            String(row.Text(c_fnReplicasVersion)), row.Int(c_fnReplicasID)});
      }));
  // The rows were gathered first, so the record reads in this loop run after the select is over
  // and not inside its callback. A record that can't be read ends the whole search with its
  // failure, even if a later replica would have matched.
  for (const ReplicaNaming& replica : replicas) {
    bool matches = NamesChangesOrReceiveVersion(replica, table);
    if (!matches) {
      auto type = qeltReplicaTypeTwoWay;
      int32_t myGen = -1, sibMyGen = -1;
      ReplicaRecordOuts outs;
      outs.type = &type;
      outs.myGen = &myGen;
      outs.sibMyGen = &sibMyGen;
      RETURN_IF_FAILED(ReadReplicaRecordByID(workspace, replica.id, outs));
      matches = NamesSendVersion(replica.id, type, sibMyGen, myGen, table);
    }
    if (matches) {
      match = replica;
      return S_OK;
    }
  }
  return S_FALSE;
}

/// The same over the replica items of the catalog. A workspace without a catalog holds none.
HRESULT MatchCatalogForm(IWorkspace* workspace, TextView table, ReplicaNaming& match) {
  const IWorkspaceCatalogManagerImplPtr manager(workspace);
  if (!manager) return S_FALSE;
  ICatalogDatasetPtr catalog;
  RETURN_IF_FAILED(manager->get_VornastCatalog(&catalog));
  const ICatalogSearchPtr search(catalog);
  if (!search) return S_FALSE;
  CatalogItems items;
  RETURN_IF_FAILED(search->GetItemsByType(kReplicaItemType, &items));
  const ISQLSyntaxPtr syntax(workspace);
  for (const ICatalogItemPtr& item : items) {
    IGPReplicaPtr definition;
    RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(item, &definition));
    ReplicaNaming replica{
        TablePart(syntax, NameOf(definition)), {}, ValueOf(definition, &IGPReplica::get_ID, -1)};
    // An id of -1 means that the definition gave none. The item's dataset id then takes its place,
    // since every candidate name but the replica's own part is built from the id.
    if (replica.id == -1) replica.id = ValueOf(item, &ICatalogItem::get_DatasetID, -1);
    IReplica2Ptr made;
    RETURN_IF_FAILED(CreateObject(kReplicaClass, &made));
    // The replica object has to be initialised from the definition before its version, type and
    // generations are read below.
    RETURN_IF_FAILED(made->Init(definition, workspace));
    replica.version = TablePart(syntax, TextOf(made, &IReplica::get_Version));
    if (NamesChangesOrReceiveVersion(replica, table) ||
        NamesSendVersion(replica.id,
                         ValueOf(made, &IReplica::get_ReplicaType, qeltReplicaTypeTwoWay),
                         ValueOf(made, &IReplica2::get_SibMyGen, -1),
                         ValueOf(made, &IReplica2::get_MyGen, -1), table)) {
      match = replica;
      return S_OK;
    }
  }
  return S_FALSE;
}

}  // namespace

String MakeReplicationSyncSendName(int32_t replicaId, int32_t syncCount) {
  return Format(u"SYNC_SEND_%ld_%ld", replicaId, syncCount);
}

String MakeReplicationSyncReceiveName(int32_t replicaId, int32_t syncCount) {
  return Format(u"SYNC_RECEIVE_%ld_%ld", replicaId, syncCount);
}

String MakeReplicationSyncReceiveRecName(int32_t replicaId, int32_t syncCount) {
  return Format(u"SYNC_RECEIVE_REC_%ld_%ld", replicaId, syncCount);
}

String MakeReplicationSyncReceiveRecName(TextView receiveName) {
  // The cut is by position and not by a search for the prefix, so the argument must be an
  // unqualified receive name: SYNC_RECEIVE_5_2 leaves "5_2" and gives SYNC_RECEIVE_REC_5_2. An
  // owner in front would shift the cut.
  return Format(u"SYNC_RECEIVE_REC_%s", String(receiveName).Mid(kReceivePrefixLength));
}

String MakeReplicationChangesVersionName(int32_t replicaId, TextView name) {
  return Format(u"%s_%ld", name, replicaId);
}

HRESULT GetReplicaSyncVersionName(TextView name, int32_t replicaId, qeltReplicaType,
                                  BSTR* versionName) {
  if (!versionName) return E_POINTER;
  // Only a null name takes the short form. An empty name that isn't null goes on to the second
  // format and gives "_SYNC_7" for id 7, so callers that mean "no name" must pass a null view.
  if (name.IsNull()) return Answer(versionName, Format(u"SYNC_%ld", replicaId));
  String upper(name);
  return Answer(versionName, Format(u"%s_SYNC_%ld", upper.MakeUpper(), replicaId));
}

HRESULT FindSyncReceiveLastSyncCount(IWorkspace* workspace, int32_t replicaId, int32_t* count) {
  return FindSyncReceiveLastSyncCount(workspace, replicaId, TextView(), count);
}

HRESULT FindSyncReceiveLastSyncCount(IWorkspace* workspace, int32_t replicaId, TextView owner,
                                     int32_t* count) {
  if (!count) return E_POINTER;
  const IVersionedWorkspacePtr versions(workspace);
  if (!versions) return E_FAIL;
  const ISQLSyntaxPtr syntax(workspace);
  IVersionPtr held;
  // Each round first checks the version found in the round before, then looks up the next name.
  // With receive versions 0 and 1 present and 2 missing, the lookup for 2 fails and the count is
  // 2, which is also the next free number. The first gap ends the search, so versions beyond a gap
  // are not counted.
  for (int32_t next = 0;; ++next) {
    if (held) {
      const IVersionImplPtr marks(held);
      if (FlagOf(marks, &IVersionImpl::get_IsHeld)) {
        marks->put_IsHeld(VARIANT_FALSE);
        if (const HRESULT refreshed = held->RefreshVersion(); FAILED(refreshed)) {
          // The mark goes back on whatever the failure was. If the refresh reports the version as
          // not found, it no longer exists although the lookup had returned it, so the count falls
          // back to its own number: next is 3 while version 2 is checked, and the count becomes 2.
          marks->put_IsHeld(VARIANT_TRUE);
          if (refreshed != kErrorVersionNotFound) return refreshed;
          SetErrorInfo(0, nullptr);
          *count = next - 1;
          return *count == 0 ? S_FALSE : S_OK;
        }
      }
    }
    String name = MakeReplicationSyncReceiveName(replicaId, next);
    if (!owner.IsNull() && syntax) {
      BString qualified;
      if (SUCCEEDED(syntax->QualifyTableName({}, owner, name, &qualified))) name = qualified;
    }
    held = nullptr;
    const HRESULT found = versions->FindVersion(name, &held);
    if (found == kErrorVersionNotFound || (SUCCEEDED(found) && !held)) {
      // A missing version is the expected end of the search, so the thread's COM error info is
      // cleared; otherwise a later caller could read it as the cause of some other failure.
      SetErrorInfo(0, nullptr);
      *count = next;
      return next == 0 ? S_FALSE : S_OK;
    }
    RETURN_IF_FAILED(found);
  }
}

HRESULT GetSyncSendStateId(IWorkspace* workspace, int32_t replicaId, int32_t syncCount,
                           int32_t* stateId) {
  if (!workspace || !stateId) return E_POINTER;
  *stateId = -1;
  if (replicaId < 0 || syncCount < 0) return E_INVALIDARG;
  const IVersionedWorkspacePtr versions(workspace);
  if (!versions) return E_FAIL;
  IVersionPtr send;
  // A failed lookup is handed on as it is, with stateId still at the -1 set above.
  RETURN_IF_FAILED(versions->FindVersion(MakeReplicationSyncSendName(replicaId, syncCount), &send));
  if (!send) return E_POINTER;
  const IVersionStatePtr state(send);
  if (!state) return E_NOINTERFACE;
  RETURN_IF_FAILED(state->get_StateID(stateId));
  return S_OK;
}

HRESULT GetTopologyErrorName(qeltGeometryType type, int32_t topologyId, BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  const char16_t* suffix = nullptr;
  switch (type) {
    case qeltGeometryPoint:
      suffix = u"PointErrors";
      break;
    case qeltGeometryPolyline:
      suffix = u"LineErrors";
      break;
    case qeltGeometryPolygon:
      suffix = u"PolyErrors";
      break;
    default:
      return E_INVALIDARG;
  }
  return Answer(
      name, Format(u"%s%d%s%s", c_TopologyNamePrefix, topologyId, c_TopologyNameSeparator, suffix));
}

HRESULT GetReceiveVersionFromConflictVersion(TextView conflictVersion, IWorkspace* workspace,
                                             BSTR* receiveVersion) {
  RETURN_IF_FAILED(ClearOut(receiveVersion));
  const String name(conflictVersion);
  const int32_t last = name.ReverseFind(u'_');
  if (last < 0) return S_FALSE;
  String tail = name.Mid(last + 1);
  tail.TrimRight();
  const int32_t replicaId = std::atoi(ToUtf8(tail).c_str());
  int32_t count = 0;
  // The count is one past the last receive version: at 3 the versions 0, 1 and 2 exist and the
  // name returned ends in _2. At 1 only version 0 exists, which is not handed out. A failed search
  // also ends as S_FALSE.
  if (FindSyncReceiveLastSyncCount(workspace, replicaId, &count) != S_OK || count < 2) {
    return S_FALSE;
  }
  return Answer(receiveVersion, MakeReplicationSyncReceiveName(replicaId, count - 1));
}

HRESULT RefreshVersion(IVersion* version) {
  if (!version) return E_POINTER;
  const IVersionImplPtr marks(version);
  if (FlagOf(marks, &IVersionImpl::get_IsHeld)) {
    marks->put_IsHeld(VARIANT_FALSE);
    // The mark is restored only on failure; after a successful refresh the version stays unmarked,
    // as it does in FindSyncReceiveLastSyncCount.
    if (FAILED(version->RefreshVersion())) marks->put_IsHeld(VARIANT_TRUE);
  } else {
    version->RefreshVersion();
  }
  return S_OK;
}

HRESULT IsVersionReferencedByReplica(IWorkspace* workspace, TextView version,
                                     VARIANT_BOOL* referenced, BSTR* replicaName,
                                     BSTR* replicaVersion, int32_t* replicaId) {
  if (!referenced) return E_POINTER;
  *referenced = VARIANT_FALSE;
  if (replicaName) *replicaName = nullptr;
  if (replicaVersion) *replicaVersion = nullptr;
  if (replicaId) *replicaId = -1;

  const String table = TablePart(ISQLSyntaxPtr(workspace), version);
  ReplicaNaming match;
  const HRESULT matched = KivCatalogUtil::IsCatalogSchema(workspace)
                              ? MatchCatalogForm(workspace, table, match)
                              : MatchTableForm(workspace, table, match);
  // Passes on both S_FALSE and real failures. The outs were reset before the search, so they
  // already hold their "not referenced" values here.
  if (matched != S_OK) return matched;
  *referenced = VARIANT_TRUE;
  if (replicaName) RETURN_IF_FAILED(Answer(replicaName, match.name));
  if (replicaVersion) RETURN_IF_FAILED(Answer(replicaVersion, match.version));
  if (replicaId) *replicaId = match.id;
  return S_OK;
}

}  // namespace morvath::KIVReplicationUtil
