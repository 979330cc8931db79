// A folder of comma-separated text files as a workspace, each file a table. The first record names
// the columns. A column whose every value is a whole number reads as integers, one whose every
// value is a number as doubles, and any other as text; an empty cell is null. A table can be
// created, searched whole and appended to; each write stores the whole file anew in one step.

#include <string>
#include <vector>

#include "morvath/components/rows/record_table.h"
#include "morvath/core/cursors/feature_cursor_adapter.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/values/uids.h"
#include "morvath/formats/csv/csv_text.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_factory.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/number_text.h"
#include "morvath/platform/framework/time/datetime_format.h"
#include "morvath/platform/os/entry_names.h"
#include "morvath/platform/os/file_system_path.h"
#include "morvath/platform/os/file_system_util.h"

namespace morvath {
namespace {

/// The file of a table: the name as given, with ".csv" when it has no extension.
String FileOf(TextView folder, TextView name) {
  // "roads" in the folder "/data" becomes "/data/roads.csv", while "roads.txt" keeps its
  // extension. Any dot counts as one, wherever it stands.
  String file(name);
  if (file.find(u'.') == String::npos) file += u".csv";
  return String(folder) + u"/" + file;
}

/// What a table of text, or its folder, can't give.
template <class Out>
HRESULT Refused(Out** out) {
  RETURN_IF_FAILED(ClearOut(out));
  return kErrorNotSupported;
}

constexpr TextView kNotText = u"The file is not a table of comma-separated text.";

constexpr TextView kNoFolder = u"The folder of text files does not exist.";

constexpr TextView kNotInFolder = u"The name of a table of text must not leave its folder.";

/// A table's name names a file of the workspace's folder, and no file elsewhere.
HRESULT CheckTableName(TextView name) {
  // Tests the name as the caller gave it, before FileOf joins it to the folder, so it has to run
  // before the disk is touched.
  if (FileSystemUtil::IsNameInFolder(name)) return S_OK;
  return FdaCoreUtil::ChainError(E_INVALIDARG, IFeatureWorkspace::kId, kNotInFolder);
}

// One error for three cases in Load: text that does not parse, a file without a single record, and
// a header with an empty cell.
HRESULT NotText() { return FdaCoreUtil::ChainError(E_FAIL, ITable::kId, kNotText); }

// The text that Store writes for a value. No type is stored with it, so a value comes back as what
// its text looks like: a boolean is written as "true" and is read as text after the file is opened
// again, and so is a date.
String CellText(const VARIANT& value) {
  switch (value.vt) {
    case VT_BSTR:
      return String(TextOf(value));
    case VT_BOOL:
      return value.boolVal ? u"true" : u"false";
    case VT_R4:
    case VT_R8:
      // IsNumberText compares with the result of the same function, so a double is written in the
      // form that a later load looks for: 2.5 is stored as "2.5" and reads as 2.5.
      return NumberToText(Variant(value).AsDouble());
    case VT_DATE:
      return DatetimeFormat::VariantDateToDateStringISO(value.date);
    default:
      return Variant(value).AsString();
  }
}

/// Whether the text is the number's own form, so that reading it as a number keeps every cell's
/// text: "01", "+5", " 5" or "1.50" are codes or labels that a number would change.
template <class Number>
bool IsNumberText(const String& text, const std::optional<Number>& number) {
  // Parses the text and writes the number back: "01" gives 1, whose text is "1", so the two differ
  // and the cell counts as text. A text that does not parse has no number and fails the first
  // test.
  return number && NumberToText(*number) == text;
}

/// What a column's cells hold, judged by all of them.
qeltFieldType TypeOfColumn(const std::vector<Csv::Record>& records, size_t column) {
  // Both type flags start true and can only fall, so a single cell that does not fit decides for
  // the whole column. Cells "7" and "x" clear both at "x" and give text; "0.5" and "2.5" clear
  // `integers` alone and give doubles.
  bool integers = true, numbers = true, any = false;
  for (size_t row = 1; row < records.size(); ++row) {
    // Short records and empty cells say nothing about the type, so a gap in a column of integers
    // leaves it integer. The header, record 0, is not judged at all.
    if (column >= records[row].size() || !records[row][column]) continue;
    any = true;
    const String& text = *records[row][column];
    integers = integers && IsNumberText(text, ParseInt32(text));
    numbers = numbers && IsNumberText(text, ParseDouble(text));
  }
  // Without this test a column of nothing but empty cells would come out as integers, for no cell
  // has cleared the flags.
  if (!any) return qeltFieldTypeString;
  return integers ? qeltFieldTypeInteger : numbers ? qeltFieldTypeDouble : qeltFieldTypeString;
}

// `type` must be what TypeOfColumn gave for this very column. The results of the parsers are
// dereferenced without a test, which holds because that function has already parsed each non-empty
// cell of a numeric column with success.
Variant CellValue(const Csv::Cell& cell, qeltFieldType type) {
  if (!cell) return Variant::Null();
  if (type == qeltFieldTypeInteger) return Variant(*ParseInt32(*cell));
  if (type == qeltFieldTypeDouble) return Variant(*ParseDouble(*cell));
  return Variant(*cell);
}

class TextTable;

/// Walks the rows of a table, or appends to it.
class TextCursor final : public FeatureCursorAdapter {
 public:
  TextCursor(ComPtr<TextTable> table, bool inserting, bool buffering);
  ~TextCursor() override;

