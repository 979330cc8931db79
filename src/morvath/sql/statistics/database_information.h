#pragma once

#include <cstdint>

#include "morvath/model/enums/dataset_types.h"
#include "morvath/platform/com/guid.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IWorkspace;

/// The enterprise id of the workspace's database kind (15 for SQLite), -1 when unknown. False when
/// it can't be told.
bool GetWyxDatabaseId(IWorkspace* workspace, int32_t& databaseId);

/// The class id of the workspace's factory (zero when unknown), its type, and its database id.
void GetDbInformation(IWorkspace* workspace, GUID& factoryClassId, qeltWorkspaceType& type,
                      int32_t& databaseId);

/// The texts around each kind of date and time literal of the workspace's database, and the
/// patterns of the values in between: .NET-style letter patterns or strftime and printf ones.
/// Nothing is written when any output but the last is null.
void GetDateFormatInformation(IWorkspace* workspace, bool letterPatterns, BSTR* timestampPrefix,
                              BSTR* millisecondsPrefix, BSTR* datePrefix, BSTR* timePrefix,
                              BSTR* offsetPrefix, BSTR* timestampSuffix, BSTR* millisecondsSuffix,
                              BSTR* dateSuffix, BSTR* timeSuffix, BSTR* offsetSuffix,
                              BSTR* timestampPattern, BSTR* millisecondsPattern, BSTR* datePattern,
                              BSTR* timePattern, BSTR* positiveOffsetPattern,
                              BSTR* negativeOffsetPattern);

}  // namespace morvath
