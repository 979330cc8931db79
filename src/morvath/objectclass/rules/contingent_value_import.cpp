// Field groups and contingent values read from their two text tables into a class, in one of the
// four ways of importing them.

#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/contingent_values.h"
#include "morvath/model/classes/field_groups.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/errors/workspace.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/rules/contingent_value_tables.h"
#include "morvath/objectclass/rules/contingent_values.h"
#include "morvath/objectclass/rules/field_groups.h"
#include "morvath/objectclass/rules/rules_rollback.h"
#include "morvath/objectclass/schema/schema_edit.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/number_text.h"

namespace morvath {
namespace {

// Nothing when the code has no text form. Both makers of keys then leave the text out, so they
// still agree.
std::optional<String> CodeText(const VARIANT& code) {
  Variant text;
  if (FAILED(VariantChangeType(&text, code, VT_BSTR))) return {};
  return String(TextOf(text));
}

/// Keeps apart what the parts of a key would run together: each goes with its length.
class DuplicateKey {
 public:
  // Without the lengths, "ab" and "c" would give the same key as "a" and "bc"; with them the keys
  // are 2:ab;1:c; and 1:a;2:bc;.
  void Add(TextView part) { text_ += Format(u"%d:%s;", static_cast<int32_t>(part.size()), part); }
  const String& Text() const { return text_; }

 private:
  String text_;
};

// Two questions tell the modes apart: whether the input is compared with what the class holds
// (kWithoutDuplicates and kUnion), and whether the result is written to the class (kReplace and
// kUnion). kCheck does neither.
enum class ImportMode { kCheck, kWithoutDuplicates, kReplace, kUnion };

/// A fatal problem of the input: a column that the import can't do without.
constexpr HRESULT kMissingColumn = kErrorFieldNotFound;

/// One text table, opened and read row by row with its columns found by name.
class TextTable {
 public:
  /// E_FAIL when the folder is no workspace of text files.
  HRESULT Open(TextView path) {
    IFeatureWorkspacePtr workspace;
    String file;
    RETURN_IF_FAILED(OpenTextTableFolder(path, &workspace, &file));
    ITablePtr table;
    RETURN_IF_FAILED(workspace->OpenTable(file, &table));
    IQueryFilterPtr filter;
    RETURN_IF_FAILED(CreateObject(kQueryFilterClass, &filter));
    RETURN_IF_FAILED(table->Search(filter, VARIANT_TRUE, &rows_));
    // Names map to positions in the cursor's rows, which is what get_Value takes.
    return ForEachField(ObjectOf(rows_, &ICursor::get_Fields), [&](int32_t index, IField* field) {
      columns_.try_emplace(NameOf(field), index);
    });
  }

  bool Has(TextView column) const { return columns_.contains(String(column)); }
  /// -1 for a column that the table lacks.
  int32_t IndexOf(TextView column) const {
    const auto found = columns_.find(String(column));
    return found == columns_.end() ? -1 : found->second;
  }
  ICursor* Rows() const { return rows_; }

 private:
  ICursorPtr rows_;
  std::unordered_map<String, int32_t> columns_;  // exact names; the first of a name counts
};

// Letter case doesn't matter; a text other than "true" counts as false.
bool IsTrue(const Variant& cell) { return EqualsNoCase(cell.AsString(), u"true"); }

// One import from start to end. ReadGroups decides which groups are kept and notes their field
// types, ReadValues resolves its rows against them, and Apply writes what both kept. The members
// gather state along the way, so an object serves a single Run.
class ContingentValueImport {
 public:
  ContingentValueImport(FdbClass& table, ImportMode mode) : table_(table), mode_(mode) {}

