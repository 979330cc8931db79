// Adding, deleting and altering the fields of a table.
//
// SQLite adds, drops and renames a column in place. Any other change of a column is made by
// building the table anew beside the old one and putting it in the old one's place, in one
// transaction, with its indexes and the highest object id that it ever handed out.

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morvath/catalog/per_kind/classes/attribute_rule_records.h"
#include "morvath/catalog/per_kind/classes/field_info_records.h"
#include "morvath/catalog/per_kind/classes/field_records.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/queries/table_probes.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/class_record.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/errors/tables.h"
#include "morvath/objectclass/editing/object_pool.h"
#include "morvath/objectclass/editing/pending_changes.h"
#include "morvath/objectclass/editing/spatial_cache.h"
#include "morvath/objectclass/opening/capabilities.h"
#include "morvath/objectclass/opening/class_metadata.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/rules/default_values.h"
#include "morvath/objectclass/rules/field_groups.h"
#include "morvath/objectclass/schema/editor_tracking.h"
#include "morvath/objectclass/schema/field_alteration.h"
#include "morvath/objectclass/schema/fields_and_indexes.h"
#include "morvath/objectclass/schema/schema_edit.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/variant.h"
#include "morvath/storage/sqlite/editing/edit_journal.h"
#include "morvath/storage/sqlite/engine/database.h"
#include "morvath/storage/sqlite/engine/sql_text.h"
#include "morvath/storage/sqlite/schema/indexes.h"
#include "morvath/storage/sqlite/tables/sqlite_table.h"

namespace morvath::sqlite {
namespace {

constexpr TextView kRebuildEnding = u"$rebuild";
constexpr TextView kDefaultGlobalIdName = u"GlobalID";

/// Takes the class's schema lock back to shared when the alteration took it.
class LockRelease {
 public:
  explicit LockRelease(FdbClass& table) : table_(table) {}
  LockRelease(const LockRelease&) = delete;
  LockRelease& operator=(const LockRelease&) = delete;
  ~LockRelease() {
    if (locked) table_.ChangeSchemaLock(qeltSharedSchemaLock);
  }

  bool locked = false;

