#pragma once

#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_extension.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/text_view.h"

namespace morvath {

/// The extension of an in-memory class: its class id and properties, and once loaded the
/// extension and the host that stands between it and the class.
class InMemoryClassExtension {
 public:
  InMemoryClassExtension() = default;
  InMemoryClassExtension(const InMemoryClassExtension&) = delete;
  InMemoryClassExtension& operator=(const InMemoryClassExtension&) = delete;
  ~InMemoryClassExtension() = default;

  /// kNoExtensionClass when the class has none.
  const GUID& ClassId() const { return classId_; }
  /// An all-zero class id means no extension.
  void SetClassId(const GUID& classId) {
    classId_ = classId == GUID{} ? kNoExtensionClass : classId;
  }
  IPropertySet* Properties() const { return properties_; }
  void SetProperties(IPropertySet* properties) { properties_ = properties; }

  /// The loaded extension, or null.
  IUnknown* Object() const { return object_; }
  IClassExtension* Loaded() const { return extension_; }

  /// Makes an extension of the class id; S_FALSE and null when there is none. `className`
  /// describes a failure.
  HRESULT Create(TextView className, IClassExtension** extension) const;
  /// Makes and initialises the extension for `table`; S_FALSE when there is none. A workspace
  /// that is being upgraded gets through classes whose extension is missing.
  HRESULT Load(ITable* table, TextView className, IWorkspace* workspace);
  /// Shuts the loaded extension down and forgets it; its class id and properties stay.
  void ShutDown();
  /// Shuts the extension down and forgets it, its properties and its class id.
  void Free();

 private:
  GUID classId_ = kNoExtensionClass;
  IPropertySetPtr properties_;
  IUnknownPtr object_;
  IClassExtensionPtr extension_;
  IClassExtensionHostInitPtr host_;
};

}  // namespace morvath
