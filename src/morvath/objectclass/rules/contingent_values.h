#pragma once

#include <vector>

#include "morvath/model/classes/contingent_values.h"
#include "morvath/model/classes/field_groups.h"
#include "morvath/model/streams/blob_stream.h"

namespace morvath {

class FdbClass;

/// What an edit of the groups and values may have to put back: the set that was held, its values
/// and copies of the groups. An edit may change the values in place, so the set's own copy of them
/// is kept too; the list serves when that copy could not be made.
struct ContingentValuesSnapshot {
  IContingentValueSetPtr values;
  std::vector<IContingentValuePtr> list;
  IMemoryBlobStreamPtr copies;
  std::vector<IFieldGroupPtr> groups;
};

/// The field groups of a class and the combinations of values that they allow.
class ClassContingentValues {
 public:
  explicit ClassContingentValues(FdbClass& owner);

  /// Whether the workspace keeps contingent values; no when it can't say.
  HRESULT SupportsContingentValues(VARIANT_BOOL* supported);
  /// Reads `values`, unless they are held. On failure none are held, so that nothing half read is
  /// ever written back.
  HRESULT ReadContingentValues();
  /// Stores the whole set under the class's name.
  HRESULT WriteContingentValues();

  ContingentValuesSnapshot Snapshot() const;
  void Restore(ContingentValuesSnapshot& snapshot);

  IFieldGroupListPtr groups;      ///< null when its class is not available
  IContingentValueSetPtr values;  ///< read on first need

 private:
  FdbClass& owner_;
};

}  // namespace morvath