 private:
  FdbClass& table_;
};

HRESULT ReadTexts(Database& database, const std::string& sql, TextView parameter,
                  std::vector<std::string>& texts) {
  Statement statement;
  RETURN_IF_FAILED(database.Prepare(sql, statement));
  const std::string bound = ToUtf8(parameter);
  statement.BindText(1, bound);
  return statement.ForEachRow([&] {
    texts.emplace_back(statement.Column(0).Text());
    return S_OK;
  });
}

/// Puts the new table in the old one's place under its name. Views and triggers of other tables
/// name the table, and so hold for the new one as they stand: SQLite's usual renaming would
/// first look for the table in them and, finding none, refuse.
HRESULT TakePlaceOf(Database& database, const std::string& aside, const std::string& table) {
  RETURN_IF_FAILED(database.Execute("PRAGMA legacy_alter_table = ON"));
  const HRESULT renamed = database.Execute("ALTER TABLE " + aside + " RENAME TO " + table);
  const HRESULT restored = database.Execute("PRAGMA legacy_alter_table = OFF");
  return FAILED(renamed) ? renamed : restored;
}

/// Gives the table `columns`, each filled from the expression of the same place in `sources`,
/// keeping its indexes and triggers, and whatever else names it. Must run inside a transaction.
HRESULT RebuildTable(Database& database, TextView name, const Columns& columns,
                     const std::vector<std::string>& sources) {
  // The indexes and triggers go with the old table, and so are made again on the new one.
  std::vector<std::string> dependents;
  RETURN_IF_FAILED(ReadTexts(database,
                             "SELECT sql FROM sqlite_schema WHERE type IN ('index', 'trigger') "
                             "AND tbl_name = ? AND sql IS NOT NULL ORDER BY type, rowid",
                             name, dependents));
  std::vector<std::string> sequence;
  RETURN_IF_FAILED(
      ReadTexts(database, "SELECT seq FROM sqlite_sequence WHERE name = ?", name, sequence));

  const std::string table = QuoteName(name);
  const std::string aside = QuoteName(name + kRebuildEnding);
  std::string definitions;
  std::string targets;
  std::string values;
  for (size_t i = 0; i < columns.size(); ++i) {
    AppendItem(definitions, DefinitionOf(columns[i]));
    AppendItem(targets, QuoteName(columns[i].name));
    AppendItem(values, sources[i]);
  }
  RETURN_IF_FAILED(database.Execute("CREATE TABLE " + aside + " (" + definitions + ")"));
  RETURN_IF_FAILED(database.Execute("INSERT INTO " + aside + " (" + targets + ") SELECT " + values +
                                    " FROM " + table));
  RETURN_IF_FAILED(database.Execute("DROP TABLE " + table));
  RETURN_IF_FAILED(TakePlaceOf(database, aside, table));
  for (const std::string& dependent : dependents) RETURN_IF_FAILED(database.Execute(dependent));
  if (sequence.empty()) return S_OK;
  // Ids are never handed out twice, not even those of rows deleted before the rebuild.
  Statement update;
  RETURN_IF_FAILED(database.Prepare(
      "UPDATE sqlite_sequence SET seq = max(seq, CAST(? AS INTEGER)) WHERE name = ?", update));
  const std::string bound = ToUtf8(name);
  update.BindText(1, sequence.front());
  update.BindText(2, bound);
  const HRESULT updated = update.Step();
  return FAILED(updated) ? updated : S_OK;
}

std::string CastTo(const Column& column) {
  const std::string name = QuoteName(column.name);
  switch (column.type) {
    case qeltFieldTypeSmallInteger:
    case qeltFieldTypeInteger:
    case qeltFieldTypeBigInteger:
      return "CAST(" + name + " AS INTEGER)";
    case qeltFieldTypeSingle:
    case qeltFieldTypeDouble:
      return "CAST(" + name + " AS REAL)";
    case qeltFieldTypeString:
      return column.length > 0
                 ? "substr(CAST(" + name + " AS TEXT), 1, " + std::to_string(column.length) + ")"
                 : "CAST(" + name + " AS TEXT)";
    default:
      return name;
  }
}

}  // namespace

namespace {

/// The same columns, whatever their order, each of the same name, type and length.
bool HaveSameColumns(const TableSchema& a, const TableSchema& b) {
  const auto sameColumn = [](const Column& x, const Column& y) {
    return EqualsNoCase(x.name, y.name) && x.type == y.type && x.length == y.length;
  };
  return a.columns.size() == b.columns.size() &&
         std::ranges::all_of(a.columns, [&](const Column& column) {
           return std::ranges::any_of(
               b.columns, [&](const Column& other) { return sameColumn(column, other); });
         });
}

}  // namespace

HRESULT SqliteTable::MatchesStoredTable(bool& matches) {
  matches = false;
  TableSchema stored;
  const HRESULT described = workspace_->DescribeTable(schema_.name, stored);
  if (described == kErrorTableNotFound) return S_OK;
  RETURN_IF_FAILED(described);
  if (!HaveSameColumns(schema_, stored)) return S_OK;

  IObjectClassRecordPtr record;
  IDataElementPtr definition;
  Variant extensionProperties;
  const HRESULT registered =
      workspace_->ReadClassRecord(schema_.name, false, &record, &definition, &extensionProperties);
  RETURN_IF_FAILED(registered);
  const ClassIdentity& identity = Identity();
  if (registered == S_FALSE) {
    matches = identity.objectClassId < 0;
    return S_OK;
  }
  // Neither the ids of the older tables nor those of the item catalog are given out again.
  matches = ValueOf(record, &IObjectClassRecord::get_ObjectClassID, -1) == identity.objectClassId &&
            ValueOf(record, &IObjectClassRecord::get_CatalogID) == identity.catalogId;
  // The class holds its record as it read it, and what it changed itself: rules, editor tracking,
  // subtypes, defaults and domains added or changed by another connection meanwhile would not be
  // applied to what it writes.
  // What was kept stays until the reconnection has retired what it found changed: one that fails
  // before leaves it for the next one.
  if (!matches || !recordsAtDisconnection_) return S_OK;
  std::string now;
  RETURN_IF_FAILED(ReadStoredRecords(now));
  matches = now == *recordsAtDisconnection_;
  return S_OK;
}

void SqliteTable::KeepStoredRecords() {
  // Records kept at an earlier disconnection, which no reconnection has compared yet, say what
  // the class holds.
  if (recordsAtDisconnection_) return;
  std::string records;
  if (SUCCEEDED(ReadStoredRecords(records))) recordsAtDisconnection_ = std::move(records);
}

namespace {

/// What the system tables say of one class. Each statement takes the class's id as ?1, its
/// catalog item's id as ?2 and its table's name as ?3, as many of them as it names.
constexpr std::string_view kCatalogRecords[] = {
    "SELECT Definition, Name, Defaults FROM KIV_Items WHERE ObjectID = ?1",
    "SELECT OriginID, DestID, Type, Attributes FROM KIV_ItemRelationships "
    "WHERE OriginID = ?2 OR DestID = ?2 ORDER BY ObjectID",
};
constexpr std::string_view kOlderRecords[] = {
    "SELECT * FROM KIV_ObjectClasses WHERE ID = ?1",
    "SELECT * FROM KIV_FeatureClasses WHERE ObjectClassID = ?1",
    "SELECT * FROM KIV_FieldInfo WHERE ClassID = ?1 ORDER BY rowid",
    "SELECT * FROM KIV_Subtypes WHERE ClassID = ?1 ORDER BY ID",
    "SELECT * FROM KIV_DefaultValues WHERE ClassID = ?1 ORDER BY rowid",
    // A relationship class's rules are kept by its own id, which may be a class's too.
    "SELECT * FROM KIV_ValidRules WHERE ClassID = ?1 AND ID NOT IN (SELECT RuleID FROM "
    "KIV_RelRules) ORDER BY ID",
    "SELECT r.* FROM KIV_AttrRules r JOIN KIV_ValidRules v ON v.ID = r.RuleID "
    "WHERE v.ClassID = ?1 ORDER BY r.rowid",
    "SELECT * FROM KIV_RelClasses WHERE OriginClassID = ?1 OR DestClassID = ?1 ORDER BY ID",
};
/// The extent, which writes widen, is left out.
constexpr std::string_view kShapeRecord =
    "SELECT c.ShapeField, c.GeometryType, c.HasZ, c.HasM, c.SRID, s.Definition "
    "FROM KIV_ShapeColumns c LEFT JOIN KIV_SpatialRefs s ON s.SRID = c.SRID "
    "WHERE c.TableName = ?3";

/// The bytes of a text as the item catalog keeps its definitions, in UTF-16.
std::string_view DefinitionBytes(std::u16string_view text) {
  return {reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t)};
}

/// A catalog definition without its extent, which measuring the extent again writes anew, as
/// writes widen the extent of the shape column. No element inside an extent has its name.
std::string WithoutExtent(std::string_view definition) {
  const std::string_view start = DefinitionBytes(u"<Extent");
  const std::string_view end = DefinitionBytes(u"</Extent>");
  const std::string_view close = DefinitionBytes(u">");
  const std::string_view empty = DefinitionBytes(u"/>");
  std::string kept;
  size_t from = 0;
  for (size_t at = definition.find(start); at != std::string_view::npos;
       at = definition.find(start, at + start.size())) {
    const std::string_view after = definition.substr(at + start.size(), sizeof(char16_t));
    if (after != DefinitionBytes(u" ") && after != close && after != DefinitionBytes(u"/")) {
      continue;
    }
    const size_t tagEnd = definition.find(close, at);
    if (tagEnd == std::string_view::npos) break;
    const bool isEmpty = definition.substr(tagEnd - sizeof(char16_t), empty.size()) == empty;
    const size_t elementEnd = isEmpty ? tagEnd + close.size() : definition.find(end, tagEnd);
    if (elementEnd == std::string_view::npos) break;
    kept.append(definition.substr(from, at - from));
    from = isEmpty ? elementEnd : elementEnd + end.size();
    at = from - start.size();
  }
  kept.append(definition.substr(from));
  return kept;
}

}  // namespace

