// Adding, deleting and altering the fields of a table.

#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/storage/sqlite/tables/sqlite_table.h"

namespace morvath::sqlite {

HRESULT SqliteTable::AddField(IField*) { return NotBuiltYet(u"altering fields"); }

HRESULT SqliteTable::DeleteField(IField*) { return NotBuiltYet(u"altering fields"); }

HRESULT SqliteTable::AddGlobalID(TextView) { return NotBuiltYet(u"altering fields"); }

HRESULT SqliteTable::DeleteGlobalID() { return NotBuiltYet(u"altering fields"); }

HRESULT SqliteTable::AlterFieldName(TextView, TextView) { return NotBuiltYet(u"altering fields"); }

HRESULT SqliteTable::AlterFieldType(TextView, qeltFieldType) {
  return NotBuiltYet(u"altering fields");
}

HRESULT SqliteTable::AlterFieldLength(TextView, int32_t) { return NotBuiltYet(u"altering fields"); }

HRESULT SqliteTable::AlterFieldNullable(TextView, VARIANT_BOOL) {
  return NotBuiltYet(u"altering fields");
}

}  // namespace morvath::sqlite
