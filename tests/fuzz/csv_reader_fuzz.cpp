#include <string_view>
#include <vector>

#include "morvath/formats/csv/csv_text.h"

using namespace morvath;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<Csv::Record> records;
  if (!Csv::Parse(std::string_view(reinterpret_cast<const char*>(data), size), records)) return 0;
  // What was read is written and read again to the same records.
  std::string text;
  for (const Csv::Record& record : records) Csv::AppendRecord(record, text);
  std::vector<Csv::Record> again;
  if (!Csv::Parse(text, again) || again != records) __builtin_trap();
  return 0;
}