  HRESULT Run(TextView groupsPath, TextView valuesPath, IEnumFieldGroup** groupsOut,
              IContingentValueSet** valuesOut, IStringArray** messagesOut) {
    // The later steps compare with the class's groups and values or change them, so these have to
    // be read first. A check does neither.
    if (mode_ != ImportMode::kCheck) {
      RETURN_IF_FAILED(table_.ContingentValues().ReadContingentValues());
    }
    RETURN_IF_FAILED(messages_.Create());
    // Groups come before values, since a value is attached to its group by name.
    const HRESULT groupsRead = ReadGroups(groupsPath);
    // A missing column ends the import, but the caller still gets the messages, the last of which
    // names the column. Other failures return without them.
    if (groupsRead == kMissingColumn) {
      RETURN_IF_FAILED(messages_.HandOut(messagesOut));
      return kMissingColumn;
    }
    RETURN_IF_FAILED(groupsRead);
    const auto enumerator =
        MakeObject<SimpleEnumerator2<IEnumFieldGroup, IFieldGroup>>(keptInFileOrder_);
    if (!enumerator) return E_OUTOFMEMORY;
    // Handed out before the values are read, so the caller can hold groups even when the rest
    // fails.
    RETURN_IF_FAILED(Answer(groupsOut, enumerator));

    const HRESULT valuesRead = ReadValues(valuesPath);
    if (valuesRead == kMissingColumn) {
      RETURN_IF_FAILED(messages_.HandOut(messagesOut));
      return kMissingColumn;
    }
    RETURN_IF_FAILED(valuesRead);
    RETURN_IF_FAILED(Answer(valuesOut, newSet_));
    // Handed out ahead of Apply, so the messages are there even if that fails. Messages about
    // single rows don't hold Apply back: the rows that were kept go in without the others.
    RETURN_IF_FAILED(messages_.HandOut(messagesOut));
    return mode_ == ImportMode::kReplace || mode_ == ImportMode::kUnion ? Apply() : S_OK;
  }

 private:
  // The modes in which a group or value that the class already has is treated differently from a
  // new one.
  bool LooksAtClass() const {
    return mode_ == ImportMode::kUnion || mode_ == ImportMode::kWithoutDuplicates;
  }

  // ---- The field-group file

  HRESULT ReadGroups(TextView path) {
    TextTable file;
    const HRESULT opened = file.Open(path);
    if (FAILED(opened)) return opened;
    int32_t number = 0;
    // Rows are numbered from 1 in the order of reading, and the messages carry that number.
    return ForEachRow(file.Rows(), [&](IRow* row) { return ReadGroupRow(file, *row, ++number); });
  }

