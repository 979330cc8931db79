/*
 * Describes a column and wraps that description in a DAO field object. A field starts out either
 * editable, for a table still being designed, or stored, when it stands for a column that exists;
 * MarkStored takes it from the first state to the second, and there is no way back. Values aren't
 * kept in the field but fetched through a function supplied by its owner. The templates at the end
 * look up such objects in a list by position or name.
 */
#pragma once

#include <functional>
#include <vector>

#include "morvath/components/dao/connection.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/dao/table_objects.h"
#include "morvath/model/errors/data_access.h"
#include "morvath/platform/com/implements.h"

namespace morvath::dao {

struct Column {
  String name;
  int16_t type = 0;  ///< a DaoDataType; 0 for an expression
  int16_t position = 0;
  int32_t attributes = 0;
  bool required = false;
  bool allowsZeroLength = false;

  // Gives 0 for a type name it doesn't know, and Convert then leaves values as SQLite returned
  // them.
  static int16_t TypeDeclaredAs(TextView declaredType);

  /// For CREATE TABLE; empty when the name or the type is missing.
  String Definition() const;

  /// Converts to the column's type. Null stays null.
  HRESULT Convert(Variant& value) const;
};

/// Its properties can be set until it is stored.
class Field final : public Implements<_DAOField> {
 public:
  using ValueSource = std::function<HRESULT(Variant&)>;

  static HRESULT Create(const VARIANT& name, const VARIANT& type, _DAOField** field);

  // Without a source the field is only a description, and get_Value refuses.
  Field(Column column, bool stored, ValueSource source = nullptr)
      : column_(std::move(column)), stored_(stored), source_(std::move(source)) {}

  const Column& Description() const { return column_; }
  // The position is that in the stored table. From here on the setters fail with
  // kErrorDaoInvalidOperation.
  void MarkStored(size_t position);

  HRESULT get_Name(BSTR* name) override { return Answer(name, column_.name); }
  HRESULT put_Name(TextView name) override { return Put(column_.name, String(name)); }
  HRESULT get_Type(int16_t* type) override { return Answer(type, column_.type); }
  HRESULT get_Size(int32_t* size) override;
  HRESULT get_OrdinalPosition(int16_t* at) override { return Answer(at, column_.position); }
  HRESULT get_Attributes(int32_t* flags) override { return Answer(flags, column_.attributes); }
  HRESULT put_Attributes(int32_t flags) override { return Put(column_.attributes, flags); }
  HRESULT get_Required(VARIANT_BOOL* flag) override { return Answer(flag, column_.required); }
  HRESULT put_Required(VARIANT_BOOL flag) override { return Put(column_.required, flag != 0); }
  HRESULT put_AllowZeroLength(VARIANT_BOOL flag) override {
    return Put(column_.allowsZeroLength, flag != 0);
  }
  HRESULT get_Value(VARIANT* value) override;
  HRESULT get_FieldSize(int32_t* size) override;

 private:
  // The setters go through here, so this one test of stored_ protects them; a new setter must use
  // it too.
  template <class T>
  HRESULT Put(T& property, T value) {
    if (stored_) return kErrorDaoInvalidOperation;
    property = std::move(value);
    return S_OK;
  }

  Column column_;
  bool stored_;
  // May own its recordset, as the sources made by a recordset do, and so keep it alive for as long
  // as the field exists.
  const ValueSource source_;
};

/// The member of `items` that `item` names by position or by name; null when there is none.
template <class Item>
ComPtr<Item> FindItem(const std::vector<ComPtr<Item>>& items, const VARIANT& item) {
  // One name for each item in the same order, so the position found among the names is valid for
  // items as well. Names match without regard to case.
  std::vector<String> names;
  for (const auto& each : items) names.push_back(NameOf(each));
  const int32_t position = PositionOf(item, names);
  return position < 0 ? nullptr : items[position];
}

// The output is cleared before the search, so the caller sees null on failure.
template <class Out, class Item>
HRESULT AnswerItem(Out* out, const std::vector<ComPtr<Item>>& items, const VARIANT& item) {
  RETURN_IF_FAILED(ClearOut(out));
  const ComPtr<Item> found = FindItem(items, item);
  return found ? Answer(out, found) : kErrorDaoItemNotFound;
}

}  // namespace morvath::dao
