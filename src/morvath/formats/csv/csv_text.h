#pragma once

// Comma-separated text as RFC 4180 has it, in UTF-8: records end in CRLF (a lone LF is read as
// well), a field that holds a comma, a quote or a line break is quoted, and a quote inside it is
// doubled. An empty field, quoted or not, is a null.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morvath/platform/framework/text/string.h"

namespace morvath::Csv {

using Cell = std::optional<String>;
using Record = std::vector<Cell>;

/// The records of the text, the header too. A byte-order mark at the start is passed over. False
/// for a quoted field that is not closed, or is followed by anything but a comma or the end of its
/// record; `records` then holds those read before it.
bool Parse(std::string_view text, std::vector<Record>& records);

/// Appends one record, with its CRLF.
void AppendRecord(const Record& record, std::string& text);

}  // namespace morvath::Csv
