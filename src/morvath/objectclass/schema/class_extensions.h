#pragma once

#include <set>

#include "morvath/model/classes/class_extension.h"
#include "morvath/model/values/property_set.h"
#include "morvath/objectclass/class_identity.h"

namespace morvath {

class FdbClass;

/// The extension of a class, and the extensions that it asks clients to activate.
class ClassExtensions {
 public:
  explicit ClassExtensions(FdbClass& owner) : owner_(owner) {}

  /// Creates and initialises the extension that `classId` names; S_FALSE when it names none.
  HRESULT LoadExtension();
  /// Shuts the extension down and leaves the class without one.
  HRESULT FreeExtension();

  /// The null GUID stands for no extension too.
  void SetClassId(const GUID& id) { classId = id == GUID{} ? kNoExtensionClass : id; }
  /// Takes the properties from the blob of the older table of object classes; a null clears them.
  /// A failure is chained under `iid`.
  HRESULT LoadProperties(const VARIANT& stored, const GUID& iid);

  GUID classId = kNoExtensionClass;
  IPropertySetPtr properties;
  IClassExtensionPtr extension;  ///< null until loaded
  std::set<GUID> activationExtensions;

 private:
  HRESULT CoCreateExtension(IClassExtension** made) const;

  FdbClass& owner_;
  IClassExtensionHostInitPtr host_;
};

/// Has a rollback of the caller's transaction put back the class's row class, its extension and
/// what they demand of edits, as they are now.
void KeepExtensionsUntilRollback(FdbClass& table);

}  // namespace morvath