  // Reads one group and decides whether it is kept. S_OK after a message means that this row is
  // dropped and the next one is read; a failure ends the whole import.
  HRESULT ReadGroupRow(const TextTable& file, IRow& row, int32_t number) {
    IFieldGroupEditPtr group;
    RETURN_IF_FAILED(CreateObject(kFieldGroupClass, &group));
    Variant cell;
    if (!file.Has(u"NAME")) return Fatal(number, u"NAME");
    if (!ReadCell(row, file.IndexOf(u"NAME"), number, u"NAME", cell, true)) return S_OK;
    const String name = cell.AsString();

    IFieldGroupPtr existing;
    if (LooksAtClass()) RETURN_IF_FAILED(table_.FindFieldGroup(name, &existing));
    // A name that the class already uses is not validated again. In kCheck and kReplace the class
    // isn't asked, so there the name goes through validation in any case.
    if (!existing) {
      if (const HRESULT valid = ValidateNameWithSqlSyntax(table_, name); FAILED(valid)) {
        messages_.Add(number, valid, u"NAME");
        return S_OK;
      }
    }
    RETURN_IF_FAILED(group->put_Name(name));
    // The name counts as seen before the rest of the row is checked, so a second row of the same
    // name is refused even when the first is dropped later.
    if (!namesSeen_.insert(name).second) {
      messages_.Add(number, kErrorDuplicateName);
      return S_OK;
    }

    if (!file.Has(u"IS_RESTRICTIVE")) return Fatal(number, u"IS_RESTRICTIVE");
    if (!ReadCell(row, file.IndexOf(u"IS_RESTRICTIVE"), number, u"IS_RESTRICTIVE", cell, false)) {
      return S_OK;
    }
    // A blank cell means restricted. This differs from IS_RETIRED in the other table, where a
    // blank means not retired.
    RETURN_IF_FAILED(
        group->put_IsEditingRestricted(ToVariantBool(cell.IsNullOrEmpty() || IsTrue(cell))));

    std::vector<String> existingFields;
    if (existing) {
      RETURN_IF_FAILED(ForEach(ObjectOf(existing, &IFieldGroup::get_FieldNames),
                               [&](TextView field) { existingFields.emplace_back(field); }));
    }
    if (!file.Has(u"FIELD1")) return Fatal(number, u"FIELD1");
    bool failed = false;   // a read or a field that went wrong
    bool differs = false;  // fields other than those of the class's group
    size_t compared = 0;
    // The columns are read up to the first gap in the numbers: with FIELD1, FIELD2 and FIELD4, the
    // last is not read.
    for (int32_t k = 1; file.Has(NumberedColumn(u"FIELD", k)) && !failed; ++k) {
      const String column = NumberedColumn(u"FIELD", k);
      if (const HRESULT read = row.get_Value(file.IndexOf(column), &cell); FAILED(read)) {
        messages_.Add(number, read, column);
        failed = true;
        break;
      }
      // A blank cell is passed over and the fields after it move up, so positions count the fields
      // of the group and not the columns.
      if (cell.vt == VT_NULL || cell.vt == VT_EMPTY) continue;
      const String fieldName = cell.AsString();
      if (const HRESULT added = group->AddField(fieldName); FAILED(added)) {
        messages_.Add(number, added);
        failed = true;
        break;
      }
      int32_t index = -1;
      HRESULT found = table_.FindField(fieldName, &index);
      // A lookup can succeed and still give no index, which is an error here too.
      if (SUCCEEDED(found) && index < 0) found = kErrorFieldNotFound;
      if (FAILED(found)) {
        messages_.Add(number, found);
        failed = true;
        break;
      }
      // Noted by position in the group, and also for groups that are not kept in the end:
      // ReadValueRow needs the types for values whose group is taken from the class.
      fieldTypes_[name].push_back(TypeOf(FieldAt(table_.Fields().all, index)));
      // The fields are compared in order and without regard to letter case. If the class has A, B
      // and the row says A, C, the second comparison fails; the same fields in another order
      // differ as well.
      if (existing && !differs) {
        const bool same =
            compared < existingFields.size() && EqualsNoCase(existingFields[compared], fieldName);
        ++compared;
        if (!same) {
          differs = true;
          if (mode_ != ImportMode::kWithoutDuplicates) {
            messages_.Add(number, kErrorFieldGroupMismatch, name);
            break;
          }
          // Without duplicates a group of other fields is kept, so it is read whole.
        }
      }
    }
    const int32_t count = ValueOf(group, &IFieldGroup::get_FieldCount);
    bool inError = failed || differs;
    if (count == 0) {
      messages_.Add(number, kErrorFieldsEmpty, name);
      // The row can also be a mere beginning of the class's group: with A, B in the row and A, B,
      // C in the class nothing differed, but compared stops at 2 of 3.
      inError = true;
    } else if (!inError && existing && compared < existingFields.size() &&
               !existingFields[compared].empty()) {
      if (mode_ != ImportMode::kWithoutDuplicates) {
        messages_.Add(number, kErrorFieldGroupMismatch, name);
      }
      inError = true;
    }

    // A group new to the class is kept when it has no error. For a name that the class has, kUnion
    // keeps the row without inError and kWithoutDuplicates the row with it, the flag that
    // differing fields set. With A, B in the class, a row A, C is thus kept by kWithoutDuplicates
    // and refused by kUnion, and a row A, B the other way round.
    const bool keep = !existing ? !inError
                                : (inError ? mode_ == ImportMode::kWithoutDuplicates
                                           : mode_ != ImportMode::kWithoutDuplicates);
    if (keep) {
      keptByName_.emplace(name, group);
      keptInFileOrder_.emplace_back(group);
    }
    return S_OK;
  }

