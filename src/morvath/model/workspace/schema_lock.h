#pragma once

#include "morvath/model/enums/lock_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IEnumSchemaLockInfo;

/// The lock that an open dataset holds on its schema: shared while it is in use, exclusive while
/// the schema is changed.
struct ISchemaLock : IUnknown {
  static constexpr GUID kId = "{DCA648E5-0FBB-11D3-80A5-00C04F686238}"_guid;

  virtual HRESULT ChangeSchemaLock(qeltSchemaLock lock) = 0;
  virtual HRESULT GetCurrentSchemaLocks(IEnumSchemaLockInfo** locks) = 0;
};
using ISchemaLockPtr = ComPtr<ISchemaLock>;

/// A class's own hold on its workspace's lock.
struct ISchemaLockImpl : IUnknown {
  static constexpr GUID kId = "{3BF7E079-4699-58E7-867C-CDB722E1780F}"_guid;

  virtual HRESULT AcquireDBSchemaLock(qeltSchemaLock lock) = 0;
  virtual HRESULT FreeDBSchemaLock() = 0;
  virtual HRESULT ChangeDBSchemaLock(qeltSchemaLock lock) = 0;
  virtual HRESULT GetCurrentDBSchemaLocks(IEnumSchemaLockInfo** locks) = 0;
};
using ISchemaLockImplPtr = ComPtr<ISchemaLockImpl>;

struct ISchemaLockInfo : IUnknown {
  static constexpr GUID kId = "{276E91E6-F30B-5AB7-8372-C08620D98C65}"_guid;

  virtual HRESULT get_SchemaLockType(qeltSchemaLock* lock) = 0;
  virtual HRESULT get_UserName(BSTR* user) = 0;
  virtual HRESULT get_TableName(BSTR* table) = 0;
};
using ISchemaLockInfoPtr = ComPtr<ISchemaLockInfo>;

struct IEnumSchemaLockInfo : IUnknown {
  static constexpr GUID kId = "{250B3DCC-2C49-5D18-8066-759F8E3C0EAD}"_guid;

  virtual HRESULT Next(ISchemaLockInfo** lock) = 0;
  virtual HRESULT Reset() = 0;
};
using IEnumSchemaLockInfoPtr = ComPtr<IEnumSchemaLockInfo>;

/// The schema locks of one connection, by dataset name. They are counted: each AcquireSchemaLock is
/// undone by one FreeSchemaLock.
struct IWorkspaceSchemaLockImpl : IUnknown {
  static constexpr GUID kId = "{2A63A7FB-5050-11D3-9F74-00C04F6BDF0C}"_guid;

  virtual HRESULT AcquireSchemaLock(TextView name, qeltSchemaLock lock) = 0;
  /// S_FALSE when the name holds none.
  virtual HRESULT FreeSchemaLock(TextView name) = 0;
  /// The same for a lock that `holder`, an object that may outlive the dataset, holds while it
  /// lives: only its own free gives it up. Once the locks on a dataset's name are given up with the
  /// dataset, a holder from before frees none that a holder since took, and one since frees its
  /// own. The holder is told apart by its address, which is never followed; the anonymous locks of
  /// the two operations above are those of a null holder.
  virtual HRESULT AcquireSchemaLockFor(TextView name, qeltSchemaLock lock, const void* holder) = 0;
  /// S_FALSE when the holder holds none on the name, nor is owed one.
  virtual HRESULT FreeSchemaLockOf(TextView name, const void* holder) = 0;
  /// Changes the locks that `holder` holds on the name, and no other holder's: the name stays as
  /// strongly locked as the strongest of them all asks. Fails when the holder holds none.
  virtual HRESULT ChangeSchemaLockOf(TextView name, qeltSchemaLock lock, const void* holder) = 0;
  /// Carries the locks of a dataset over to its new name.
  virtual HRESULT RenameSchemaLock(TextView oldName, TextView newName) = 0;
  /// Gives up every lock on the name of a dataset that is gone, so that none keeps another
  /// connection from a dataset made again under the name; their holders free them as before.
  /// Inside a transaction, a rollback that brings the dataset back holds again those that their
  /// holders have not freed by then. S_FALSE when the name holds none.
  virtual HRESULT ForgetSchemaLocks(TextView name) = 0;
  virtual HRESULT GetCurrentSchemaLocks(TextView name, IEnumSchemaLockInfo** locks) = 0;
  /// Locks acquired within a session are freed when it is closed.
  virtual HRESULT OpenSchemaLockSession() = 0;
  virtual HRESULT CloseSchemaLockSession() = 0;
  virtual HRESULT IsInSchemaLockSession(VARIANT_BOOL* inSession) = 0;
};
using IWorkspaceSchemaLockImplPtr = ComPtr<IWorkspaceSchemaLockImpl>;

}  // namespace morvath