  HRESULT get_Fields(IFields** fields) override;
  HRESULT NextRow(IRow** row) override;
  HRESULT InsertRow(IRowBuffer* buffer, VARIANT* id) override;
  HRESULT UpdateRow(IRow*) override { return kErrorNotSupported; }
  HRESULT DeleteRow() override { return kErrorNotSupported; }
  HRESULT Flush() override;

 private:
  ComPtr<TextTable> table_;
  bool inserting_;
  bool buffering_;
  bool pending_ = false;
  size_t position_ = 0;
};

// The whole table is held in memory: Load or Create sets up `rows_`, searches read from it, and
// each write turns all of it into text again. One of the two has to succeed before the object is
// handed out. References run one way, from cursor to table to workspace, and the workspace keeps
// no list of its tables, so the counts form no cycle.
class TextTable final : public Implements<ITable, IDataset> {
 public:
  /// Reads the file; false when it is not comma-separated text.
  HRESULT Load(TextView path, TextView name) {
    path_ = path;
    name_ = name;
    std::string bytes;
    // A file that can't be read, for whatever reason, is reported as a missing table.
    if (!FileSystemUtil::ReadWholeFile(path, &bytes)) return kErrorTableNotFound;
    std::vector<Csv::Record> records;
    if (!Csv::Parse(bytes, records) || records.empty()) return NotText();
    std::vector<IFieldPtr> fields;
    std::vector<qeltFieldType> types;
    for (size_t column = 0; column < records[0].size(); ++column) {
      // An empty header cell would leave a column without a name, so the whole file is refused.
      // The header alone fixes the number of columns.
      if (!records[0][column]) return NotText();
      types.push_back(TypeOfColumn(records, column));
      fields.emplace_back(MakeField(*records[0][column], types.back()));
    }
    RETURN_IF_FAILED(Define(fields));
    for (size_t row = 1; row < records.size(); ++row) {
      const Csv::Record& record = records[row];
      // With three columns, a record of one empty cell is skipped; with one column it is a real
      // row whose value is null, and dropping it would change the row count.
      if (record.size() == 1 && !record[0] && types.size() != 1) continue;  // a blank line
      IRowPtr values;
      RETURN_IF_FAILED(rows_.CreateRow(&values));
      // Bounded on both sides: a short record leaves its last columns as CreateRow made them, and
      // cells beyond the header are not kept.
      for (size_t column = 0; column < types.size() && column < record.size(); ++column) {
        RETURN_IF_FAILED(values->put_Value(static_cast<int32_t>(column),
                                           CellValue(record[column], types[column])));
      }
      RETURN_IF_FAILED(rows_.Append(*values, sources_, nullptr));
    }
    return S_OK;
  }

