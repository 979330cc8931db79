#pragma once

#include <map>

#include "morvath/platform/framework/text/string.h"

// The fields of the current row that a script names, found in the text without running it:
// `$feature.Name`, `$feature['Name']` and the field argument of `DomainName`, `DomainCode` and
// `Domain`. Names are taken as they stand, unescaped and in their case.

namespace morvath::TamzoKivUtils {

class TamzoFieldParser {
 public:
  /// From a reference as it is written, up to its closing "]", "," or ")", to the field it names.
  using FieldNames = std::map<String, String>;

  explicit TamzoFieldParser(TextView expression);

  /// As of the script given to the constructor.
  const FieldNames& GetFieldNames() const { return fieldNames_; }
  /// True when the script is one field reference and nothing else; `name` is then that field.
  bool GetFieldName(String& name) const;
  /// Whether the script calls a function of subtypes or domains.
  bool UsesSubtypesAndDomains();

  /// The reference, as recorded, is to name `newName`; a later call for it overrides this one.
  void AddFieldReplacement(TextView reference, TextView newName);
  /// Applies the replacements to the script, which later calls start from.
  const String GetUpdatedExpression();

 private:
  String expression_;
  FieldNames fieldNames_;
  /// From a reference to its replacement.
  std::map<String, String> replacements_;
};

/// How a script names the field: its member form where the name allows it.
String ConvertFieldNameToTamzoFieldDeclaration(const char16_t* name);

}  // namespace morvath::TamzoKivUtils
