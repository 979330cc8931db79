#pragma once

// Names in statements. All SQL is UTF-8.

#include <string>
#include <vector>

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::sqlite {

/// The name as a statement must spell it: bare when it is plain, else in double quotes.
std::string QuoteName(TextView name);

/// The name that a quoted one stands for. Any other text comes back as it is.
String UnquoteName(TextView name);

/// The parts of a qualified name as they are written, split at the dots outside quotes.
std::vector<String> SplitQualifiedName(TextView name);

/// The name without its qualifiers and quotes.
String BareName(TextView name);

/// The words that SQLite reserves, in capitals. Read once.
const std::vector<String>& Keywords();

/// The version of SQLite in use, such as "3.40.1".
String EngineVersion();

}  // namespace morvath::sqlite