  HRESULT Create(TextView path, TextView name, IFields* fields) {
    path_ = path;
    name_ = name;
    if (FileSystemUtil::FileExists(path)) return kErrorDatasetAlreadyExists;
    std::vector<IFieldPtr> list;
    RETURN_IF_FAILED(ForEachField(fields, [&](int32_t, IField* field) -> HRESULT {
      if (TypeOf(field) == qeltFieldTypeGeometry || TypeOf(field) == qeltFieldTypeBlob) {
        return kErrorNotSupported;
      }
      list.emplace_back(field);
      return S_OK;
    }));
    RETURN_IF_FAILED(Define(list));
    // Writes a file that holds the header alone, so the table exists on disk before its first row.
    // The field types given here last as long as this object: opened again, a column without
    // values reads as text.
    return Store();
  }

  /// Writes the whole file in one step.
  HRESULT Store() {
    // The complete text is built in memory before the file is touched, so a row that can't be read
    // leaves the file as it was.
    std::string text;
    Csv::Record header;
    ForEachField(rows_.Fields(),
                 [&](int32_t, IField* field) { header.emplace_back(NameOf(field)); });
    Csv::AppendRecord(header, text);
    IRowPtr row;
    RETURN_IF_FAILED(rows_.CreateRow(&row));
    for (size_t position = 0; position < rows_.RowCount(); ++position) {
      RETURN_IF_FAILED(rows_.Read(position, row));
      Csv::Record record;
      for (int32_t column = 0; column < std::ssize(header); ++column) {
        Variant value;
        RETURN_IF_FAILED(row->get_Value(column, &value));
        // A null must become an empty cell and not some text, or it would return as a value and
        // could turn a column of numbers into text.
        record.push_back(value.IsNullOrEmpty() ? Csv::Cell() : Csv::Cell(CellText(value)));
      }
      Csv::AppendRecord(record, text);
    }
    return FileSystemUtil::WriteWholeFile(path_, text) ? S_OK : E_FAIL;
  }

  RecordTable& Rows() { return rows_; }
  std::span<const int32_t> Sources() const { return sources_; }

  // ---- IClass

  HRESULT FindField(TextView name, int32_t* index) override {
    return Answer(index, IndexOfField(rows_.Fields(), name));
  }
  HRESULT get_Fields(IFields** fields) override { return Answer(fields, rows_.Fields()); }
  HRESULT get_Indexes(IIndexes** indexes) override { return Refused(indexes); }
  HRESULT AddField(IField*) override { return kErrorNotSupported; }
  HRESULT DeleteField(IField*) override { return kErrorNotSupported; }
  HRESULT AddIndex(IIndex*) override { return kErrorNotSupported; }
  HRESULT DeleteIndex(IIndex*) override { return kErrorNotSupported; }
  // Rows have no object IDs, so the name of the ID field is empty and GetRow, which takes an ID,
  // is refused.
  HRESULT get_HasOID(VARIANT_BOOL* hasOid) override { return Answer(hasOid, false); }
  HRESULT get_OIDFieldName(BSTR* name) override { return Answer(name, TextView()); }
  HRESULT get_CLSID(IUID** classId) override { return Refused(classId); }
  // A table without an extension is a normal case: these three succeed with null, while Refused
  // returns an error.
  HRESULT get_EXTCLSID(IUID** classId) override { return ClearOut(classId); }
  HRESULT get_Extension(IUnknown** extension) override { return ClearOut(extension); }
  HRESULT get_ExtensionProperties(IPropertySet** properties) override {
    return ClearOut(properties);
  }

  // ---- ITable