HRESULT SqliteTable::ReadStoredRecords(std::string& records) {
  records.clear();
  const ClassIdentity& identity = Identity();
  const std::string catalogId = ToUtf8(GuidToText(identity.catalogId));
  const std::string tableName = ToUtf8(schema_.name);
  const Database::RowsOf keys{identity.objectClassId, catalogId, tableName};
  const auto append = [&](std::string_view sql) {
    // The first column of the catalog's record holds the definition, which goes without its extent.
    return Db().AppendRowsAsText(sql, keys, records,
                                 sql == kCatalogRecords[0] ? WithoutExtent : nullptr);
  };
  if (identity.objectClassId >= 0) {
    for (const std::string_view sql : UsesItemCatalog()
                                          ? std::span<const std::string_view>(kCatalogRecords)
                                          : std::span<const std::string_view>(kOlderRecords)) {
      RETURN_IF_FAILED(append(sql));
    }
  }
  return identity.isFeatureClass ? append(kShapeRecord) : S_OK;
}

HRESULT SqliteTable::RefreshSchema() {
  TableSchema schema;
  RETURN_IF_FAILED(workspace_->DescribeTable(schema_.name, schema));
  schema_ = std::move(schema);
  ForgetKeptPlans();
  RETURN_IF_FAILED(AdaptColumns());
  Fields().ResetFieldIndexes();
  RETURN_IF_FAILED(Fields().SetupGlobalID());
  RETURN_IF_FAILED(Fields().CacheSubtypeFieldIndex());
  return Fields().RebuildDatetimeFieldIndexAndRTMap();
}