  // ---- The contingent-value file

  HRESULT ReadValues(TextView path) {
    RETURN_IF_FAILED(CreateObject(kContingentValueSetClass, &newSet_));
    // Settled once, before the rows, because it decides whether SUBTYPE is read at all.
    hasSubtypes_ = table_.Fields().subtype.Exists();
    // Starting with the keys of the class's own values makes a row that repeats one of them count
    // as a duplicate, just like a row that repeats an earlier row.
    if (LooksAtClass()) {
      IEnumContingentValuePtr existing;
      RETURN_IF_FAILED(table_.get_ContingentValues(&existing));
      RETURN_IF_FAILED(
          ForEach(existing, [&](IContingentValue* value) { keys_.insert(KeyOf(*value)); }));
    }
    TextTable file;
    const HRESULT opened = file.Open(path);
    if (FAILED(opened)) return opened;
    int32_t number = 0;
    return ForEachRow(file.Rows(), [&](IRow* row) { return ReadValueRow(file, *row, ++number); });
  }

  // Builds one value and, in step with it, the key that tells duplicates apart. The parts of the
  // key and their order have to stay the same as in KeyOf, or values that the class holds are no
  // longer recognised.
  HRESULT ReadValueRow(const TextTable& file, IRow& row, int32_t number) {
    IContingentValueEditPtr value;
    RETURN_IF_FAILED(CreateObject(kContingentValueClass, &value));
    DuplicateKey key;
    Variant cell;
    if (!file.Has(u"FIELD_GROUP")) return Fatal(number, u"FIELD_GROUP");
    if (!ReadCell(row, file.IndexOf(u"FIELD_GROUP"), number, u"FIELD_GROUP", cell, true)) {
      return S_OK;
    }
    const String groupName = cell.AsString();
    IFieldGroupPtr group;
    bool fromFile = false;
    // A group kept from the file comes first. The class's own group is a fallback in
    // kWithoutDuplicates, where a group equal to the class's was not kept. In the other modes, a
    // value whose group was refused or is absent from the file gets a message and is dropped.
    if (const auto kept = keptByName_.find(groupName); kept != keptByName_.end()) {
      group = kept->second;
      fromFile = true;
    } else if (mode_ == ImportMode::kWithoutDuplicates) {
      RETURN_IF_FAILED(table_.FindFieldGroup(groupName, &group));
    }
    if (!group) {
      messages_.Add(number, kErrorItemNotFound, groupName);
      return S_OK;
    }
    RETURN_IF_FAILED(value->putref_FieldGroup(group));
    key.Add(groupName);

    if (!file.Has(u"IS_RETIRED")) return Fatal(kNoRowId, u"IS_RETIRED");
    if (!ReadCell(row, file.IndexOf(u"IS_RETIRED"), number, u"IS_RETIRED", cell, false)) {
      return S_OK;
    }
    // Not part of the key: two values that differ in this flag alone are duplicates.
    RETURN_IF_FAILED(value->put_IsRetired(ToVariantBool(IsTrue(cell))));

    // Stays 0 for a class without subtypes, whose SUBTYPE column is not looked at.
    int32_t subtype = 0;
    if (hasSubtypes_) {
      if (!file.Has(u"SUBTYPE")) return Fatal(kNoRowId, u"SUBTYPE");
      if (!ReadCell(row, file.IndexOf(u"SUBTYPE"), number, u"SUBTYPE", cell, false)) return S_OK;
      // A column that holds one text holds only texts, so a text is numeric when it is a number.
      const std::optional<int32_t> code =
          cell.vt == VT_BSTR ? ParseInt32(TextOf(cell)) : ToInt32(cell);
      if (cell.IsNullOrEmpty() || !code) {
        messages_.Add(number,
                      cell.IsNullOrEmpty() ? kErrorSubtypeCodeMissing : kErrorSubtypeCodeInvalid,
                      u"SUBTYPE");
        return S_OK;
      }
      subtype = *code;
    }
    RETURN_IF_FAILED(value->put_SubtypeCode(subtype));
    key.Add(Format(u"%d", subtype));

    if (!file.Has(u"CV_TYPE1") || !file.Has(u"CV_VALUE1")) return Fatal(kNoRowId, u"CV_TYPE1");
    // For a group that had no row in the file this is an empty list, and its codes are then passed
    // on as they were read.
    const std::vector<qeltFieldType>& types = fieldTypes_[groupName];
    // Ends at the first number for which either of the two columns is lacking.
    for (int32_t k = 1;
         file.Has(NumberedColumn(u"CV_TYPE", k)) && file.Has(NumberedColumn(u"CV_VALUE", k)); ++k) {
      const int32_t position = k - 1;
      Variant type, content;
      for (const auto& [column, target] :
           {std::pair{NumberedColumn(u"CV_TYPE", k), std::addressof(type)},
            std::pair{NumberedColumn(u"CV_VALUE", k), std::addressof(content)}}) {
        if (const HRESULT read = row.get_Value(file.IndexOf(column), target); FAILED(read)) {
          messages_.Add(number, read, column);
          return S_OK;
        }
      }
      // A blank type leaves the position unset and out of the key.
      if (type.vt == VT_NULL || type.vt == VT_EMPTY) continue;
      // The position goes in with its mark, so that the same content at another position, after a
      // blank, gives another key.
      key.Add(Format(u"@%d", position));
      switch (type.AsInt32(0)) {
        case qeltContingentValueAny:
          RETURN_IF_FAILED(value->SetAny(position));
          // The digits 1 to 4 in this switch stand where KeyOf writes the number of the type, so
          // they have to agree with the values of the enumeration.
          key.Add(u"1");
          break;
        case qeltContingentValueNull:
          RETURN_IF_FAILED(value->SetNull(position));
          key.Add(u"2");
          break;
        case qeltContingentValueCode: {
          // A column of digits can be read as numbers. For a text field the code is turned back
          // into text, so that 12 is stored as "12".
          if (position < std::ssize(types) && types[position] == qeltFieldTypeString) {
            content.TryChangeType(VT_BSTR);
          }
          RETURN_IF_FAILED(value->SetCode(position, content));
          key.Add(u"3");
          if (const std::optional<String> text = CodeText(content)) key.Add(*text);
          break;
        }
        case qeltContingentValueRange: {
          // Takes apart the text that the export writes: in 0.500000#10.000000 the mark is at 8,
          // the minimum is what stands before it and the maximum what follows.
          const String text = content.AsString();
          const size_t mark = text.find(u'#');
          if (mark == String::npos) {
            messages_.Add(number, kErrorInvalidRangeValue, text);
            return S_OK;
          }
          const String minimum = text.substr(0, mark), maximum = text.substr(mark + 1);
          // An end that is no number is read as 0, while the key below takes the text as it stands
          // in the cell.
          RETURN_IF_FAILED(
              value->SetRange(position, ToDoubleOrZero(minimum), ToDoubleOrZero(maximum)));
          key.Add(u"4");
          key.Add(minimum);
          key.Add(maximum);
          break;
        }
        default:
          // A type that matches none of the cases drops the whole value, not just this position.
          messages_.Add(number, kErrorInvalidRangeValue);
          return S_OK;
      }
    }

    // A known key drops the value, with no message. In kWithoutDuplicates a value whose group was
    // kept from the file stays even so, since it belongs to a group that is handed out along with
    // it.
    const bool isNew = keys_.insert(key.Text()).second;
    if (isNew || (fromFile && mode_ == ImportMode::kWithoutDuplicates)) {
      RETURN_IF_FAILED(newSet_->Add(value));
      keptValues_.emplace_back(value);
    }
    return S_OK;
  }

