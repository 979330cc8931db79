#pragma once

#include "morvath/model/enums/relationship_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

class FdbClass;
struct IRelationshipClass;

/// What a class demands of those who edit it, and what it allows clients.
class ClassCapabilities {
 public:
  explicit ClassCapabilities(FdbClass& owner) : owner_(owner) {}

  /// Works the flags out from the class's kind, extension, relationship classes and rules.
  HRESULT SetupCapabilities();
  /// The flags alone, worked out again once the row class or the extension changed or was put
  /// back; the clients' flags and the dataset extensions are left alone. On failure the flags keep
  /// what they had reached.
  HRESULT WorkOutRequirements();
  /// Raises the flags for one more relationship class in which the class has `role`.
  HRESULT ModifyCapabilities(qeltRelRole role, IRelationshipClass* relationshipClass);
  /// Takes in what the extension demands, for a class whose extension was loaded after the flags
  /// were worked out.
  void ConsiderLoadedExtension();

  bool storeMethodRequired = false;  ///< every write must go through the row's own `Store`
  bool editSessionRequired = false;
  bool highIsolationRequired = false;
  bool projectsOnStore = true;  ///< a shape in another spatial reference is projected, not refused

  VARIANT_BOOL externClientEditable = VARIANT_TRUE;
  VARIANT_BOOL externClientSelectable = VARIANT_TRUE;
  VARIANT_BOOL editingSupervisedByDatasetComponent = VARIANT_FALSE;

 private:
  void RequireIsolatedSession();
  void ConsiderTableKind();
  void ConsiderFeatureKind();
  void ConsiderExtension();
  HRESULT ConsiderAttributeRules();
  void ConsiderProjection();
  HRESULT AnnounceToDatasetExtensions();

  FdbClass& owner_;
};

}  // namespace morvath