struct SqliteTable::ColumnsInMemory {
  TableSchema schema;
  /// Each field of the class, with a copy of it as it is: a change may alter the object itself.
  std::vector<std::pair<IFieldPtr, IFieldPtr>> fields;
  SpecialField oid;
  SpecialField globalId;
  SpecialField subtype;
  IDataElementPtr definition;  ///< a copy; null when the class has none
  bool tracking = false;
  bool trackingTimeInUtc = false;
  std::array<int32_t, std::size(kTrackedFields)> trackedIndexes{};
  std::vector<int32_t> editorTrackingFields;
  std::vector<int32_t> filteredFields;
};

std::shared_ptr<const SqliteTable::ColumnsInMemory> SqliteTable::KeepColumnsInMemory() {
  if (!Db().InTransaction()) return nullptr;
  auto kept = std::make_shared<ColumnsInMemory>();
  kept->schema = schema_;
  const FieldCache& fields = Fields();
  ForEachField(fields.all, [&](int32_t, IField* field) {
    IFieldPtr copy;
    CloneObject(field, &copy);
    kept->fields.emplace_back(field, copy);
  });
  kept->oid = fields.oid;
  kept->globalId = fields.globalId;
  kept->subtype = fields.subtype;
  CloneObject(Identity().catalogDefinition, &kept->definition);
  const ClassEditorTracking& tracking = Tracking();
  kept->tracking = tracking.enabled;
  kept->trackingTimeInUtc = tracking.timeInUtc;
  for (size_t i = 0; i < std::size(kTrackedFields); ++i) {
    kept->trackedIndexes[i] = tracking.*kTrackedFields[i].index;
  }
  kept->editorTrackingFields = Metadata().editorTrackingFields;
  kept->filteredFields = Metadata().filteredFields;
  return kept;
}

