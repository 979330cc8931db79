#pragma once

// How names and texts are spelt in the library's own SQL, so that they read back as themselves.

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// One piece of a dotted name.
struct SqlNamePart {
  String text;         ///< Without quotes.
  char16_t quote = 0;  ///< What enclosed it, if anything.

  /// With its own quotes.
  String AsWritten() const;
  /// In double quotes when it had quotes of either kind.
  String AsDoubleQuoted() const;
};

/// `text` between two `quote` characters, with those inside it doubled.
String EncloseInQuotes(TextView text, char16_t quote);

/// One part of a name: bare when it reads as one unquoted identifier, else in double quotes.
String SpellSqlName(TextView name);

/// The text of a number with a minus before it, or without the one that it had.
String WithOppositeSign(TextView number);

}  // namespace morvath
