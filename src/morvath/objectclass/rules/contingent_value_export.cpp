// The field groups and contingent values of a class written out as two text tables.

#include <algorithm>
#include <set>
#include <vector>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/contingent_values.h"
#include "morvath/model/classes/field_groups.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/domains.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/field_checker.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/rules/contingent_value_tables.h"
#include "morvath/objectclass/rules/field_groups.h"
#include "morvath/objectclass/schema/schema_edit.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {
namespace {

/// A text table being written: the table, and its one buffer and insert cursor.
struct TextTableWriter {
  // One buffer serves all the rows and nothing clears it between them, so a writer has to set the
  // unused columns to blank as well, or the text of the row before stays in them.
  ITablePtr table;
  IRowBufferPtr buffer;
  ICursorPtr cursor;
};

/// A new table of text columns, but for those that `integers` names, ready for its rows.
HRESULT CreateTextTable(TextView path, const std::vector<String>& columns,
                        const std::set<String>& integers, TextTableWriter& writer) {
  IFeatureWorkspacePtr workspace;
  String file;
  RETURN_IF_FAILED(OpenTextTableFolder(path, &workspace, &file));
  const IFieldsEditPtr fields = MakeFields();
  for (const String& column : columns) {
    RETURN_IF_FAILED(fields->AddField(
        MakeField(column, integers.contains(column) ? qeltFieldTypeInteger : qeltFieldTypeString)));
  }
  // The field names are checked against the workspace that will hold the table. The checked set is
  // used when there is one, else the fields as made; the exports address their cells by position,
  // not by name.
  IFieldCheckerPtr checker;
  RETURN_IF_FAILED(CreateObject(kFieldCheckerClass, &checker));
  RETURN_IF_FAILED(checker->putref_ValidateWorkspace(IWorkspacePtr(workspace)));
  IEnumFieldErrorPtr errors;
  IFieldsPtr validated;
  RETURN_IF_FAILED(checker->Validate(fields, &errors, &validated));
  RETURN_IF_FAILED(workspace->CreateTable(file, validated ? validated : IFieldsPtr(fields),
                                          MakeUID(kObjectClass), nullptr, {}, &writer.table));
  RETURN_IF_FAILED(writer.table->CreateRowBuffer(&writer.buffer));
  return writer.table->Insert(VARIANT_TRUE, &writer.cursor);
}

/// The largest number of fields of a group; -1 without groups.
HRESULT WidestGroup(FdbClass& table, int32_t& widest) {
  // Starts below any real count, so that a group without fields gives 0 and a class without groups
  // gives -1. Both exports fail on -1 before they create a table.
  widest = -1;
  IEnumFieldGroupPtr groups;
  RETURN_IF_FAILED(table.get_FieldGroups(&groups));
  return ForEach(groups, [&](IFieldGroup* group) -> HRESULT {
    int32_t count = -1;
    RETURN_IF_FAILED(group->get_FieldCount(&count));
    widest = std::max(widest, count);
    return S_OK;
  });
}

// The text of a range, which the import splits at the '#': 0.5 to 10 becomes 0.500000#10.000000.
// KeyOf in the import writes the two ends with the same %f, so a change of format has to be made
// in both places, or exported ranges no longer match those that the class holds.
String RangeText(double minimum, double maximum) { return Format(u"%f#%f", minimum, maximum); }

/// The name of a code in the domain of the field at that place of the group; an empty text when
/// the domain has no such code. Fails when the field has no coded-value domain.
HRESULT DescribeCode(FdbClass& table, IFieldGroup* group, int32_t position, int32_t subtype,
                     const VARIANT& code, Variant& description) {
  // Set first, so that a failure further down leaves a blank text for the cell too.
  description = Variant(u"");
  if (!group) return kErrorItemNotFound;
  BString fieldName;
  RETURN_IF_FAILED(group->get_FieldName(position, &fieldName));
  IDomainPtr domain;
  // With subtypes the domain of a field depends on the subtype; without them it is the one on the
  // field itself.
  if (table.Fields().subtype.Exists()) {
    RETURN_IF_FAILED(table.get_Domain(subtype, fieldName, &domain));
  } else if (const IFieldPtr field = FieldNamed(table.Fields().all, fieldName)) {
    domain = ObjectOf(field, &IField::get_Domain);
  } else {
    return kErrorFieldNotFound;
  }
  // Null for a missing domain as well as for one of another kind, so both fail alike.
  const ICodedValueDomainPtr coded(domain);
  if (!coded) return kErrorDomainTypeNotSupported;
  int32_t count = 0;
  RETURN_IF_FAILED(coded->get_CodeCount(&count));
  return ForEachIndex(count, [&](int32_t index) -> HRESULT {
    Variant each;
    RETURN_IF_FAILED(coded->get_Value(index, &each));
    // The domain's code is brought to the type of the code looked for before they are compared, so
    // a 3 held in two integer widths still matches. A code that can't be converted is no match.
    if (FAILED(each.TryChangeType(code.vt)) || !(each == code)) return S_OK;
    BString name;
    RETURN_IF_FAILED(coded->get_Name(index, &name));
    description = Variant(TextView(name));
    // The first match ends the walk.
    return kStopLoop;
  });
}

}  // namespace

