#pragma once

#include "morvath/model/scripting/script_engine.h"
#include "morvath/platform/com/implements.h"

namespace morvath {

/// What an engine value stands for.
enum class ProfileKind {
  kFeature,          ///< a row, with its values as they are now
  kOriginalFeature,  ///< a row, with its values as they were fetched
  kFeatureSet,       ///< a table
  kDataStore,        ///< a workspace
  kDictionary,       ///< a property set
};

/// An object of the library made ready to be bound to a script variable. Only a data store answers
/// ITamzoDataStore.
class ProfileValue final : public Implements<ITamzoVariableValue, ITamzoDataStore> {
 public:
  ProfileValue(ProfileKind kind, IUnknownPtr object) : kind_(kind), object_(std::move(object)) {}

  /// The kind that the object is of: a row, a table, a workspace or a property set. Null for any
  /// other object.
  static ComPtr<ProfileValue> Wrap(IUnknown* object);

  ProfileKind Kind() const { return kind_; }
  /// The row, table, workspace or property set.
  IUnknown* Object() const { return object_.Get(); }
  /// The value as the engine hands it out. Not counted. It is this interface rather than the
  /// object's identity, from which the engine finds the value's class with one cast.
  IUnknown* AsVariableValue() { return static_cast<ITamzoVariableValue*>(this); }

  HRESULT InternalQueryInterface(const GUID& iid, void** object) override;

 private:
  ProfileKind kind_;
  IUnknownPtr object_;
};

}  // namespace morvath
