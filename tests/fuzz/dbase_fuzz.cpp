/*
 * Opens the input as a dBASE table, writes the fields of up to 20 records back over themselves,
 * then drops the first column.
 */
#include "morvath/formats/dbase/dbase_table.h"
#include "support/fuzz_files.h"

using namespace morvath;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DBase table(WriteFuzzFiles(data, size, {u"a.dbf", u"a.cpg"}));
  if (!table.Open(false, false)) return 0;
  for (int32_t record = 0; record < 20 && !table.IsRecordDeleted(record); ++record) {
    for (int32_t field = 0; field < table.GetFieldCount(); ++field) {
      Variant value;
      // The text is taken before PutValue can alter the field.
      const String text = table.GetFieldString(field);
      if (table.GetValue(field, value)) table.PutValue(field, value);
      table.SetFieldString(field, text);
    }
  }
  table.DropColumn(table.GetFieldName(0));
  return 0;
}
