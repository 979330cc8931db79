#include "morvath/catalog/subtypes/subtype_helpers.h"

#include "morvath/core/values/getters.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/com_ptr.h"

namespace morvath {
namespace {

Variant EmptyCode() { return Variant(u""); }

int32_t CodeOf(const Variant& subtypeCode) {
  return subtypeCode.IsNullOrEmpty() ? 0 : subtypeCode.AsInt32(0);
}

bool HasSubtypes(ISubtypes* subtypes) { return FlagOf(subtypes, &ISubtypes::get_HasSubtype); }

ISQLSyntaxPtr SyntaxOf(ITable* table) {
  return ISQLSyntaxPtr(ObjectOf(IDatasetPtr(table), &IDataset::get_Workspace));
}

}  // namespace

// ---- SubtypeHelper

void SubtypeHelper::CreateSubtypeHelper(ITable* table, IQueryFilter* filter) {
  if (table != table_.Get()) table_ = table;
  subtypeFieldIndex_ = -1;
  CreateSubtypeMap();
  if (!subtypeFieldName_.empty() && filter) filter->AddField(subtypeFieldName_);
}

void SubtypeHelper::CreateSubtypeMap() {
  namesByCode_.clear();
  codesByName_.clear();
  subtypeFieldName_.clear();
  const ISubtypesPtr subtypes(table_);
  if (!HasSubtypes(subtypes)) return;
  subtypeFieldName_ = TextOf(subtypes, &ISubtypes::get_SubtypeFieldName);
  if (subtypeFieldName_.empty()) return;
  subtypes->get_SubtypeFieldIndex(&subtypeFieldIndex_);

  IEnumSubtypePtr codes;
  if (FAILED(subtypes->get_Subtypes(&codes)) || !codes) return;
  int32_t code = 0;
  BString name;
  while (codes->Next(&code, &name) == S_OK) {
    namesByCode_[code] = String(name);
    codesByName_[String(name)] = code;
  }
}

String SubtypeHelper::GetSubtypeValue(IRowPtr row, const String& fieldName, int32_t fieldIndex) {
  if (fieldIndex == -1 || !row) return {};
  Variant subtypeCode, value;
  if (subtypeFieldIndex_ != -1) row->get_Value(subtypeFieldIndex_, &subtypeCode);
  row->get_Value(fieldIndex, &value);
  row = nullptr;
  return GetSubtypeValue(value, fieldName, fieldIndex, std::move(subtypeCode));
}

ICodedValueDomainPtr SubtypeHelper::DomainFor(int32_t code, const String& fieldName) const {
  const ISubtypesPtr subtypes(table_);
  IDomainPtr domain;
  if (!subtypes || FAILED(subtypes->get_Domain(code, fieldName, &domain))) return nullptr;
  return ICodedValueDomainPtr(domain);
}

String SubtypeHelper::GetSubtypeValue(const Variant& value, const String& fieldName,
                                      int32_t fieldIndex, Variant subtypeCode) {
  const ISubtypesPtr subtypes(table_);
  if (fieldIndex == -1 || value.IsNull() || !subtypes) return {};
  // A value that is no whole number names no subtype; it is not taken for code 0.
  if (const auto code = ToInt32(value);
      code && HasSubtypes(subtypes) && fieldIndex == subtypeFieldIndex_) {
    const auto found = namesByCode_.find(*code);
    if (found != namesByCode_.end()) return found->second;
  }

  const ICodedValueDomainPtr domain = DomainFor(CodeOf(subtypeCode), fieldName);
  if (!domain) return {};
  // The field is found by its name: in a join the index is a position among the join's fields.
  Variant typed = value;
  int32_t index = -1;
  IFieldsPtr fields;
  if (SUCCEEDED(table_->get_Fields(&fields)) && fields &&
      SUCCEEDED(fields->FindField(fieldName, &index)) && index >= 0) {
    IFieldPtr field;
    VARTYPE type = VT_EMPTY;
    if (SUCCEEDED(fields->get_Field(index, &field)) && field &&
        SUCCEEDED(field->get_VarType(&type)) && FAILED(typed.TryChangeType(type))) {
      return {};
    }
  }
  const int32_t count = ValueOf(domain, &ICodedValueDomain::get_CodeCount);
  for (int32_t each = 0; each < count; ++each) {
    Variant code;
    if (FAILED(domain->get_Value(each, &code)) || FAILED(code.TryChangeType(typed.vt))) return {};
    if (code == typed) {
      BString name;
      domain->get_Name(each, &name);
      return String(name);
    }
  }
  return {};
}

Variant SubtypeHelper::GetSubtypeCode(const BString& text, const String& fieldName,
                                      int32_t fieldIndex, Variant subtypeCode) {
  const ISubtypesPtr subtypes(table_);
  if (fieldIndex == -1 || text.IsEmpty() || !subtypes) return EmptyCode();
  const int32_t code = CodeOf(subtypeCode);
  if (HasSubtypes(subtypes) && fieldIndex == subtypeFieldIndex_) {
    const auto found = codesByName_.find(String(text));
    if (found != codesByName_.end()) return Variant(found->second);
  }
  const ICodedValueDomainPtr domain = DomainFor(code, fieldName);
  if (!domain) return EmptyCode();
  const int32_t count = ValueOf(domain, &ICodedValueDomain::get_CodeCount);
  for (int32_t each = 0; each < count; ++each) {
    BString name;
    if (FAILED(domain->get_Name(each, &name)) || !EqualsNoCase(name, text)) continue;
    Variant value;
    domain->get_Value(each, &value);
    return value;
  }
  return EmptyCode();
}

bool SubtypeHelper::HasSubtypeOrDomain(const String& fieldName) {
  const ISubtypesPtr subtypes(table_);
  if (!subtypes) return false;
  if (!subtypeFieldName_.empty() && EqualsNoCase(fieldName, subtypeFieldName_)) return true;
  IFieldsPtr fields;
  int32_t index = -1;
  if (FAILED(table_->get_Fields(&fields)) || !fields ||
      FAILED(fields->FindField(fieldName, &index)) || index < 0) {
    return false;
  }
  IFieldPtr field;
  if (SUCCEEDED(fields->get_Field(index, &field)) &&
      Supports<ICodedValueDomain>(ObjectOf(field, &IField::get_Domain))) {
    return true;
  }
  for (const auto& [code, name] : namesByCode_) {
    if (DomainFor(code, fieldName)) return true;
  }
  return false;
}

// ---- RelSubtypeHelper

void RelSubtypeHelper::CreateSubtypeHelper(ITable* table, IQueryFilter* filter) {
  join_ = IRelQueryTablePtr(table);
  if (!join_) return;
  ITablePtr sourceSide = ObjectOf(join_, &IRelQueryTable::get_SourceTable);
  // In a join of joins the source side is the innermost source table.
  for (IRelQueryTablePtr inner(sourceSide); inner; inner = IRelQueryTablePtr(sourceSide)) {
    sourceSide = ObjectOf(inner, &IRelQueryTable::get_SourceTable);
  }
  const ITablePtr destinationSide = ObjectOf(join_, &IRelQueryTable::get_DestinationTable);
  syntax_ = SyntaxOf(sourceSide);
  sourceName_ = PrepareSubtypeHelper(sourceSide, source_, filter);
  destinationName_ = PrepareSubtypeHelper(destinationSide, destination_, filter);
}

String RelSubtypeHelper::PrepareSubtypeHelper(ITable* table, SubtypeHelper& helper,
                                              IQueryFilter* filter) {
  if (!syntax_) return {};
  const String datasetName = NameOf(IDatasetPtr(table));
  helper.CreateSubtypeHelper(table, nullptr);
  const String subtypeField = helper.GetSubtypeField();
  if (subtypeField.empty()) return datasetName;

  BString qualified;
  syntax_->QualifyColumnName(datasetName, subtypeField, &qualified);
  int32_t index = -1;
  const ITablePtr joined(join_);
  if (!joined || FAILED(joined->FindField(qualified, &index)) || index == -1) return {};
  helper.subtypeFieldIndex_ = index;
  subtypeField_ = String(qualified);
  if (filter) filter->AddField(qualified);
  return datasetName;
}

SubtypeHelper* RelSubtypeHelper::SideOf(const String& fieldName, String& column) {
  if (!syntax_) return nullptr;
  BString database, owner, table, bare, tablePart;
  if (FAILED(syntax_->ParseColumnName(fieldName, &database, &owner, &table, &bare))) return nullptr;
  syntax_->QualifyTableName(database, owner, table, &tablePart);
  column = String(bare);
  // Exactly as the join names its tables.
  if (!sourceName_.empty() && tablePart.View() == TextView(sourceName_)) return &source_;
  if (!destinationName_.empty() && tablePart.View() == TextView(destinationName_)) {
    return &destination_;
  }
  return nullptr;
}

String RelSubtypeHelper::GetSubtypeValue(IRowPtr row, const String& fieldName, int32_t fieldIndex) {
  String column;
  SubtypeHelper* side = SideOf(fieldName, column);
  return side ? side->GetSubtypeValue(std::move(row), column, fieldIndex) : String();
}

String RelSubtypeHelper::GetSubtypeValue(const Variant& value, const String& fieldName,
                                         int32_t fieldIndex, Variant subtypeCode) {
  String column;
  SubtypeHelper* side = SideOf(fieldName, column);
  return side ? side->GetSubtypeValue(value, column, fieldIndex, std::move(subtypeCode)) : String();
}

Variant RelSubtypeHelper::GetSubtypeCode(const BString& text, const String& fieldName,
                                         int32_t fieldIndex, Variant subtypeCode) {
  String column;
  SubtypeHelper* side = SideOf(fieldName, column);
  return side ? side->GetSubtypeCode(text, column, fieldIndex, std::move(subtypeCode))
              : EmptyCode();
}

bool RelSubtypeHelper::HasSubtypeOrDomain(const String& fieldName) {
  String column;
  if (SubtypeHelper* side = SideOf(fieldName, column)) return side->HasSubtypeOrDomain(column);
  return source_.HasSubtypeOrDomain(fieldName) || destination_.HasSubtypeOrDomain(fieldName);
}

// ---- SubtypeHelperEx

void SubtypeHelperEx::CreateSubtypeHelper(ITable* table, IQueryFilter* filter) {
  if (relHelper_) {
    if (IsSameObject(relHelper_->Join(), table)) return;
    relHelper_.reset();
  }
  if (helper_) {
    if (helper_->Table() == table || IsSameObject(helper_->Table(), table)) return;
    helper_.reset();
  }
  if (!table) return;
  if (Supports<IRelQueryTable>(table)) {
    relHelper_ = std::make_unique<RelSubtypeHelper>();
    relHelper_->CreateSubtypeHelper(table, filter);
  } else {
    helper_ = std::make_unique<SubtypeHelper>();
    helper_->CreateSubtypeHelper(table, filter);
  }
}

String SubtypeHelperEx::GetSubtypeValue(IRowPtr row, const String& fieldName, int32_t fieldIndex) {
  if (helper_) return helper_->GetSubtypeValue(std::move(row), fieldName, fieldIndex);
  if (relHelper_) return relHelper_->GetSubtypeValue(std::move(row), fieldName, fieldIndex);
  return {};
}

String SubtypeHelperEx::GetSubtypeValue(const Variant& value, const String& fieldName,
                                        int32_t fieldIndex, Variant subtypeCode) {
  if (helper_)
    return helper_->GetSubtypeValue(value, fieldName, fieldIndex, std::move(subtypeCode));
  if (relHelper_) {
    return relHelper_->GetSubtypeValue(value, fieldName, fieldIndex, std::move(subtypeCode));
  }
  return {};
}

Variant SubtypeHelperEx::GetSubtypeCode(const BString& text, const String& fieldName,
                                        int32_t fieldIndex, const Variant& subtypeCode) {
  if (helper_) return helper_->GetSubtypeCode(text, fieldName, fieldIndex, subtypeCode);
  if (relHelper_) return relHelper_->GetSubtypeCode(text, fieldName, fieldIndex, subtypeCode);
  return EmptyCode();
}

bool SubtypeHelperEx::HasSubtypeOrDomain(const String& fieldName) {
  if (helper_) return helper_->HasSubtypeOrDomain(fieldName);
  return relHelper_ && relHelper_->HasSubtypeOrDomain(fieldName);
}

String SubtypeHelperEx::GetSubtypeField() const {
  if (helper_) return helper_->GetSubtypeField();
  return relHelper_ ? relHelper_->GetSubtypeField() : String();
}

// ---- Free functions

void QualifyFieldName(ITable* table, const char16_t* fieldName, BSTR* qualified) {
  if (!qualified) return;
  *qualified = nullptr;
  const IDatasetPtr dataset(table);
  if (!dataset) return;
  String name(TextView(fieldName ? fieldName : u""));
  if (const ISQLSyntaxPtr syntax = SyntaxOf(table)) {
    BString database, owner, tablePart, column;
    if (SUCCEEDED(syntax->ParseColumnName(name, &database, &owner, &tablePart, &column)) &&
        tablePart.IsEmpty()) {
      BString full;
      if (SUCCEEDED(syntax->QualifyColumnName(NameOf(dataset), column, &full))) name = String(full);
    }
  }
  *qualified = BString(name).Detach();
}

void AddSubtype(ITable* table, IQueryFilter* filter) {
  const ISubtypesPtr subtypes(table);
  if (!HasSubtypes(subtypes) || !filter) return;
  const String name = TextOf(subtypes, &ISubtypes::get_SubtypeFieldName);
  if (!name.empty()) filter->AddField(name);
}

}  // namespace morvath
