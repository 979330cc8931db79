#include "morvath/components/dao/table_def.h"

#include <sys/stat.h>

#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/ole_date.h"

namespace morvath::dao {
namespace {

/// An index's name need only differ within its table, so in the file an id follows it.
constexpr TextView kIndexIdStart = u"@{";

/// One of a table's two lists.
template <class Collection, class Interface, class Item>
class Members final : public Implements<Collection> {
 public:
  Members(TableDef& table, const std::vector<ComPtr<Item>>& items)
      : table_(&table), items_(items) {}

  HRESULT get_Count(int16_t* count) override { return Answer(count, items_.size()); }

  HRESULT get_Item(const VARIANT& item, Interface** found) override {
    return AnswerItem(found, items_, item);
  }

  HRESULT Append(Interface* item) override {
    Item* ours = ImplementationOf<Item>(item);
    if (!ours || FindItem(items_, Variant(NameOf(ours)))) return E_INVALIDARG;
    return table_->Append(ours);
  }

 private:
  const ComPtr<TableDef> table_;
  const std::vector<ComPtr<Item>>& items_;
};

}  // namespace

String Index::CreateStatement(TextView table) const {
  std::vector<String> columns;
  for (const auto& field : fields_) columns.push_back(Quoted(NameOf(field)));
  return Format(u"CREATE INDEX %s ON %s (%s)", Quoted(name_ + u"@" + GuidToText(NewGuid())),
                Quoted(table), Join(columns, u", "));
}

HRESULT Index::CreateField(const VARIANT& name, const VARIANT& type, const VARIANT& /*size*/,
                           _DAOField** field) {
  return Field::Create(name, type, field);
}

HRESULT Index::get_Item(const VARIANT& item, VARIANT* field) {
  return AnswerItem(field, fields_, item);
}

HRESULT Index::Append(_DAOField* field) {
  Field* ours = ImplementationOf<Field>(field);
  if (!ours) return E_INVALIDARG;
  if (stored_) return kErrorDaoInvalidOperation;
  fields_.emplace_back(ours);
  return S_OK;
}

HRESULT TableDef::Load(const ConnectionPtr& connection, TextView name, ComPtr<TableDef>& table) {
  table = MakeObject<TableDef>(name);
  table->connection_ = connection;
  RETURN_IF_FAILED(table->LoadFields());
  return table->LoadIndexes();
}

HRESULT TableDef::LoadFields() {
  ResultSet columns;
  RETURN_IF_FAILED(connection_->Run(u"SELECT name, type, \"notnull\", pk FROM pragma_table_info(?)",
                                    {{Variant(name_)}}, &columns));
  for (const auto& row : columns.rows) {
    const bool isCounter = row[3].AsBool() && EqualsNoCase(row[1].AsString(), u"INTEGER");
    const Column column{row[0].AsString(), Column::TypeDeclaredAs(row[1].AsString()),
                        static_cast<int16_t>(fields_.size()), isCounter ? dbAutoIncrField : 0,
                        row[2].AsBool()};
    fields_.push_back(MakeObject<Field>(column, true));
  }
  return S_OK;
}

HRESULT TableDef::LoadIndexes() {
  ResultSet indexes;
  RETURN_IF_FAILED(connection_->Run(
      u"SELECT name, \"unique\", origin = 'pk' FROM pragma_index_list(?) ORDER BY seq DESC",
      {{Variant(name_)}}, &indexes));
  for (const auto& row : indexes.rows) {
    const String stored = row[0].AsString();
    const auto index = MakeObject<Index>(stored.substr(0, stored.rfind(kIndexIdStart)),
                                         row[1].AsBool(), row[2].AsBool());
    ResultSet columns;
    RETURN_IF_FAILED(connection_->Run(u"SELECT name FROM pragma_index_info(?) ORDER BY seqno",
                                      {{row[0]}}, &columns));
    for (const auto& column : columns.rows) index->Append(FindItem(fields_, column[0]));
    index->MarkStored();
    indexes_.push_back(index);
  }
  return S_OK;
}

HRESULT TableDef::RunCreateStatements(Connection& connection) const {
  std::vector<String> definitions;
  for (const auto& field : fields_) definitions.push_back(field->Description().Definition());
  RETURN_IF_FAILED(
      connection.Run(Format(u"CREATE TABLE %s (%s)", Quoted(name_), Join(definitions, u", "))));
  for (const auto& index : indexes_)
    RETURN_IF_FAILED(connection.Run(index->CreateStatement(name_)));
  return S_OK;
}

HRESULT TableDef::Store(const ConnectionPtr& connection) {
  if (connection_ || name_.empty()) return kErrorDaoInvalidOperation;

  RETURN_IF_FAILED(connection->Run(u"SAVEPOINT new_table"));
  const HRESULT created = RunCreateStatements(*connection);
  if (FAILED(created)) connection->Run(u"ROLLBACK TO new_table");
  const HRESULT released = connection->Run(u"RELEASE new_table");
  RETURN_IF_FAILED(created);
  RETURN_IF_FAILED(released);

  connection_ = connection;
  for (size_t i = 0; i < fields_.size(); ++i) fields_[i]->MarkStored(i);
  for (const auto& index : indexes_) index->MarkStored();
  return S_OK;
}

HRESULT TableDef::Append(Field* field) {
  const String definition = field->Description().Definition();
  if (definition.empty()) return E_INVALIDARG;
  if (connection_) {
    RETURN_IF_FAILED(connection_->Run(Format(u"ALTER TABLE %s ADD %s", Quoted(name_), definition)));
    field->MarkStored(fields_.size());
  }
  fields_.emplace_back(field);
  return S_OK;
}

HRESULT TableDef::Append(Index* index) {
  if (connection_) {
    RETURN_IF_FAILED(connection_->Run(index->CreateStatement(name_)));
    index->MarkStored();
  }
  indexes_.emplace_back(index);
  return S_OK;
}

HRESULT TableDef::put_Name(TextView name) {
  if (name.empty()) return E_INVALIDARG;
  if (connection_) {
    RETURN_IF_FAILED(
        connection_->Run(Format(u"ALTER TABLE %s RENAME TO %s", Quoted(name_), Quoted(name))));
  }
  name_ = name;
  return S_OK;
}

/// The file keeps no date for each table, so its own stands in.
HRESULT TableDef::get_LastUpdated(VARIANT* date) {
  RETURN_IF_FAILED(ClearOut(date));
  struct stat status {};
  if (!connection_ || stat(ToUtf8(connection_->Path()).c_str(), &status) != 0) {
    return kErrorDaoInvalidOperation;
  }
  return Answer(date, Variant::Date(ConvertFromJStime(status.st_mtime * kMillisecondsPerSecond)));
}

HRESULT TableDef::get_Fields(DAOFields** fields) {
  return Answer(fields, MakeObject<Members<DAOFields, _DAOField, Field>>(*this, fields_));
}

HRESULT TableDef::get_Indexes(DAOIndexes** indexes) {
  return Answer(indexes, MakeObject<Members<DAOIndexes, _DAOIndex, Index>>(*this, indexes_));
}

HRESULT TableDef::CreateField(const VARIANT& name, const VARIANT& type, const VARIANT& /*size*/,
                              _DAOField** field) {
  return Field::Create(name, type, field);
}

HRESULT TableDef::CreateIndex(const VARIANT& name, _DAOIndex** index) {
  return Answer(index, MakeObject<Index>(TextOf(name), false, false));
}

}  // namespace morvath::dao