  HRESULT CreateRow(IRow** row) override { return Refused(row); }
  HRESULT GetRow(int64_t, IRow** row) override { return Refused(row); }
  HRESULT GetRows(const VARIANT&, VARIANT_BOOL, ICursor** cursor) override {
    return Refused(cursor);
  }
  HRESULT CreateRowBuffer(IRowBuffer** buffer) override {
    // The buffer is a free row with the table's own columns in order, which is what InsertRow
    // expects. It adds nothing to the table until it is passed to an insert cursor.
    IRowPtr row;
    RETURN_IF_FAILED(rows_.CreateRow(&row));
    return Answer(buffer, IRowBufferPtr(row));
  }
  HRESULT UpdateSearchedRows(IQueryFilter*, IRowBuffer*) override { return kErrorNotSupported; }
  HRESULT DeleteSearchedRows(IQueryFilter*) override { return kErrorNotSupported; }
  HRESULT RowCount(IQueryFilter* filter, int64_t* count) override {
    RETURN_IF_FAILED(ClearOut(count));
    RETURN_IF_FAILED(CheckWholeTable(filter));
    return Answer(count, static_cast<int64_t>(rows_.RowCount()));
  }
  HRESULT Search(IQueryFilter* filter, VARIANT_BOOL, ICursor** cursor) override {
    RETURN_IF_FAILED(ClearOut(cursor));
    RETURN_IF_FAILED(CheckWholeTable(filter));
    // Each search has its own position but reads the live rows, so a walk also meets rows appended
    // to this object after it began.
    return Answer(cursor, MakeObject<TextCursor>(ComPtr<TextTable>(this), false, false));
  }
  HRESULT Update(IQueryFilter*, VARIANT_BOOL, ICursor** cursor) override { return Refused(cursor); }
  HRESULT Insert(VARIANT_BOOL useBuffering, ICursor** cursor) override {
    RETURN_IF_FAILED(ClearOut(cursor));
    // With buffering, rows wait in memory until Flush or the end of the cursor. Without it each
    // InsertRow stores the whole file, so adding 1,000 rows writes it 1,000 times.
    return Answer(cursor, MakeObject<TextCursor>(ComPtr<TextTable>(this), true, useBuffering));
  }
  HRESULT Select(IQueryFilter*, qeltSelectionType, qeltSelectionOption, IWorkspace*,
                 ISelectionSet** selection) override {
    return Refused(selection);
  }

  // ---- IDataset

  HRESULT get_Name(BSTR* name) override { return Answer(name, name_); }
  HRESULT get_FullName(IName** name) override { return Refused(name); }
  HRESULT get_BrowseName(BSTR* name) override { return Answer(name, name_); }
  HRESULT put_BrowseName(TextView) override { return kErrorNotSupported; }
  HRESULT get_Type(qeltDatasetType* type) override { return Answer(type, qeltDTTable); }
  HRESULT get_Category(BSTR* category) override { return Answer(category, u"Text File"); }
  HRESULT get_Subsets(IEnumDataset** datasets) override { return Refused(datasets); }
  HRESULT get_Workspace(IWorkspace** workspace) override { return Answer(workspace, workspace_); }
  HRESULT get_PropertySet(IPropertySet** properties) override { return Refused(properties); }
  HRESULT CanCopy(VARIANT_BOOL* can) override { return Answer(can, false); }
  HRESULT Copy(TextView, IWorkspace*, IDataset** copy) override { return Refused(copy); }
  HRESULT CanDelete(VARIANT_BOOL* can) override { return Answer(can, false); }
  HRESULT Delete() override { return kErrorNotSupported; }
  HRESULT CanRename(VARIANT_BOOL* can) override { return Answer(can, false); }
  HRESULT Rename(TextView) override { return kErrorNotSupported; }

  IWorkspacePtr workspace_;

 private:
  /// Only the whole table can be searched: a filter may not select.
  static HRESULT CheckWholeTable(IQueryFilter* filter) {
    // Looks at the where clause alone; other settings of the filter have no effect. A clause is
    // refused and not ignored, as the caller would otherwise take all rows for matching ones.
    return TextOf(filter, &IQueryFilter::get_WhereClause).empty() ? S_OK : kErrorNotSupported;
  }

