#pragma once

// What the two text tables of a class's field groups and contingent values share, whichever way
// they go: the folder they lie in, their numbered columns and the messages about their rows.

#include <cstdint>

#include "morvath/model/values/value_arrays.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/platform/com/hresult.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// The id of a message about the whole table rather than one of its rows.
inline constexpr int32_t kNoRowId = -1;

/// "7: <description>"FIELD_GROUP"", or without the id or the extra text when there is none.
String PackageCAVImportExportErrorMessage(int32_t id, HRESULT code, TextView extra);

/// The messages of one export or import, in the order they arose.
class ContingentValueMessages {
 public:
  HRESULT Create();
  void Add(int32_t id, HRESULT code, TextView extra = {});
  HRESULT HandOut(IStringArray** messages);

 private:
  IStringArrayPtr list_;
};

/// The column of the stem for the k-th field, counted from 1: "FIELD3".
String NumberedColumn(TextView stem, int32_t k);

/// The folder of text files that `path` lies in, as a workspace, and the file's name in it.
HRESULT OpenTextTableFolder(TextView path, IFeatureWorkspace** workspace, String* file);

}  // namespace morvath
