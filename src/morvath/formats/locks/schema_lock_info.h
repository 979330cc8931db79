#pragma once

// How the holders of a table's schema locks are reported to a caller.

#include <cstddef>
#include <vector>

#include "morvath/model/workspace/schema_lock.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// Fills an enumeration of lock reports. Null arguments are passed over.
struct IEnumSchemaLockInfoImpl : IUnknown {
  static constexpr GUID kId = "{5DE5F824-9561-4E0A-9C2C-A8864B3E66DA}"_guid;

  virtual HRESULT AddBasic(qeltSchemaLock lock, TextView user, TextView table) = 0;
  virtual HRESULT AddInfo(ISchemaLockInfo* report) = 0;
  /// Adds all reports of `reports`, and leaves that enumeration at its end.
  virtual HRESULT AddEnum(IEnumSchemaLockInfo* reports) = 0;
};
using IEnumSchemaLockInfoImplPtr = ComPtr<IEnumSchemaLockInfoImpl>;

class SchemaLockInfo final : public Implements<ISchemaLockInfo> {
 public:
  SchemaLockInfo(qeltSchemaLock lock, TextView user, TextView table);

  HRESULT get_SchemaLockType(qeltSchemaLock* lock) override;
  HRESULT get_UserName(BSTR* user) override;
  HRESULT get_TableName(BSTR* table) override;
  const char16_t* GetClassNameW() const override;

 private:
  const qeltSchemaLock lock_;
  const String user_;
  const String table_;
};

class SchemaLockInfoEnum final : public Implements<IEnumSchemaLockInfo, IEnumSchemaLockInfoImpl> {
 public:
  HRESULT Next(ISchemaLockInfo** report) override;
  HRESULT Reset() override;
  HRESULT AddBasic(qeltSchemaLock lock, TextView user, TextView table) override;
  HRESULT AddInfo(ISchemaLockInfo* report) override;
  HRESULT AddEnum(IEnumSchemaLockInfo* reports) override;
  const char16_t* GetClassNameW() const override;

 private:
  std::vector<ISchemaLockInfoPtr> reports_;
  size_t position_ = 0;
};

}  // namespace morvath