  HRESULT Define(const std::vector<IFieldPtr>& fields) {
    const IPropertySetPtr renamed = MakePropertySet({});
    RETURN_IF_FAILED(rows_.Define(fields, *renamed));
    sources_.resize(fields.size());
    // Column i of a row goes to column i of the table: three fields give 0, 1, 2. A row passed to
    // Append with this map must therefore have its columns in the table's order.
    for (size_t i = 0; i < sources_.size(); ++i) sources_[i] = static_cast<int32_t>(i);
    return S_OK;
  }

  String path_;
  String name_;
  RecordTable rows_;
  std::vector<int32_t> sources_;
};

TextCursor::TextCursor(ComPtr<TextTable> table, bool inserting, bool buffering)
    : table_(std::move(table)), inserting_(inserting), buffering_(buffering) {}

TextCursor::~TextCursor() {
  // Rows buffered and not yet flushed are stored when the last reference to the cursor goes. A
  // destructor has no result to return, so a caller who must know whether the write succeeded
  // calls Flush first.
  if (pending_) table_->Store();
}

HRESULT TextCursor::get_Fields(IFields** fields) { return table_->get_Fields(fields); }

HRESULT TextCursor::NextRow(IRow** row) {
  RETURN_IF_FAILED(ClearOut(row));
  if (inserting_) return kErrorNotSupported;
  if (position_ >= table_->Rows().RowCount()) return S_FALSE;
  IRowPtr read;
  RETURN_IF_FAILED(table_->Rows().CreateRow(&read));
  RETURN_IF_FAILED(table_->Rows().Read(position_++, read));
  return Answer(row, read);
}

HRESULT TextCursor::InsertRow(IRowBuffer* buffer, VARIANT* id) {
  if (!buffer) return E_POINTER;
  if (!inserting_) return kErrorNotSupported;
  RETURN_IF_FAILED(table_->Rows().Append(*buffer, table_->Sources(), id));
  // Set before Flush, which does nothing without it. If the store then fails, the row stays in
  // memory and the mark stays set, so the next Flush or the destructor tries again.
  pending_ = true;
  return buffering_ ? S_OK : Flush();
}

HRESULT TextCursor::Flush() {
  if (!pending_) return S_OK;
  RETURN_IF_FAILED(table_->Store());
  pending_ = false;
  return S_OK;
}

// Holds no more than the folder's path and caches no tables, so opening one goes to the disk. What
// a folder of text has no counterpart for, such as feature classes, relationship classes and query
// definitions, is refused with a cleared result.
class TextFileWorkspace final : public Implements<IWorkspace, IFeatureWorkspace, IDataset> {
 public:
  explicit TextFileWorkspace(String folder) : folder_(std::move(folder)) {}

  // ---- IFeatureWorkspace

  HRESULT OpenTable(TextView name, ITable** table) override {
    RETURN_IF_FAILED(ClearOut(table));
    RETURN_IF_FAILED(CheckTableName(name));
    // Each call reads the file into a new object, so two openings of one name have separate rows,
    // and neither sees what is appended to the other.
    const auto opened = MakeObject<TextTable>();
    opened->workspace_ = this;
    RETURN_IF_FAILED(opened->Load(FileOf(folder_, name), name));
    return Answer(table, static_cast<ITable*>(opened.Get()));
  }

  HRESULT CreateTable(TextView name, IFields* fields, IUID*, IUID*, TextView,
                      ITable** table) override {
    RETURN_IF_FAILED(ClearOut(table));
    if (!fields || name.empty()) return E_INVALIDARG;
    RETURN_IF_FAILED(CheckTableName(name));
    const auto created = MakeObject<TextTable>();
    created->workspace_ = this;
    RETURN_IF_FAILED(created->Create(FileOf(folder_, name), name, fields));
    return Answer(table, static_cast<ITable*>(created.Get()));
  }

