#pragma once

#include <boost/container/small_vector.hpp>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "morvath/components/expression_engine/profile_values.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/string.h"

struct duk_hthread;

namespace morvath {
struct IPropertySet;
}  // namespace morvath

namespace morvath {

/// The names that a script writes, by their upper case, so that the library's names can be given
/// to the script in each spelling that it uses: names are found without regard to case.
class Spellings {
 public:
  explicit Spellings(const std::vector<String>& written);
  /// The spellings of `name` in the script other than `name` itself.
  std::vector<TextView> OthersOf(TextView name) const;

 private:
  /// Hashes a spelling as it stands, so that a text is looked up without a copy.
  struct ExactHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view text) const {
      return std::hash<std::u16string_view>{}(text);
    }
  };

  std::unordered_map<std::u16string, std::vector<String>> byUpper_;
  /// Each spelling as written, and whether the script writes that name in no other way.
  std::unordered_map<String, bool, ExactHash, std::equal_to<>> alone_;
};

/// Text in the interpreter's own encoding, each UTF-16 unit on its own.
void PushText(duk_hthread* context, TextView text);
/// The text of a string, or of any value as the language would write it.
String TextAt(duk_hthread* context, int32_t index);

/// What a host object of the interpreter holds.
enum class HostKind : int32_t { kNone, kProfile, kGeometry, kFeatureSet };

/// Converts between the values of one run and VARIANTs. The objects that the run's values refer to
/// are kept alive for as long as this lives. Its operations may raise script errors, so they are
/// called inside a protected call.
class ScriptValues {
 public:
  ScriptValues(duk_hthread* context, const Spellings& spellings)
      : context_(context), spellings_(spellings) {}

  /// Pushes a value as the script sees it.
  void Push(const VARIANT& value, int32_t depth = 0);
  /// Pushes a profile value: a feature with its fields, a dictionary, or a set or store that only
  /// the host functions look into.
  void PushProfile(const ProfileValue& value);
  /// Pushes a value bound to a script variable; `profile` is the value as a profile value, or null
  /// when it is none. A feature of which the script reads only the fields `only` names, without
  /// regard to case, is given only those; null stands for all.
  void PushVariable(IUnknown* value, const ProfileValue* profile, const std::vector<String>* only);
  /// Pushes a geometry, which a script reads through its members and the geometry functions.
  void PushGeometry(IGeometry* geometry);

  /// Sets the value on top, and pops it, as the property `name` of the object at `target`, also
  /// in each other spelling of the name in the script, in which the property is not enumerable.
  void PutNamed(int32_t target, TextView name);

  /// The value at `index` as a VARIANT. A value that can't cross gives E_INVALIDARG and says why.
  HRESULT Read(int32_t index, Variant& value, String& problem, int32_t depth = 0);

  /// The geometry that a value stands for: a geometry, the shape of a feature, or one made from
  /// the members of an object. Null for null and undefined; any other value raises a script error.
  IGeometryPtr GeometryAt(int32_t index);

  /// Gives the feature at `feature` another shape, or none, for the rest of the run; its row stays
  /// as it is. Raises a script error for any other value.
  void SetShapeOf(int32_t feature, IGeometry* geometry);

  /// The object that a host object holds, and what it is; null and kNone for any other value.
  IUnknown* HostObjectAt(int32_t index, HostKind& kind) const;
  /// Pushes an empty host object that holds `object`.
  void PushHostObject(IUnknown* object, HostKind kind);

  const Spellings& GetSpellings() const { return spellings_; }

 private:
  void PushFeature(const ProfileValue& value, const std::vector<String>* only = nullptr);
  void PushDictionary(IPropertySet* set, int32_t depth);
  void PushArray(const VARIANT& value, int32_t depth);
  void PushDate(DATE local);
  void PushObject(IUnknown* object, int32_t depth);
  HRESULT ReadObject(int32_t index, Variant& value, String& problem, int32_t depth);
  HRESULT ReadArray(int32_t index, Variant& value, String& problem, int32_t depth);

  /// An object that a host object of the run holds, kept alive for as long as the run.
  struct KeptObject {
    IUnknownPtr object;
    HostKind kind;
  };

  duk_hthread* context_;
  const Spellings& spellings_;
  /// A run mostly keeps a feature or two.
  boost::container::small_vector<KeptObject, 4> kept_;
};

/// The local reading of an instant, given in milliseconds since 1970 in UTC, and back.
DATE LocalDateOfInstant(double milliseconds);
double InstantOfLocalDate(DATE local);

}  // namespace morvath
