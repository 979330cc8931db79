#include "morvath/objectclass/schema/own_lock.h"

#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace.h"

namespace morvath {

void GiveUpOwnLockUntilRollback(IUnknown* open) {
  const ISchemaLockImplPtr own(open);
  const IDatasetPtr dataset(open);
  if (!own || !dataset || own->FreeDBSchemaLock() != S_OK) return;
  IWorkspacePtr workspace;
  if (FAILED(dataset->get_Workspace(&workspace))) return;
  // The object forgets the put-back when it goes first: it is keyed by the identity of the object
  // that holds the lock, which for a relationship class with a table is the table.
  if (const ITransactionRollbackImplPtr rollback{workspace}) {
    rollback->PutBackOnRollback(
        IdentityOf(own), [lock = own.Get()] { lock->AcquireDBSchemaLock(qeltSharedSchemaLock); });
  }
}

}  // namespace morvath
