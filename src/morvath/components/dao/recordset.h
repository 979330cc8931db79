#pragma once

#include "morvath/components/dao/connection.h"
#include "morvath/components/dao/table_def.h"
#include "morvath/model/dao/database_objects.h"

namespace morvath::dao {

/// The records that a stored table has now. They are read as they are reached, and can be changed.
HRESULT OpenTableRecords(const ConnectionPtr& connection, TableDef& table, DAORecordset** records);

/// A copy of a query's result, which can't be changed.
HRESULT OpenQueryRecords(const ConnectionPtr& connection, TextView sql, DAORecordset** records);

}  // namespace morvath::dao