void SqliteTable::PutColumnsBackOnRollback(std::shared_ptr<const ColumnsInMemory> before) {
  if (!before) return;
  // Nothing here may run a statement: the rollback that runs it is still under way.
  workspace_->PutBackOnRollback(AsUnknown(), [this, before = std::move(before)] {
    schema_ = before->schema;
    ForgetKeptPlans();
    AdaptColumns();
    std::vector<IFieldPtr> fields;
    for (const auto& [field, copy] : before->fields) {
      if (copy && !AreEqualObjects(field, copy)) IClonePtr(field)->Assign(IClonePtr(copy));
      fields.push_back(field);
    }
    ReplaceFieldList(fields);
    FieldCache& cache = Fields();
    cache.oid = before->oid;
    cache.globalId = before->globalId;
    cache.subtype = before->subtype;
    cache.ResetFieldIndexes();
    cache.SetupGlobalID();
    cache.CacheSubtypeFieldIndex();
    cache.RebuildDatetimeFieldIndexAndRTMap();

    // In place, since class records share the object.
    const IDataElementPtr& definition = Identity().catalogDefinition;
    if (definition && before->definition && !AreEqualObjects(definition, before->definition)) {
      IClonePtr(definition)->Assign(IClonePtr(before->definition));
    }
    CacheFieldGroupsFromDataElement(*this);
    ClassEditorTracking& tracking = Tracking();
    tracking.enabled = before->tracking;
    tracking.timeInUtc = before->trackingTimeInUtc;
    for (size_t i = 0; i < std::size(kTrackedFields); ++i) {
      tracking.*kTrackedFields[i].index = before->trackedIndexes[i];
    }
    Metadata().editorTrackingFields = before->editorTrackingFields;
    Metadata().filteredFields = before->filteredFields;
    DefaultValues().ReleaseDefaultValues();
    ResetValidationRules();
    LetGoOfHeldRows();
  });
}

HRESULT SqliteTable::WritePendingRows() {
  RETURN_IF_FAILED(Pending().FlushChanges());
  Pool().GarbageCollectObjectPool();
  return S_OK;
}

void SqliteTable::ReplaceFieldList(const std::vector<IFieldPtr>& fields) {
  Fields().all = MakeFields(fields);
}

void SqliteTable::LetGoOfHeldRows() {
  if (ObjectPoolingEnabled()) Pool().LetGoOfRows();
  if (const ClassSpatialCache& cache = SpatialCache(); cache.IsFull()) cache.features->Clear();
}

HRESULT SqliteTable::FollowInJournal() {
  EditJournal* journal = Db().Journal();
  return journal ? journal->FollowColumns(schema_.name) : S_OK;
}

HRESULT SqliteTable::FollowAlterationInJournal(const Column& altered) {
  EditJournal* journal = Db().Journal();
  if (!journal) return S_OK;
  // A kept value fits when the rebuild would have kept it as it is.
  const std::string name = QuoteName(altered.name);
  std::string unfit = "(" + CastTo(altered) + ") IS NOT " + name;
  if (!altered.nullable) unfit += " OR " + name + " IS NULL";
  return journal->ForgetUnfitOperations(schema_.name, unfit);
}

HRESULT SqliteTable::CheckFieldCanGo(IField* field, int32_t& index) {
  const String name = NameOf(field);
  index = IndexOfField(Fields().all, name);
  if (index < 0) return RefuseField(kErrorFieldNotFound, name);
  const FieldCache& fields = Fields();
  if (index == fields.oid.index) return RefuseField(kErrorFieldNotEditable, name);
  if (index == fields.shape.index) return RefuseField(kErrorFieldNotEditable, name);
  if (index == fields.subtype.index) return RefuseField(kErrorFieldIsSubtypeField, name);
  if (FlagOf(FieldAt(fields.all, index), &IField::get_Required)) {
    return RefuseField(kErrorFieldRequired, name);
  }
  return S_OK;
}

bool SqliteTable::KeepsFieldInfoRecords() {
  return Identity().objectClassId >= 0 && !UsesItemCatalog();
}

HRESULT SqliteTable::RefuseField(HRESULT code, TextView name) const {
  return FdaCoreUtil::ChainError(code, ITable::kId, name);
}

HRESULT SqliteTable::AddField(IField* field) {
  RETURN_IF_FAILED(CheckExists());
  RETURN_IF_FAILED(FdbClass::AddField(field));
  const HRESULT added = AddFieldFilled(field, nullptr);
  // The validator heard of the field's domain before the table changed; it reads the domains of the
  // fields again rather than keep one that a field which is not there was to bring.
  if (FAILED(added)) ResetValidationRules();
  return added;
}