  static double ToDoubleOrZero(TextView text) { return Variant(text).AsDouble(0); }

  /// The key of a value that the class holds, written as the export writes its cells.
  String KeyOf(IContingentValue& value) {
    // The same parts in the same order as in ReadValueRow: group, subtype, then for a position its
    // mark, its type and its content.
    DuplicateKey key;
    key.Add(TextOf(&value, &IContingentValue::get_FieldGroupName));
    key.Add(Format(u"%d", ValueOf(&value, &IContingentValue::get_SubtypeCode)));
    const int32_t count = ValueOf(&value, &IContingentValue::get_ValueCount);
    for (int32_t position = 0; position < count; ++position) {
      qeltContingentValueType type = qeltContingentValueAny;
      // Left out of the key, as ReadValueRow leaves out a position with a blank type.
      if (FAILED(value.get_ValueType(position, &type))) continue;
      key.Add(Format(u"@%d", position));
      key.Add(Format(u"%d", static_cast<int32_t>(type)));
      if (type == qeltContingentValueCode) {
        Variant code;
        value.get_Code(position, &code);
        if (const std::optional<String> text = CodeText(code)) key.Add(*text);
      } else if (type == qeltContingentValueRange) {
        double minimum = 0, maximum = 0;
        value.GetRange(position, &minimum, &maximum);
        // The %f of the export's RangeText, because the key of a row holds the range as the file
        // spells it: 0.5 has to appear as 0.500000.
        key.Add(Format(u"%f", minimum));
        key.Add(Format(u"%f", maximum));
      }
    }
    return key.Text();
  }

