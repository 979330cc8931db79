#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/string.h"

namespace morvath {

class FdbClass;

/// The default domain and value that the field-information table gives a field.
struct FieldInfoDefault {
  String fieldName;
  String domainName;
  std::optional<std::variant<String, double>> value;
};

/// Reads what the workspace's system tables or item catalog say about a class.
class ClassMetadata {
 public:
  explicit ClassMetadata(FdbClass& owner) : owner_(owner) {}

  HRESULT ReadRasterMetadata();
  /// Gives the fields their aliases, domains, defaults and flags.
  HRESULT ReadObjectClassFieldInfo();
  /// Takes over the settings of the catalog definition, when there is one.
  HRESULT CachePropertiesFromDataElement();

  bool readingFailed = false;
  bool isRasterDataset = false;
  bool isRasterCatalog = false;
  VARIANT_BOOL isValidateErrorClass = VARIANT_FALSE;

  bool fieldFilteringEnabled = false;
  std::vector<int32_t> editorTrackingFields;
  std::vector<int32_t> filteredFields;
  std::vector<FieldInfoDefault> fieldInfoDefaults;

 private:
  FdbClass& owner_;
};

}  // namespace morvath