HRESULT SqliteTable::AddFieldFilled(IField* field, const std::function<HRESULT()>& fill) {
  const String name = NameOf(field);
  if (IndexOfField(Fields().all, name) >= 0) return RefuseField(kErrorFieldAlreadyExists, name);
  Column column;
  RETURN_IF_FAILED(ColumnOfField(field, column));
  if (column.type == qeltFieldTypeOID) return RefuseField(kErrorFieldInvalidType, name);
  IFieldPtr kept;
  RETURN_IF_FAILED(CloneObject(field, &kept));
  RETURN_IF_FAILED(WritePendingRows());

  LockRelease lock(*this);
  RETURN_IF_FAILED(ChangeSchemaLock(qeltExclusiveSchemaLock));
  lock.locked = true;
  // Puts the definition back should the transaction fail after it was changed, as in its commit.
  SchemaEdit edit(*this);
  auto before = KeepColumnsInMemory();
  RETURN_IF_FAILED(Db().Atomically([&] {
    if (column.nullable) {
      RETURN_IF_FAILED(Db().Execute("ALTER TABLE " + QuoteName(schema_.name) + " ADD COLUMN " +
                                    DefinitionOf(column)));
    } else {
      // SQLite adds no column that must have a value; the rows there are have none to give it.
      Columns columns = schema_.columns;
      std::vector<std::string> sources;
      for (const Column& existing : columns) sources.push_back(QuoteName(existing.name));
      columns.push_back(column);
      sources.emplace_back("NULL");
      RETURN_IF_FAILED(RebuildTable(Db(), schema_.name, columns, sources));
    }
    if (fill) RETURN_IF_FAILED(fill());
    RETURN_IF_FAILED(FollowInJournal());
    if (KeepsFieldInfoRecords()) {
      RETURN_IF_FAILED(KivCoreUtil::WriteFieldInfoRecord(workspace_, this, Identity().objectClassId,
                                                         nullptr, kept, true));
    }
    return AddFieldEx(*this, kept);
  }));
  RETURN_IF_FAILED(edit.Commit());
  PutColumnsBackOnRollback(std::move(before));
  std::vector<IFieldPtr> fields = FieldList(Fields().all);
  fields.push_back(kept);
  ReplaceFieldList(fields);
  LetGoOfHeldRows();
  RETURN_IF_FAILED(RefreshSchema());
  return PostAddField(*this, kept);
}

HRESULT SqliteTable::DeleteField(IField* field) {
  RETURN_IF_FAILED(CheckExists());
  RETURN_IF_FAILED(FdbClass::DeleteField(field));
  int32_t index = -1;
  RETURN_IF_FAILED(CheckFieldCanGo(field, index));
  const IFieldPtr live = FieldAt(Fields().all, index);
  const String name = NameOf(live);

  RETURN_IF_FAILED(WritePendingRows());
  const IFieldsPtr fieldsBefore = Fields().all;

  LockRelease lock(*this);
  RETURN_IF_FAILED(ChangeSchemaLock(qeltExclusiveSchemaLock));
  lock.locked = true;
  SchemaEdit edit(*this);
  Tracking().RememberSettings(edit);
  auto before = KeepColumnsInMemory();
  const HRESULT deleted = Db().Atomically([&] {
    // SQLite drops no column that an index holds.
    IIndexesPtr indexes;
    RETURN_IF_FAILED(ReadIndexes(Db(), schema_, Fields().all, &indexes));
    const int32_t count = ValueOf(indexes, &IIndexes::get_IndexCount);
    for (int32_t i = 0; i < count; ++i) {
      IIndexPtr held;
      RETURN_IF_FAILED(indexes->get_Index(i, &held));
      const IFieldsPtr keys = ObjectOf(held, &IIndex::get_Fields);
      if (IndexOfField(keys, name) < 0) continue;
      RETURN_IF_FAILED(DropIndex(Db(), schema_, NameOf(held)));
    }
    if (EditJournal* journal = Db().Journal()) {
      RETURN_IF_FAILED(journal->LetGoOfStartView(schema_.name));
    }
    RETURN_IF_FAILED(
        Db().Execute("ALTER TABLE " + QuoteName(schema_.name) + " DROP COLUMN " + QuoteName(name)));
    RETURN_IF_FAILED(FollowInJournal());
    // Else a later field of that name would be given this one's alias, domain and defaults, its
    // own and those of each subtype: a subtype's domain is an attribute rule of the field.
    if (KeepsFieldInfoRecords()) {
      const int32_t classId = Identity().objectClassId;
      RETURN_IF_FAILED(KivCoreUtil::DeleteFieldInfo(workspace_, classId, name));
      RETURN_IF_FAILED(KivCoreUtil::DeleteDefaultValues(workspace_, classId, name));
      RETURN_IF_FAILED(KivCoreUtil::DeleteAttributeRulesForField(workspace_, classId, name));
    }
    // The definition follows the fields that the class keeps: editor tracking, for one, lets go
    // of a field that is no longer among them.
    std::vector<IFieldPtr> fields = FieldList(fieldsBefore);
    fields.erase(fields.begin() + index);
    ReplaceFieldList(fields);
    return DeleteFieldEx(*this, live);
  });
  if (FAILED(deleted)) {
    Fields().all = fieldsBefore;
    return deleted;
  }
  RETURN_IF_FAILED(edit.Commit());
  PutColumnsBackOnRollback(std::move(before));
  LetGoOfHeldRows();
  // Else the field's domain would still hold for a later field of its name.
  ResetValidationRules();
  RETURN_IF_FAILED(RefreshSchema());
  return PostDeleteField(*this, live);
}

