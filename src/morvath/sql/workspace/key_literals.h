#pragma once

// Keys of relationships as they may enter SQL for a key field of a given type. A key comes from
// user rows or callers, so it is written only when it is what the field holds: text is quoted, a
// number must read as one and is written back from its value, and a date must have the form of the
// workspace's date literals. Any other key is refused, and can then match no row.

#include "morvath/model/enums/field_types.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/sql/dialect/date_literals.h"

namespace morvath {

/// Whether keys of the field type are quoted text: strings, GUIDs and global ids.
bool IsTextKeyType(qeltFieldType type);

class KeyLiteralWriter {
 public:
  KeyLiteralWriter(qeltFieldType keyType, WorkspaceDateFormatHelper dates);

  /// A key given as text: for a text field the text itself, for others a literal as this writer
  /// or the database writes it. False for a key that a field of the type cannot hold.
  bool FromText(TextView key, String& literal) const;
  /// A key given as a value, converted to the field's type. False for a null key and for one
  /// that does not convert.
  bool FromValue(const VARIANT& key, String& literal) const;

 private:
  bool IsDateLiteral(TextView key) const;

  qeltFieldType keyType_;
  WorkspaceDateFormatHelper dates_;
  /// The shapes of the workspace's date literals, with every digit as '0'.
  String dateShape_;
  String timestampShape_;
};

}  // namespace morvath