  HRESULT OpenFeatureClass(TextView, IFeatureClass** out) override { return Refused(out); }
  HRESULT CreateFeatureClass(TextView, IFields*, IUID*, IUID*, qeltFeatureType, TextView, TextView,
                             IFeatureClass** out) override {
    return Refused(out);
  }
  HRESULT OpenFeatureDataset(TextView, IFeatureDataset** out) override { return Refused(out); }
  HRESULT CreateFeatureDataset(TextView, ISpatialReference*, IFeatureDataset** out) override {
    return Refused(out);
  }
  HRESULT CreateQueryDef(IQueryDef** out) override { return Refused(out); }
  HRESULT OpenFeatureQuery(TextView, IQueryDef*, IFeatureDataset** out) override {
    return Refused(out);
  }
  HRESULT OpenRelationshipClass(TextView, IRelationshipClass** out) override {
    return Refused(out);
  }
  HRESULT CreateRelationshipClass(TextView, IObjectClass*, IObjectClass*, TextView, TextView,
                                  qeltRelCardinality, qeltRelNotification, VARIANT_BOOL,
                                  VARIANT_BOOL, IFields*, TextView, TextView, TextView, TextView,
                                  IRelationshipClass** out) override {
    return Refused(out);
  }
  HRESULT OpenRelationshipQuery(IRelationshipClass*, VARIANT_BOOL, IQueryFilter*, ISelectionSet*,
                                TextView, ITable** out) override {
    return Refused(out);
  }
  HRESULT OpenExtensionDataset(qeltDatasetType, TextView, IDataset** out) override {
    return Refused(out);
  }

  // ---- IWorkspace

  HRESULT get_ConnectionProperties(IPropertySet** properties) override {
    // The same key that the factory's Open reads, so these properties open this folder again.
    return Answer(properties, MakePropertySet({{u"DATABASE", Variant(folder_)}}));
  }
  HRESULT get_WorkspaceFactory(IWorkspaceFactory** factory) override {
    return CreateObject(kTextFileWorkspaceFactoryClass, factory);
  }
  HRESULT get_Datasets(qeltDatasetType, IEnumDataset** out) override { return Refused(out); }
  HRESULT get_DatasetNames(qeltDatasetType, IEnumDatasetName** out) override {
    return Refused(out);
  }
  HRESULT get_PathName(BSTR* path) override { return Answer(path, folder_); }
  HRESULT get_Type(qeltWorkspaceType* type) override {
    return Answer(type, qeltFileSystemWorkspace);
  }
  HRESULT IsDirectory(VARIANT_BOOL* isDirectory) override { return Answer(isDirectory, true); }
  HRESULT Exists(VARIANT_BOOL* exists) override {
    return Answer(exists, FileSystemPath(folder_).IsDirectory());
  }
  HRESULT ExecuteSQL(TextView) override { return kErrorNotSupported; }

  // ---- IDataset

  HRESULT get_Name(BSTR* name) override { return Answer(name, folder_); }
  HRESULT get_FullName(IName** name) override { return Refused(name); }
  HRESULT get_BrowseName(BSTR* name) override { return Answer(name, folder_); }
  HRESULT put_BrowseName(TextView) override { return kErrorNotSupported; }
  HRESULT get_Type(qeltDatasetType* type) override { return Answer(type, qeltDTContainer); }
  HRESULT get_Category(BSTR* category) override { return Answer(category, u"Text Files"); }
  HRESULT get_Subsets(IEnumDataset** datasets) override { return Refused(datasets); }
  HRESULT get_Workspace(IWorkspace** workspace) override {
    return Answer(workspace, static_cast<IWorkspace*>(this));
  }
  HRESULT get_PropertySet(IPropertySet** properties) override {
    return get_ConnectionProperties(properties);
  }
  HRESULT CanCopy(VARIANT_BOOL* can) override { return Answer(can, false); }
  HRESULT Copy(TextView, IWorkspace*, IDataset** copy) override { return Refused(copy); }
  HRESULT CanDelete(VARIANT_BOOL* can) override { return Answer(can, false); }
  HRESULT Delete() override { return kErrorNotSupported; }
  HRESULT CanRename(VARIANT_BOOL* can) override { return Answer(can, false); }
  HRESULT Rename(TextView) override { return kErrorNotSupported; }

