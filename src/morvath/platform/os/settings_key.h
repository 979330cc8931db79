#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// A stored value that is neither a number nor a text.
struct OtherSetting {};
using SettingValue = std::variant<uint32_t, String, OtherSetting>;

/// One key of the user's settings, which live in "$XDG_CONFIG_HOME/morvath/settings.ini":
///
///     [Software\QELT\Vornast\Settings]
///     SelectionThreshold = 100
///     KIVVersionToCreate = "CURRENT"
///
/// The ASCII case of keys and names does not count. Reads see the file as it was when the key was
/// opened or last written. Each write replaces the file in one step, and keeps comments and what
/// other processes wrote meanwhile.
class CRegKey {
 public:
  /// False when the key does not exist.
  bool Open(TextView key);

  /// Opens the key, and stores it first when it does not exist.
  bool Create(TextView key);

  void Close();

  /// Nothing when the key is not open or lacks the value.
  std::optional<SettingValue> QueryValue(TextView name) const;

  /// Nothing also when the value is of another kind.
  std::optional<uint32_t> QueryDWORDValue(TextView name) const;
  std::optional<String> QueryStringValue(TextView name) const;

  bool SetDWORDValue(TextView name, uint32_t number);
  bool SetStringValue(TextView name, TextView text);
  bool DeleteValue(TextView name);

 private:
  /// Stores the value as written, or removes it.
  bool Store(TextView name, const std::optional<std::string>& written);

  std::string key_;  ///< empty while closed
  std::string fileText_;
};

}  // namespace morvath
