#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "morvath/core/names/name_maps.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/platform/os/descriptor.h"

namespace morvath::sqlite {

/// The schema locks of one connection.
///
/// Each is a lock on one byte, chosen by the dataset's name, of the empty file "<database>-locks".
/// The kernel holds them for the connection, so they bind other connections of this process and of
/// others alike, and end with their holder. The last connection to close removes the file.
class SchemaLocks {
 public:
  SchemaLocks() = default;
  SchemaLocks(const SchemaLocks&) = delete;
  ~SchemaLocks() { Close(); }

  /// A connection that cannot write goes on without locks where it may not make the file.
  HRESULT Open(TextView databasePath, bool readOnly);
  void Close();

  /// A hold of `holder`, which only a free of that holder gives up; null for an anonymous one.
  HRESULT Acquire(TextView name, qeltSchemaLock lock, const void* holder = nullptr);
  /// Gives up the latest hold of the holder on the name, or else one that it is owed; S_FALSE when
  /// it has neither.
  HRESULT Free(TextView name, const void* holder = nullptr);
  /// Every hold of the holder on the name becomes `lock`; those of others stay as they are. Fails
  /// when the holder has none.
  HRESULT Change(TextView name, qeltSchemaLock lock, const void* holder);
  /// Gives up every hold on the name of a dataset that is gone, and tells how many there were: a
  /// holder from before frees none that is taken since. With `untilSettled`, inside a transaction
  /// that may bring the dataset back, their holders are owed them until `Settle` or `Reclaim`: a
  /// holder that frees its hold meanwhile gives up what it is owed.
  size_t Forget(TextView name, bool untilSettled = false);
  /// Holds again, shared, what `Forget` gave up on the name and no holder has freed since.
  HRESULT Reclaim(TextView name);
  /// The holds given up are gone for good.
  void Settle() { owed_.clear(); }
  /// Carries the holds on a dataset over to its new name.
  HRESULT Rename(TextView oldName, TextView newName);
  /// This connection's lock, and the strongest that any other holds.
  HRESULT List(TextView name, IEnumSchemaLockInfo** locks) const;

  /// Runs `work`, which returns an HRESULT, under an exclusive lock on the name.
  template <class Work>
  HRESULT Exclusively(TextView name, Work work) {
    const String held(name);
    RETURN_IF_FAILED(Acquire(held, qeltExclusiveSchemaLock));
    const HRESULT result = work();
    Free(held);
    return result;
  }

  /// The holds that are taken during a session are given up at its end. S_FALSE for a second start,
  /// and for an end without a start.
  HRESULT OpenSession();
  HRESULT CloseSession();
  bool InSession() const { return sessionHolds_.has_value(); }

 private:
  struct Hold {
    qeltSchemaLock lock;
    const void* holder;
  };
  using Holds = std::vector<Hold>;

  /// Makes `holds` those of the name, if the kernel grants the strongest of them.
  HRESULT SetHolds(TextView name, Holds holds);
  Holds HoldsOf(TextView name) const;

  std::string path_;
  Descriptor file_;
  NameMap<Holds> holds_;
  /// The holders of the holds given up on each name that have not freed them yet.
  NameMap<std::vector<const void*>> owed_;
  /// The name and holder of each hold taken during the session.
  std::optional<std::vector<std::pair<String, const void*>>> sessionHolds_;
};

}  // namespace morvath::sqlite