 private:
  String folder_;
};

// Turns a path or a set of connection properties into a workspace. Open takes the path from the
// properties and passes it to OpenFromFile, so paths are trimmed and checked in one place.
class TextFileWorkspaceFactory final : public Implements<IWorkspaceFactory> {
 public:
  HRESULT get_WorkspaceType(qeltWorkspaceType* type) override {
    return Answer(type, qeltFileSystemWorkspace);
  }
  HRESULT GetClassID(IUID** classId) override {
    return Answer(classId, MakeUID(kTextFileWorkspaceFactoryClass));
  }
  HRESULT get_WorkspaceDescription(VARIANT_BOOL plural, BSTR* description) override {
    return Answer(description, plural ? u"Text Files" : u"Text File");
  }
  HRESULT Create(TextView, TextView, IPropertySet*, IWorkspaceName** name) override {
    RETURN_IF_FAILED(ClearOut(name));
    return kErrorNotSupported;
  }
  HRESULT Open(IPropertySet* properties, IWorkspace** workspace) override {
    RETURN_IF_FAILED(ClearOut(workspace));
    if (!properties) return E_INVALIDARG;
    Variant folder;
    RETURN_IF_FAILED(properties->GetProperty(u"DATABASE", &folder));
    return OpenFromFile(folder.AsString(), workspace);
  }
  HRESULT OpenFromFile(TextView path, IWorkspace** workspace) override {
    RETURN_IF_FAILED(ClearOut(workspace));
    String folder(path);
    // Drops closing separators: "/data/csv//" becomes "/data/csv", so FileOf does not double the
    // slash and the workspace's name does not depend on how the path was typed. The size test
    // keeps a lone "/" from becoming empty and then, below, the current directory.
    while (folder.size() > 1 && (folder.back() == u'/' || folder.back() == u'\\')) {
      folder.pop_back();
    }
    if (folder.empty()) folder = u".";
    // Fails at once for a missing folder; otherwise the error would come later, from OpenTable, as
    // a missing table.
    if (!FileSystemPath(folder).IsDirectory()) {
      return FdaCoreUtil::ChainError(E_FAIL, IWorkspaceFactory::kId, kNoFolder);
    }
    return Answer(workspace, static_cast<IWorkspace*>(MakeObject<TextFileWorkspace>(folder).Get()));
  }
  HRESULT IsWorkspace(TextView path, VARIANT_BOOL* isWorkspace) override {
    return Answer(isWorkspace, FileSystemPath(path).IsDirectory());
  }
  HRESULT ContainsWorkspace(TextView, IStringArray*, VARIANT_BOOL* contains) override {
    return Answer(contains, false);
  }
  HRESULT GetWorkspaceName(TextView, IStringArray*, IWorkspaceName** name) override {
    RETURN_IF_FAILED(ClearOut(name));
    return kErrorNotSupported;
  }
  HRESULT ReadConnectionPropertiesFromFile(TextView, IPropertySet** properties) override {
    RETURN_IF_FAILED(ClearOut(properties));
    return kErrorNotSupported;
  }
  HRESULT Copy(IWorkspaceName*, TextView, IWorkspaceName** copy, VARIANT_BOOL* copied) override {
    RETURN_IF_FAILED(ClearOut(copy));
    if (copied) *copied = VARIANT_FALSE;
    return kErrorNotSupported;
  }
  HRESULT Move(IWorkspaceName*, TextView, VARIANT_BOOL* moved) override {
    RETURN_IF_FAILED(Answer(moved, false));
    return kErrorNotSupported;
  }
};

// The initializer runs while the program's static objects are set up, so the factory is registered
// without a call from elsewhere. get_WorkspaceFactory depends on this, as it makes the factory by
// its class ID.
const auto kRegistered = RegisterClass<TextFileWorkspaceFactory>(kTextFileWorkspaceFactoryClass);

}  // namespace
}  // namespace morvath
