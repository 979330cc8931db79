#pragma once

#include <cstdint>
#include <map>
#include <variant>
#include <vector>

#include "morvath/model/enums/field_types.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

class FdbClass;
struct IField;
struct IFeatureWorkspace;
struct IWorkspace;

/// One default value as the cache holds it: text, number, bytes, an object or a 64-bit integer.
using CachedDefault = std::variant<String, double, std::vector<uint8_t>, IUnknownPtr, int64_t>;
/// The defaults of one subtype, by field name whatever its case.
using SubtypeDefaults = std::map<String, CachedDefault, NoCaseLess>;

/// The default values of a class's fields, for the class and for each subtype, read on first need.
/// Code 0 holds the class's own defaults; in the older tables -1 holds the default subtype code.
class ClassDefaultValues {
 public:
  explicit ClassDefaultValues(FdbClass& owner) : owner_(owner) {}

  /// Fills the cache unless it is filled.
  HRESULT Load();
  HRESULT InstantiateDefaultValues(IFeatureWorkspace* workspace);
  HRESULT InstantiateDefaultValuesEx(IFeatureWorkspace* workspace);
  /// Puts one row of KIV_DefaultValues into the cache.
  HRESULT LoadDefaultValue(const VARIANT& fieldName, const VARIANT& subtype, const VARIANT& text,
                           const VARIANT& number);
  void DeleteFromDefaultValueCache(int32_t code, TextView fieldName);
  /// Keeps a value of a type that the cache holds; others leave no entry.
  void Store(int32_t code, TextView fieldName, const VARIANT& value);
  void ReleaseDefaultValues();

  /// Writes a value, already checked, to storage and the cache.
  HRESULT WriteDefaultValue(int32_t code, TextView fieldName, VARIANT value);
  HRESULT WriteDefaultValueEx(int32_t code, TextView fieldName, const VARIANT& value);
  /// S_FALSE when the cache held nothing for the subtype.
  HRESULT DeleteDefaultValuesBySubtype(int32_t code);
  HRESULT DeleteDefaultValuesBySubtypeEx(IWorkspace* workspace, int32_t code);
  HRESULT GetDefaultSubtypeCodeEx(TextView fieldName, VARIANT* value);
  HRESULT PutDefaultSubtypeCodeEx(int32_t code, TextView fieldName);

  std::map<int32_t, SubtypeDefaults> cache;
  bool loaded = false;

 private:
  HRESULT StoreTyped(int32_t code, TextView fieldName, qeltFieldType type, const VARIANT& value);

  FdbClass& owner_;
};

}  // namespace morvath
