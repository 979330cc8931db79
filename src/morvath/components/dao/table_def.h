#pragma once

#include <vector>

#include "morvath/components/dao/connection.h"
#include "morvath/components/dao/field.h"

namespace morvath::dao {

class Index final : public Implements<_DAOIndex, DAOIndexFields> {
 public:
  Index(TextView name, bool unique, bool primary)
      : name_(name), unique_(unique), primary_(primary) {}

  const std::vector<ComPtr<Field>>& Fields() const { return fields_; }
  String CreateStatement(TextView table) const;
  void MarkStored() { stored_ = true; }

  HRESULT get_Name(BSTR* name) override { return Answer(name, name_); }
  HRESULT get_Unique(VARIANT_BOOL* unique) override { return Answer(unique, unique_); }
  HRESULT get_Primary(VARIANT_BOOL* primary) override { return Answer(primary, primary_); }
  HRESULT CreateField(const VARIANT& name, const VARIANT& type, const VARIANT& size,
                      _DAOField** field) override;
  HRESULT get_Fields(VARIANT* fields) override { return Answer(fields, this); }

  HRESULT get_Count(int16_t* count) override { return Answer(count, fields_.size()); }
  HRESULT get_Item(const VARIANT& item, VARIANT* field) override;
  HRESULT Append(_DAOField* field) override;

 private:
  const String name_;
  const bool unique_;
  const bool primary_;
  bool stored_ = false;
  std::vector<ComPtr<Field>> fields_;
};

/// Once the table is stored, each change goes to the database at once.
class TableDef final : public Implements<_DAOTableDef> {
 public:
  explicit TableDef(TextView name) : name_(name) {}

  static HRESULT Load(const ConnectionPtr& connection, TextView name, ComPtr<TableDef>& table);
  HRESULT Store(const ConnectionPtr& connection);

  const std::vector<ComPtr<Field>>& Fields() const { return fields_; }
  const std::vector<ComPtr<Index>>& Indexes() const { return indexes_; }
  HRESULT Append(Field* field);
  HRESULT Append(Index* index);

  HRESULT get_Name(BSTR* name) override { return Answer(name, name_); }
  HRESULT put_Name(TextView name) override;
  /// The attributes mark linked and hidden tables, and there are none of those here.
  HRESULT get_Attributes(int32_t* attributes) override { return Answer(attributes, 0); }
  HRESULT get_LastUpdated(VARIANT* date) override;
  HRESULT get_Fields(DAOFields** fields) override;
  HRESULT get_Indexes(DAOIndexes** indexes) override;
  HRESULT CreateField(const VARIANT& name, const VARIANT& type, const VARIANT& size,
                      _DAOField** field) override;
  HRESULT CreateIndex(const VARIANT& name, _DAOIndex** index) override;

 private:
  HRESULT LoadFields();
  HRESULT LoadIndexes();
  HRESULT RunCreateStatements(Connection& connection) const;

  String name_;
  ConnectionPtr connection_;  ///< null until the table is stored
  std::vector<ComPtr<Field>> fields_;
  std::vector<ComPtr<Index>> indexes_;
};

}  // namespace morvath::dao
