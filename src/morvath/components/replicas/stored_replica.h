#pragma once

// What is stored of a replica, which the replica and its definition both keep.

#include "morvath/components/values/value_object.h"
#include "morvath/model/class_ids/replicas.h"
#include "morvath/model/replicas/replica.h"
#include "morvath/model/replicas/replica_definitions.h"
#include "morvath/model/replicas/replica_description.h"

namespace morvath {

struct StoredReplica {
  int32_t id = -1;
  String name;  ///< qualified with the owner
  String owner;
  String version;
  int32_t parentId = -1;
  double date = 0;
  String guid;
  IReplicaDescriptionPtr description;
  String connectionText;
  qeltReplicaType type = qeltReplicaTypeTwoWay;
  int32_t myGen = -1;
  int32_t sibGen = -1;
  int32_t sibMyGen = -1;
  int64_t serverGen = -1;
  int32_t syncPolicy = -1;
  qeltReplicaAccessType accessType = qeltReplicaAccessNone;
  qeltReplicaReconcilePolicyType reconcilePolicy = qeltReplicaReconcileDefault;
  qeltReplicaState state = qeltReplicaState(0);
  bool inTransportFile = false;
  bool resolveNameConflicts = false;
  bool useArchiving = false;
  Variant myTime = Variant::Null();
  Variant sibTime = Variant::Null();
  Variant sibMyTime = Variant::Null();
  int32_t syncVersionKind = 0;
  int32_t role = -1;  ///< -1 while the type decides

  static constexpr auto Members() {
    using S = StoredReplica;
    return std::tuple{Member{u"ID", &S::id},
                      Member{u"Name", &S::name},
                      Member{u"Owner", &S::owner},
                      Member{u"Version", &S::version},
                      Member{u"ParentID", &S::parentId},
                      Member{u"ReplicaDate", &S::date},
                      Member{u"ReplicaGuid", &S::guid},
                      Member{u"Description", &S::description},
                      Member{u"ConnectionInfo", &S::connectionText},
                      Member{u"ReplicaType", &S::type},
                      Member{u"MyGen", &S::myGen},
                      Member{u"SibGen", &S::sibGen},
                      Member{u"SibMyGen", &S::sibMyGen},
                      Member{u"ServerGen", &S::serverGen},
                      Member{u"SyncPolicy", &S::syncPolicy},
                      Member{u"AccessType", &S::accessType},
                      Member{u"ReconcilePolicy", &S::reconcilePolicy},
                      Member{u"ReplicaState", &S::state},
                      Member{u"InTransportFile", &S::inTransportFile},
                      Member{u"ResolveDSNameConflicts", &S::resolveNameConflicts},
                      Member{u"UseArchiving", &S::useArchiving},
                      Member{u"MyTime", &S::myTime},
                      Member{u"SibTime", &S::sibTime},
                      Member{u"SibMyTime", &S::sibMyTime},
                      Member{u"SyncVersionKind", &S::syncVersionKind},
                      Member{u"Role", &S::role}};
  }
};

/// A copy whose description is a clone, so that the two owners don't share it.
HRESULT CopyStoredReplica(const StoredReplica& from, StoredReplica& to);

/// What is stored of a replica of this library; E_INVALIDARG for another kind of replica.
HRESULT StoredReplicaOf(IReplica* replica, StoredReplica& stored);
/// The same for a definition.
HRESULT StoredReplicaOf(IGPReplica* definition, StoredReplica& stored);

}  // namespace morvath