// Writes one row for a group: its name, its restriction as true or false, and its fields from
// FIELD1 on in the order of the group, the layout that the import's ReadGroupRow reads.
HRESULT FdbClass::ExportFieldGroupValues(TextView path) {
  int32_t widest = -1;
  RETURN_IF_FAILED(WidestGroup(*this, widest));
  if (widest < 0) return E_FAIL;

  std::vector<String> columns = {u"NAME", u"IS_RESTRICTIVE"};
  // When the widest group has three fields, the table has five columns, the last of them FIELD3.
  for (int32_t k = 1; k <= widest; ++k) columns.push_back(NumberedColumn(u"FIELD", k));
  TextTableWriter target;
  RETURN_IF_FAILED(CreateTextTable(path, columns, {}, target));
  const IRowBufferPtr& buffer = target.buffer;
  const ICursorPtr& cursor = target.cursor;

  IEnumFieldGroupPtr groups;
  RETURN_IF_FAILED(get_FieldGroups(&groups));
  RETURN_IF_FAILED(ForEach(groups, [&](IFieldGroup* group) -> HRESULT {
    RETURN_IF_FAILED(buffer->put_Value(0, Variant(NameOf(group))));
    const bool restrictive = FlagOf(group, &IFieldGroup::get_IsEditingRestricted);
    RETURN_IF_FAILED(buffer->put_Value(1, Variant(restrictive ? u"true" : u"false")));
    int32_t count = 0;
    RETURN_IF_FAILED(group->get_FieldCount(&count));
    for (int32_t k = 0; k < widest; ++k) {
      BString name;
      // Past the group's own count the name stays null, and a blank overwrites what a wider group
      // left in the buffer. With three FIELD columns and a group of two fields, k = 2 blanks
      // column 4.
      if (k < count) RETURN_IF_FAILED(group->get_FieldName(k, &name));
      RETURN_IF_FAILED(buffer->put_Value(2 + k, Variant(TextView(name))));
    }
    Variant id;
    return cursor->InsertRow(buffer, &id);
  }));
  // The insert cursor may still hold rows back, so the export has not succeeded until the flush
  // has.
  return cursor->Flush();
}

