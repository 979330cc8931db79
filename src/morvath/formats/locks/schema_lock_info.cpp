/*
 * Keeps reports of who holds which schema lock and hands them out one after another. AddBasic and
 * AddEnum both end in AddInfo, whose null test guards the list, and Next walks that list by a
 * position that Reset puts back to the start.
 */
#include "morvath/formats/locks/schema_lock_info.h"

#include "morvath/platform/com/bstring.h"

namespace morvath {

SchemaLockInfo::SchemaLockInfo(qeltSchemaLock lock, TextView user, TextView table)
    : lock_(lock), user_(user), table_(table) {}

HRESULT SchemaLockInfo::get_SchemaLockType(qeltSchemaLock* lock) { return Answer(lock, lock_); }
HRESULT SchemaLockInfo::get_UserName(BSTR* user) { return Answer(user, user_); }
HRESULT SchemaLockInfo::get_TableName(BSTR* table) { return Answer(table, table_); }
const char16_t* SchemaLockInfo::GetClassNameW() const { return u"SchemaLockInfo"; }

HRESULT SchemaLockInfoEnum::Next(ISchemaLockInfo** report) {
  RETURN_IF_FAILED(ClearOut(report));
  // At the end the position stays, so S_FALSE comes back until Reset or until another report is
  // added.
  return position_ < reports_.size() ? Answer(report, reports_[position_++]) : S_FALSE;
}

HRESULT SchemaLockInfoEnum::Reset() {
  position_ = 0;
  return S_OK;
}

HRESULT SchemaLockInfoEnum::AddBasic(qeltSchemaLock lock, TextView user, TextView table) {
  return AddInfo(MakeObject<SchemaLockInfo>(lock, user, table));
}

HRESULT SchemaLockInfoEnum::AddInfo(ISchemaLockInfo* report) {
  if (report) reports_.emplace_back(report);
  return S_OK;
}

HRESULT SchemaLockInfoEnum::AddEnum(IEnumSchemaLockInfo* reports) {
  if (!reports) return S_OK;

  // Gathered first, since the other enumeration may be this one.
  std::vector<ISchemaLockInfoPtr> gathered;
  // Reports already handed out count again. When the argument is this object, its list of two
  // becomes one of four.
  RETURN_IF_FAILED(reports->Reset());
  ISchemaLockInfoPtr report;
  HRESULT result;
  while ((result = reports->Next(&report)) == S_OK) gathered.push_back(report);
  // S_FALSE, the normal end, passes here; a failure returns before a gathered report is added.
  RETURN_IF_FAILED(result);
  for (const auto& each : gathered) AddInfo(each);
  return S_OK;
}

const char16_t* SchemaLockInfoEnum::GetClassNameW() const { return u"SchemaLockInfoEnum"; }

}  // namespace morvath