  // ---- Applying

  /// Empties and fills in one transaction; a failure puts the class's groups and values back.
  HRESULT Apply() {
    ClassContingentValues& contingent = table_.ContingentValues();
    KeepRulesUntilRollback(table_);
    // Declared before the edit and so destroyed after it: the failure handler holds a reference to
    // the snapshot, which must outlive the edit.
    ContingentValuesSnapshot before = contingent.Snapshot();
    SchemaEdit edit(table_);
    // The transaction covers the database, while this covers the groups and values in memory. It
    // is registered before the first change.
    edit.OnFailure([&contingent, &before] { contingent.Restore(before); });
    const HRESULT started = edit.StartTransaction();
    RETURN_IF_FAILED(started);
    // Both collections are emptied, and the emptied groups stored in the definition, before
    // anything from the file is added. Old names can't get in the way of new ones then.
    if (mode_ == ImportMode::kReplace) {
      RETURN_IF_FAILED(contingent.groups->RemoveAll());
      RETURN_IF_FAILED(contingent.values->RemoveAll());
      RETURN_IF_FAILED(StoreFieldGroupsInDefinition(table_));
    }
    for (const auto& [name, group] : keptByName_) {
      const HRESULT added = table_.AddFieldGroup(group);
      // In a union the name may well exist: ReadGroupRow kept the row because its fields equal
      // those of the class's group. In the other mode that applies, this is a failure.
      if (FAILED(added) && !(mode_ == ImportMode::kUnion && added == kErrorNameAlreadyExists)) {
        return added;
      }
    }
    for (const IContingentValuePtr& value : keptValues_) {
      RETURN_IF_FAILED(contingent.values->Add(value));
    }
    // Adding changed the collections in memory; this call and the next write the result out,
    // inside the transaction.
    RETURN_IF_FAILED(table_.UpdatePersistedCatalogItem());
    RETURN_IF_FAILED(contingent.WriteContingentValues());
    RETURN_IF_FAILED(edit.Commit());
    // The start may have succeeded with a code other than S_OK, and the caller gets that code.
    return started;
  }

  // ---- Cells and messages

  /// False, after a message, when the cell can't be read or, if `required`, holds nothing.
  bool ReadCell(IRow& row, int32_t index, int32_t number, TextView column, Variant& cell,
                bool required) {
    const HRESULT read = row.get_Value(index, &cell);
    if (FAILED(read)) {
      messages_.Add(number, read, column);
      return false;
    }
    // A blank cell that isn't required is handed back as it is, since its meaning depends on the
    // column: restricted, not retired, or an error that the caller reports for SUBTYPE.
    if (required && cell.IsNullOrEmpty()) {
      messages_.Add(number, kErrorFieldRequired, column);
      return false;
    }
    return true;
  }