// Writes one row for a contingent value. A cell or a row that fails becomes a message under the
// value's ID and the loop goes on, so the caller can get messages next to a success.
HRESULT FdbClass::ExportContingentValues(TextView path, IStringArray** messagesOut) {
  if (!messagesOut) return E_POINTER;
  *messagesOut = nullptr;
  ContingentValueMessages messages;
  RETURN_IF_FAILED(messages.Create());
  int32_t widest = -1;
  RETURN_IF_FAILED(WidestGroup(*this, widest));
  if (widest < 0) return E_FAIL;

  std::vector<String> columns = {u"CAV_ID", u"IS_RETIRED", u"FIELD_GROUP", u"SUBTYPE",
                                 u"SUBTYPE_NAME"};
  for (int32_t k = 1; k <= widest; ++k) {
    // The order of the three stems fixes the offsets 0, 1 and 2 by which the cells are written
    // below.
    for (TextView stem : {u"CV_TYPE", u"CV_VALUE", u"DESCRIPTION"}) {
      columns.push_back(NumberedColumn(stem, k));
    }
  }
  TextTableWriter target;
  RETURN_IF_FAILED(CreateTextTable(path, columns, {u"CAV_ID", u"SUBTYPE"}, target));
  const IRowBufferPtr& buffer = target.buffer;
  const ICursorPtr& cursor = target.cursor;
  IEnumContingentValuePtr values;
  RETURN_IF_FAILED(get_ContingentValues(&values));
  if (!values) return E_FAIL;

  const bool hasSubtypes = fields_->subtype.Exists();
  // The outcome of the value handled last: a later insert replaces it, and the failures of earlier
  // values are found in the messages.
  HRESULT last = S_OK;
  RETURN_IF_FAILED(ForEach(values, [&](IContingentValue* value) -> HRESULT {
    const int32_t id = ValueOf(value, &IContingentValue::get_ID);
    const String groupName = TextOf(value, &IContingentValue::get_FieldGroupName);
    const int32_t subtype = ValueOf(value, &IContingentValue::get_SubtypeCode);
    BString subtypeName;
    // A subtype without a name gets a blank cell. The import reads the code in SUBTYPE and not
    // this name.
    if (hasSubtypes && get_SubtypeName(subtype, &subtypeName) != S_OK) subtypeName.Reset();
    // Pairs each cell with the row that a failure is reported under. For CAV_ID itself that is no
    // row, because the ID is what could not be written.
    const std::pair<int32_t, Variant> heading[] = {
        {kNoRowId, Variant(id)},
        {id, Variant(FlagOf(value, &IContingentValue::get_IsRetired) ? u"true" : u"false")},
        {id, Variant(groupName)},
        {id, Variant(subtype)},
        {id, Variant(TextView(subtypeName))}};
    for (int32_t column = 0; column < 5; ++column) {
      const HRESULT put = buffer->put_Value(column, heading[column].second);
      if (FAILED(put)) {
        messages.Add(heading[column].first, put);
        last = put;
        // Success here means going on with the next value; this one gets no row.
        return S_OK;
      }
    }

    IFieldGroupPtr group;
    // The result is not needed: a group that isn't found stays null, and DescribeCode turns that
    // into a message at the first code.
    FindFieldGroup(groupName, &group);
    const int32_t positions = ValueOf(value, &IContingentValue::get_ValueCount);
    for (int32_t k = 0; k < widest; ++k) {
      Variant type, cell, description;
      if (k < positions) {
        qeltContingentValueType kind = qeltContingentValueAny;
        value->get_ValueType(k, &kind);
        type = Variant(static_cast<int32_t>(kind));
        if (kind == qeltContingentValueCode) {
          value->get_Code(k, &cell);
          const HRESULT described = DescribeCode(*this, group, k, subtype, cell, description);
          // The code itself is still written, with a blank description.
          if (FAILED(described)) messages.Add(id, described);
        } else if (kind == qeltContingentValueRange) {
          double minimum = 0, maximum = 0;
          value->GetRange(k, &minimum, &maximum);
          cell = Variant(RangeText(minimum, maximum));
        }
      }
      // Blanks stand for what a position doesn't have: a value for the types without code or
      // range, a description for a range, and all three cells past the value's own count.
      if (cell.IsEmpty()) cell = Variant(u"");
      if (description.IsEmpty()) description = Variant(u"");
      if (type.IsEmpty()) type = Variant(u"");
      const Variant* cells[] = {std::addressof(type), std::addressof(cell),
                                std::addressof(description)};
      for (int32_t offset = 0; offset < 3; ++offset) {
        // Five heading columns come first, then three for a position. For k = 1 and offset 2 this
        // is column 10, DESCRIPTION2.
        const HRESULT put = buffer->put_Value(5 + 3 * k + offset, *cells[offset]);
        if (FAILED(put)) {
          messages.Add(id, put);
          break;
        }
      }
    }
    Variant inserted;
    last = cursor->InsertRow(buffer, &inserted);
    if (FAILED(last)) messages.Add(id, last);
    return S_OK;
  }));
  // The results of the flush and of the last value are looked at after the messages are handed
  // out, so that a failing export still explains itself. The failure of the last value goes before
  // that of the flush.
  const HRESULT flushed = cursor->Flush();
  RETURN_IF_FAILED(messages.HandOut(messagesOut));
  return FAILED(last) ? last : flushed;
}

}  // namespace morvath
