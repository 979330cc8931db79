#include "morvath/formats/csv/csv_text.h"

namespace morvath::Csv {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

/// Reads one field from `position`, which is left after the comma or the record's end.
bool ReadField(std::string_view text, size_t& position, std::string& field, bool& endsRecord) {
  field.clear();
  endsRecord = false;
  const auto endField = [&](size_t at) {
    if (at >= text.size()) {
      position = text.size();
      endsRecord = true;
    } else if (text[at] == ',') {
      position = at + 1;
    } else {  // a line break
      position = at + (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1);
      endsRecord = true;
    }
  };

  if (position < text.size() && text[position] == '"') {
    size_t at = position + 1;
    for (;;) {
      const size_t quote = text.find('"', at);
      if (quote == text.npos) return false;  // never closed
      field.append(text, at, quote - at);
      if (quote + 1 < text.size() && text[quote + 1] == '"') {
        field += '"';
        at = quote + 2;
        continue;
      }
      at = quote + 1;
      break;
    }
    if (at < text.size() && text[at] != ',' && text[at] != '\r' && text[at] != '\n') return false;
    endField(at);
    return true;
  }
  const size_t end = text.find_first_of(",\r\n", position);
  const size_t stop = end == text.npos ? text.size() : end;
  field.assign(text, position, stop - position);
  endField(stop);
  return true;
}

/// A field that begins with a byte-order mark is quoted too, since at the start of a file the
/// reader would pass over the mark as the file's own.
bool NeedsQuotes(std::string_view field) {
  return field.find_first_of(",\"\r\n") != field.npos || field.starts_with(kByteOrderMark);
}

}  // namespace

bool Parse(std::string_view text, std::vector<Record>& records) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  size_t position = 0;
  std::string field;
  Record record;
  while (position < text.size()) {
    bool endsRecord = false;
    if (!ReadField(text, position, field, endsRecord)) return false;
    record.push_back(field.empty() ? Cell() : Cell(FromUtf8(field)));
    if (!endsRecord) {
      if (position == text.size()) record.emplace_back();  // a comma at the very end
      if (position < text.size()) continue;
    }
    records.push_back(std::move(record));
    record.clear();
  }
  return true;
}

void AppendRecord(const Record& record, std::string& text) {
  for (size_t i = 0; i < record.size(); ++i) {
    if (i > 0) text += ',';
    if (!record[i] || record[i]->empty()) continue;
    const std::string field = ToUtf8(*record[i]);
    if (!NeedsQuotes(field)) {
      text += field;
      continue;
    }
    text += '"';
    for (const char c : field) {
      if (c == '"') text += '"';
      text += c;
    }
    text += '"';
  }
  text += "\r\n";
}

}  // namespace morvath::Csv
