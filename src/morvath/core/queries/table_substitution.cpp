/*
 * Renames a table within a query definition by splitting its table list at commas, replacing
 * entries and writing the joined list back.
 */
#include "morvath/core/queries/table_substitution.h"

#include "morvath/model/errors/tables.h"
#include "morvath/model/workspace/query_def.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/text/delimited_list.h"

namespace morvath::KivCoreUtil {

HRESULT SubstituteTable(IQueryDef* query, TextView oldName, TextView newName) {
  if (!query) return E_POINTER;
  if (oldName.empty() || newName.empty()) return kErrorTableInvalidName;
  BString text;
  RETURN_IF_FAILED(query->get_Tables(&text));
  DelimitedList tables(text, u",");
  for (String& table : tables) {
    // The whole entry has to match, so replacing roads leaves roads_old alone.
    if (EqualsNoCase(table, oldName)) table = newName;
  }
  return query->put_Tables(Join(tables, u" ,"));
}

}  // namespace morvath::KivCoreUtil
