#pragma once

#include <cstdint>
#include <vector>

#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

class FdbClass;
struct IFeatureWorkspace;

/// One subtype of a class.
struct SubtypeRecord {
  String name;
  int32_t code = 0;
};

/// The subtypes of a class, read on first need. The subtype field is in the field cache.
class Subtypes {
 public:
  explicit Subtypes(FdbClass& owner) : owner_(owner) {}

  /// Reads the list when the class has a subtype field and the list is not read yet.
  HRESULT Load();
  /// Reads the list from the older tables, or from the catalog definition. On failure the list
  /// is empty and still to be read.
  HRESULT InstantiateSubtypes(IFeatureWorkspace* workspace);
  HRESULT InstantiateSubtypesEx(IFeatureWorkspace* workspace);
  /// Loads the list. Without a subtype field only code 0 exists, and any other gives S_FALSE.
  HRESULT SubtypeExists(int32_t code, VARIANT_BOOL* exists);
  void ReleaseSubtypes();
  /// E_INVALIDARG when the class has subtypes and the code is none of them.
  HRESULT CheckCode(int32_t code);

  /// Null when the list lacks the code.
  const SubtypeRecord* Find(int32_t code) const;
  /// S_FALSE when the list lacks the code.
  HRESULT Remove(int32_t code);

  std::vector<SubtypeRecord> list;  ///< in the order read, then in the order added
  bool loaded = false;

 private:
  FdbClass& owner_;
};

}  // namespace morvath
