#pragma once

#include "morvath/model/classes/table.h"
#include "morvath/platform/com/bstring.h"

namespace morvath::KIVReplicationUtil {

/// Unregisters a table's object-id and global-id columns, so that rows can be loaded with the ids
/// that they have elsewhere. The columns are registered again when the guard, or a copy, ends.
class AutoIDColumnsRegistration {
 public:
  AutoIDColumnsRegistration() = default;
  AutoIDColumnsRegistration(const AutoIDColumnsRegistration&) = default;
  AutoIDColumnsRegistration& operator=(const AutoIDColumnsRegistration&) = default;
  ~AutoIDColumnsRegistration() { Register(); }

  /// The guard takes charge of the table even when its columns can't be unregistered. A table
  /// held before gets its columns back first; when that fails, the guard keeps that one instead.
  HRESULT Init(ITable* table);

 private:
  HRESULT Unregister();
  HRESULT Register();

  ITablePtr table_;  ///< Null until Init.
  BString globalIdField_;
  BString objectIdField_;
};

}  // namespace morvath::KIVReplicationUtil