HRESULT SqliteTable::AlterFieldName(TextView oldName, TextView newName) {
  RETURN_IF_FAILED(CheckExists());
  LockRelease lock(*this);
  IFieldPtr field;
  const HRESULT checked = AlterFieldNamePre(*this, oldName, newName, lock.locked, &field, nullptr);
  if (checked != S_OK) return checked;
  auto before = KeepColumnsInMemory();
  RETURN_IF_FAILED(Db().Atomically([&] {
    RETURN_IF_FAILED(Db().Execute("ALTER TABLE " + QuoteName(schema_.name) + " RENAME COLUMN " +
                                  QuoteName(NameOf(field)) + " TO " + QuoteName(newName)));
    RETURN_IF_FAILED(FollowInJournal());
    return AlterFieldEx(*this, oldName, Variant(String(newName)), nullptr);
  }));
  PutColumnsBackOnRollback(std::move(before));
  RETURN_IF_FAILED(IFieldEditPtr(field)->put_Name(newName));
  if (Fields().oid.index >= 0 && EqualsNoCase(Fields().oid.name, oldName)) {
    Fields().oid.name = newName;
  }
  return RefreshSchema();
}

HRESULT SqliteTable::AlterColumn(TextView fieldName, const VARIANT& value, IField* newField,
                                 const std::function<void(Column&)>& change) {
  const int32_t place = IndexOfColumn(schema_.columns, fieldName);
  if (place < 0) return RefuseField(kErrorFieldNotFound, fieldName);
  Columns columns = schema_.columns;
  change(columns[place]);
  std::vector<std::string> sources;
  for (const Column& column : columns) sources.push_back(QuoteName(column.name));
  sources[place] = CastTo(columns[place]);
  auto before = KeepColumnsInMemory();
  RETURN_IF_FAILED(Db().Atomically([&] {
    RETURN_IF_FAILED(RebuildTable(Db(), schema_.name, columns, sources));
    RETURN_IF_FAILED(AlterFieldEx(*this, fieldName, value, newField));
    // Last, since what the journal gives up in memory is not taken back with a failure.
    return FollowAlterationInJournal(columns[place]);
  }));
  PutColumnsBackOnRollback(std::move(before));
  return S_OK;
}

HRESULT SqliteTable::AlterFieldType(TextView fieldName, qeltFieldType type) {
  RETURN_IF_FAILED(CheckExists());
  LockRelease lock(*this);
  IFieldPtr newField;
  IFieldPtr oldField;
  int32_t index = -1;
  const HRESULT checked =
      AlterFieldTypePre(*this, fieldName, type, true, lock.locked, &newField, &oldField, &index);
  if (checked != S_OK) return checked;
  Column column;
  RETURN_IF_FAILED(ColumnOfField(newField, column));
  RETURN_IF_FAILED(AlterColumn(fieldName, Variant(), newField, [&](Column& stored) {
    column.name = stored.name;
    stored = column;
  }));
  std::vector<IFieldPtr> fields = FieldList(Fields().all);
  fields[index] = newField;
  ReplaceFieldList(fields);
  return RefreshSchema();
}

