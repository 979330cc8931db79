#include "support/association_tables.h"

#include "morvath/networks/util/system_table_fields.h"
#include "morvath/platform/com/guid_text.h"

namespace morvath {

ITablePtr CreateAssociationTable(const TempWorkspace& workspace, int32_t generation) {
  const BNMetadataTable* definition = FindMetadataTable(true, u"Associations");
  const IFieldsPtr fields = MakeSystemTableFields(*definition, generation, true);
  ITablePtr table;
  const HRESULT made =
      workspace.Features()->CreateTable(u"UN_5_Associations", fields, nullptr, nullptr, {}, &table);
  if (FAILED(made)) throw std::runtime_error("the association table can't be made");
  return table;
}

GUID TestGuid(uint32_t number) {
  GUID id = "{00000000-5EED-4000-8000-00000000ABCD}"_guid;
  id.Data1 = number;
  return id;
}

GUID InsertAssociation(ITable* table, const AssociationRow& row) {
  std::vector<NamedValue> values = {{u"ASSOCIATIONTYPE", Variant(static_cast<int32_t>(row.type))},
                                    {u"FROMGLOBALID", Variant(GuidToText(TestGuid(row.from)))},
                                    {u"TOGLOBALID", Variant(GuidToText(TestGuid(row.to)))},
                                    {u"FROMNETWORKSOURCEID", Variant(row.fromSource)},
                                    {u"TONETWORKSOURCEID", Variant(row.toSource)},
                                    {u"FROMTERMINALID", Variant(row.fromTerminal)},
                                    {u"TOTERMINALID", Variant(row.toTerminal)},
                                    {u"ISCONTENTVISIBLE", Variant(int16_t{1})}};
  int32_t statusIndex = -1;
  table->FindField(u"STATUS", &statusIndex);
  if (statusIndex >= 0) values.push_back({u"STATUS", Variant(row.status)});
  int32_t percentIndex = -1;
  table->FindField(u"PERCENTALONG", &percentIndex);
  if (percentIndex >= 0) values.push_back({u"PERCENTALONG", Variant(row.percentAlong)});
  int32_t errorIndex = -1;
  table->FindField(u"ERRORCODE", &errorIndex);
  if (errorIndex >= 0) values.push_back({u"ERRORCODE", Variant(row.errorCode)});
  const int64_t id = InsertRow(table, values);
  IRowPtr stored;
  if (FAILED(table->GetRow(id, &stored))) throw std::runtime_error("the row is not there");
  const Variant globalId = ValueNamed(stored, c_fnAssociationsGlobalID);
  return ParseGuid(BstrView(globalId.bstrVal)).value_or(GUID{});
}

}  // namespace morvath