  // Adds the message and returns the one code on which Run still hands the messages out, so
  // callers return it at once. Columns are looked for as rows are read, so a table without rows is
  // not examined.
  HRESULT Fatal(int32_t number, TextView column) {
    messages_.Add(number, kMissingColumn, column);
    return kMissingColumn;
  }

  FdbClass& table_;
  const ImportMode mode_;
  ContingentValueMessages messages_;
  std::map<String, IFieldGroupPtr> keptByName_;  // by the code units of the name
  std::vector<IFieldGroupPtr> keptInFileOrder_;
  // Includes the names of rows that were dropped after the name was accepted.
  std::set<String> namesSeen_;
  std::unordered_map<String, std::vector<qeltFieldType>> fieldTypes_;
  bool hasSubtypes_ = false;
  // The keys of the values kept so far and, in the modes that compare, of the values in the class.
  std::set<String> keys_;
  // The values of newSet_ once more, in the order of the file, for Apply to go through.
  std::vector<IContingentValuePtr> keptValues_;
  IContingentValueSetPtr newSet_;
};

HRESULT ImportContingentValuesHelper(FdbClass& table, TextView groupsPath, TextView valuesPath,
                                     ImportMode mode, IEnumFieldGroup** groups,
                                     IContingentValueSet** values, IStringArray** messages) {
  // The results are cleared after this check, so a failure from here on leaves null in those that
  // were not reached.
  if (!groups || !values || !messages) return E_POINTER;
  *groups = nullptr;
  *values = nullptr;
  *messages = nullptr;
  return ContingentValueImport(table, mode).Run(groupsPath, valuesPath, groups, values, messages);
}

}  // namespace

// A dry run: the results show what the two tables hold, and the class's groups and values are
// neither compared nor changed.
HRESULT FdbClass::ImportContingentValues(TextView groupsPath, TextView valuesPath,
                                         IEnumFieldGroup** groups, IContingentValueSet** values,
                                         IStringArray** messages) {
  return ImportContingentValuesHelper(*this, groupsPath, valuesPath, ImportMode::kCheck, groups,
                                      values, messages);
}

// Hands out what the tables would add to the class, together with groups whose fields differ from
// the class's group of that name, and leaves it to the caller to do something with them.
HRESULT FdbClass::ImportContingentValuesWithoutDuplicates(TextView groupsPath, TextView valuesPath,
                                                          IEnumFieldGroup** groups,
                                                          IContingentValueSet** values,
                                                          IStringArray** messages) {
  return ImportContingentValuesHelper(*this, groupsPath, valuesPath, ImportMode::kWithoutDuplicates,
                                      groups, values, messages);
}

// Adds the new groups and values to those of the class. A group whose name exists with other
// fields is refused with a message, and so are its values.
HRESULT FdbClass::ImportContingentValuesAndUnionExisting(TextView groupsPath, TextView valuesPath,
                                                         IEnumFieldGroup** groups,
                                                         IContingentValueSet** values,
                                                         IStringArray** messages) {
  return ImportContingentValuesHelper(*this, groupsPath, valuesPath, ImportMode::kUnion, groups,
                                      values, messages);
}

// The class's groups and values give way to those of the tables. Rows refused with a message are
// missing from the class afterwards, because the old content is removed all the same.
HRESULT FdbClass::ImportContingentValuesAndReplaceExisting(TextView groupsPath, TextView valuesPath,
                                                           IEnumFieldGroup** groups,
                                                           IContingentValueSet** values,
                                                           IStringArray** messages) {
  return ImportContingentValuesHelper(*this, groupsPath, valuesPath, ImportMode::kReplace, groups,
                                      values, messages);
}

}  // namespace morvath