HRESULT SqliteTable::AlterColumnProperty(TextView fieldName, const VARIANT& value,
                                         const PropertyCheck& check,
                                         const std::function<void(Column&)>& change,
                                         const std::function<HRESULT(IFieldEdit&)>& apply) {
  RETURN_IF_FAILED(CheckExists());
  LockRelease lock(*this);
  IFieldPtr field;
  const HRESULT checked = check(lock.locked, &field);
  if (checked != S_OK) return checked;
  RETURN_IF_FAILED(AlterColumn(fieldName, value, nullptr, change));
  RETURN_IF_FAILED(apply(*IFieldEditPtr(field)));
  return RefreshSchema();
}

HRESULT SqliteTable::AlterFieldLength(TextView fieldName, int32_t length) {
  // A text column without a length holds text of any length, so any length shortens it, and
  // would cut the text of the rows there are.
  const int32_t place = IndexOfColumn(schema_.columns, fieldName);
  if (length >= 1 && place >= 0 && schema_.columns[place].type == qeltFieldTypeString &&
      schema_.columns[place].length <= 0 && KivCoreUtil::IsEmptyTable(this) != S_OK) {
    return FdaCoreUtil::ChainError(kErrorTableNotEmpty, IClassSchemaEdit4::kId);
  }
  return AlterColumnProperty(
      fieldName, Variant(length),
      [&](bool& locked, IField** field) {
        return AlterFieldLengthPre(*this, fieldName, length, true, locked, field, nullptr);
      },
      [&](Column& stored) { stored.length = length; },
      [&](IFieldEdit& field) { return field.put_Length(length); });
}

HRESULT SqliteTable::AlterFieldNullable(TextView fieldName, VARIANT_BOOL nullable) {
  return AlterColumnProperty(
      fieldName, Variant(nullable != VARIANT_FALSE),
      [&](bool& locked, IField** field) {
        return AlterFieldNullablePre(*this, fieldName, nullable, true, locked, field, nullptr);
      },
      [&](Column& stored) { stored.nullable = nullable != VARIANT_FALSE; },
      [&](IFieldEdit& field) { return field.put_IsNullable(nullable); });
}

HRESULT SqliteTable::AddGlobalID(TextView fieldName) {
  if (Fields().globalId.Exists()) {
    return RefuseField(kErrorFieldAlreadyExists, Fields().globalId.name);
  }
  const String name = fieldName.empty() ? String(kDefaultGlobalIdName) : String(fieldName);
  RETURN_IF_FAILED(CheckExists());
  // A global-id field comes only this way, which fills it, and not through AddField.
  if (!Capabilities().externClientEditable)
    return RefuseField(kErrorClassNotEditableByClient, name);
  const IFieldEditPtr field = MakeField(name, qeltFieldTypeGlobalID);
  RETURN_IF_FAILED(field->put_Editable(VARIANT_FALSE));
  return AddFieldFilled(field, [&] { return GiveEachRowAGlobalId(name); });
}

HRESULT SqliteTable::GiveEachRowAGlobalId(TextView column) {
  std::vector<int64_t> ids;
  Statement rows;
  RETURN_IF_FAILED(Db().Prepare("SELECT rowid FROM " + QuoteName(schema_.name), rows));
  RETURN_IF_FAILED(rows.ForEachRow([&] {
    ids.push_back(rows.Column(0).Integer());
    return S_OK;
  }));
  Statement update;
  RETURN_IF_FAILED(Db().Prepare(
      "UPDATE " + QuoteName(schema_.name) + " SET " + QuoteName(column) + " = ? WHERE rowid = ?",
      update));
  for (const int64_t id : ids) {
    const std::string value = ToUtf8(GuidToText(NewGuid()));
    update.BindText(1, value);
    update.BindInteger(2, id);
    RETURN_IF_FAILED(update.Run());
  }
  return S_OK;
}

HRESULT SqliteTable::DeleteGlobalID() {
  if (!Fields().globalId.Exists()) return S_FALSE;
  return DeleteField(FieldAt(Fields().all, Fields().globalId.index));
}

}  // namespace morvath::sqlite
