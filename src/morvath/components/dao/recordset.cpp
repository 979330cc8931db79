/*
 * Implements recordsets as a list of keys with a position in it. For a table the keys are row ids,
 * loaded in the order of the chosen index, and each value is read from the file when it is asked
 * for; for a query they are indexes into rows held in memory, which can't be changed. Edit or
 * AddNew opens a set of pending changes, which Update writes and any move discards. The list is a
 * snapshot: records added by other means appear only when it is loaded again.
 */
#include "morvath/components/dao/recordset.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>
#include <optional>

#include "morvath/platform/framework/bytes/byte_reader.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::dao {
namespace {

/// Writes a value into the room that a binding gives it.
HRESULT CopyOut(Variant value, const DAOCOLUMNBINDING& binding, uint8_t* target) {
  // Clearing the whole room first makes a null read as zeros and leaves the text below terminated.
  std::fill_n(target, binding.room, 0);
  if (value.IsNullOrEmpty()) return S_OK;
  RETURN_IF_FAILED(value.TryChangeType(binding.type));

  if (binding.type == VT_BSTR) {
    // One unit is kept for the terminator: a room of 10 bytes holds 5 units, so 4 of text. The max
    // keeps a room of 0 or 1 byte from wrapping below zero.
    const size_t units = std::max<size_t>(binding.room / sizeof(char16_t), 1) - 1;
    const TextView text = TextOf(value).substr(0, units);
    if (!text.empty()) std::memcpy(target, text.data(), text.size() * sizeof(char16_t));
    return S_OK;
  }
  // A type that owns its content would be copied as a pointer, and that content is freed when
  // value goes out of scope here.
  if (OwnsContent(binding.type) || VarTypeSize(binding.type) > binding.room) return E_INVALIDARG;
  std::memcpy(target, &value.llVal, VarTypeSize(binding.type));
  return S_OK;
}

/// Each record has a key, which is also its bookmark: its row id, or its place in a query's result.
class Recordset final : public Implements<DAORecordset, ICDAORecordset, DAOFields> {
 public:
  Recordset(ConnectionPtr connection, TextView name, ComPtr<TableDef> table, ResultSet result)
      : connection_(std::move(connection)),
        name_(name),
        table_(std::move(table)),
        result_(std::move(result)),
        keys_(result_.rows.size()) {
    // Makes the key of a query's row its index in result_.rows. keys_ takes its size from result_,
    // so result_ must stay declared before it. A table's result has no rows, and LoadTableKeys
    // fills in its keys.
    std::iota(keys_.begin(), keys_.end(), 0);
  }

  // Needed after each change of index_, since the order of keys_ is the order of movement. It goes
  // to the first record and drops a pending edit; if the query fails, the old keys remain.
  HRESULT LoadTableKeys() {
    ResultSet ids;
    RETURN_IF_FAILED(connection_->Run(
        Format(u"SELECT _rowid_ FROM %s ORDER BY %s", Quoted(name_), Order(u"ASC")), {}, &ids));
    keys_.clear();
    for (const auto& row : ids.rows) keys_.push_back(row[0].AsInt64());
    return MoveTo(0);
  }

  HRESULT get_Name(BSTR* name) override { return Answer(name, name_); }
  HRESULT get_Fields(DAOFields** fields) override { return Answer(fields, this); }
  HRESULT get_RecordCount(int32_t* count) override { return Answer(count, keys_.size()); }

  // Fields already handed out still hold this object, but with the column names gone their reads
  // give kErrorDaoItemNotFound.
  HRESULT Close() override {
    keys_.clear();
    result_ = {};
    table_.Reset();
    return MoveTo(0);
  }

  // Fields

  HRESULT get_Count(int16_t* count) override { return Answer(count, result_.names.size()); }
  HRESULT Append(_DAOField*) override { return kErrorDaoInvalidOperation; }

  HRESULT get_Item(const VARIANT& item, _DAOField** field) override {
    RETURN_IF_FAILED(ClearOut(field));
    const int32_t column = PositionOf(item, result_.names);
    if (column < 0) return kErrorDaoItemNotFound;
    // Reads whichever record is current at the time of the call, so a field fetched once follows
    // the moves. The ComPtr keeps the recordset alive for it.
    const auto source = [self = ComPtr<Recordset>(this), column](Variant& value) {
      return self->Read(column, value);
    };
    return Answer(field, MakeObject<Field>(ColumnAt(column), true, source));
  }

  HRESULT GetRows(int32_t rowsToSkip, int32_t bindingCount, const DAOCOLUMNBINDING* bindings,
                  uint32_t rowLength, DAOFETCHROWS* fetch) override {
    if (!bindings || !fetch || !fetch->pData) return E_POINTER;
    if (bindingCount < 0) return E_INVALIDARG;

    auto* row = static_cast<uint8_t*>(fetch->pData);
    // The position ends on the last row copied, not after it. From position 0, fetching 3 rows
    // leaves it at 2, so the next batch needs rowsToSkip of 1. The buffer must hold rowLength
    // bytes for each row requested.
    const int64_t first = position_ + rowsToSkip;
    // Counts straight into the caller's structure, so after a failure it tells how many rows were
    // completed.
    uint32_t& done = fetch->cRowsReturned;
    for (done = 0; done < fetch->cRowsRequested && first + done < std::ssize(keys_); ++done) {
      MoveTo(first + done);
      for (const DAOCOLUMNBINDING& binding : std::span(bindings, bindingCount)) {
        // Widened to 64 bits so that a large offset plus room can't wrap and pass the test.
        if (uint64_t{binding.offset} + binding.room > rowLength) return E_INVALIDARG;
        Variant value;
        RETURN_IF_FAILED(Read(binding.field, value));
        RETURN_IF_FAILED(CopyOut(std::move(value), binding, row + binding.offset));
      }
      row += rowLength;
    }
    return S_OK;
  }

  // Moving

  HRESULT get_BOF(VARIANT_BOOL* flag) override {
    return Answer(flag, keys_.empty() || position_ < 0);
  }

  HRESULT get_EOF(VARIANT_BOOL* flag) override {
    // After the last record is deleted, the position equals the count, yet the end is reported
    // only once the caller moves on.
    return Answer(flag, keys_.empty() || (position_ == std::ssize(keys_) && !justDeleted_));
  }

  HRESULT MoveFirst() override { return keys_.empty() ? kErrorDaoNoCurrentRecord : MoveTo(0); }

  HRESULT MoveLast(int32_t /*options*/) override {
    return keys_.empty() ? kErrorDaoNoCurrentRecord : MoveTo(std::ssize(keys_) - 1);
  }

  HRESULT MoveNext() override { return Move(1, Variant()); }
  HRESULT MovePrevious() override { return Move(-1, Variant()); }

  HRESULT Move(int32_t rows, const VARIANT& startBookmark) override {
    if (const SAFEARRAY* start = ArrayOf(startBookmark)) RETURN_IF_FAILED(put_Bookmark(start));
    // After a deletion the position already is that of the next record, so a forward move takes
    // one step less. With keys 10, 20, 30 and 20 deleted, the position is 1: moving by 1 gives 1 +
    // 1 - 1 = 1, which is 30, and moving by -1 gives 0, which is 10.
    if (justDeleted_) return MoveTo(position_ + rows - (rows > 0));
    // Stepping off the last record onto the end is allowed; going further from there is the error.
    const bool isAtThatEnd = rows > 0 ? position_ == std::ssize(keys_) : rows < 0 && position_ < 0;
    return isAtThatEnd ? kErrorDaoNoCurrentRecord : MoveTo(position_ + rows);
  }

  HRESULT get_Bookmarkable(VARIANT_BOOL* bookmarkable) override {
    return Answer(bookmarkable, true);
  }
  HRESULT get_Bookmark(SAFEARRAY** bookmark) override { return BookmarkOf(CurrentKey(), bookmark); }
  HRESULT get_LastModified(SAFEARRAY** mark) override { return BookmarkOf(lastModified_, mark); }

  HRESULT put_Bookmark(const SAFEARRAY* bookmark) override {
    ByteReader bytes(ElementsOf<const uint8_t>(bookmark));
    const auto key = bytes.Read<int64_t>();
    // Ok is asked after the read, so a bookmark that is too short fails here, as does one whose
    // record isn't in keys_.
    return bytes.Ok() && MoveToKey(key) ? S_OK : E_INVALIDARG;
  }

  HRESULT put_Index(TextView name) override {
    if (!table_) return kErrorDaoInvalidOperation;
    const ComPtr<Index> index = FindItem(table_->Indexes(), Variant(name));
    // An empty name goes back to row id order. An unknown one is refused before index_ changes, so
    // the current order stays.
    if (!index && !name.empty()) return kErrorDaoItemNotFound;
    index_ = index;
    return LoadTableKeys();
  }

  HRESULT Seek(TextView comparison, std::span<const VARIANT> keys) override {
    constexpr TextView kComparisons[] = {u"=", u"<", u"<=", u">", u">="};
    if (!table_ || !index_) return kErrorDaoInvalidOperation;
    const auto& fields = index_->Fields();
    // The comparison goes into the SQL text, so nothing but these five is let through. Fewer keys
    // than the index has fields are fine and compare its leading columns.
    if (!std::ranges::count(kComparisons, comparison) || keys.empty() ||
        keys.size() > fields.size()) {
      return E_INVALIDARG;
    }

    std::vector<String> columns;
    for (size_t i = 0; i < keys.size(); ++i) columns.push_back(Quoted(NameOf(fields[i])));
    ResultSet found;
    // With an index on Last and First, seeking >= "Smith" selects WHERE ("Last") >= (?) in
    // ascending order and takes the first row. For < and <= the order is descending, so that the
    // nearest record below comes first.
    RETURN_IF_FAILED(connection_->Run(
        Format(u"SELECT _rowid_ FROM %s WHERE (%s) %s (%s) ORDER BY %s LIMIT 1", Quoted(name_),
               Join(columns, u", "), comparison, Placeholders(keys.size()),
               Order(comparison[0] == u'<' ? u"DESC" : u"ASC")),
        std::vector<Variant>(keys.begin(), keys.end()), &found));
    // Without a match the position stays where it was.
    noMatch_ = found.rows.empty();
    if (noMatch_ || MoveToKey(found.rows[0][0].AsInt64())) return S_OK;

    RETURN_IF_FAILED(LoadTableKeys());  // the record came by another way
    // The record may have gone again between the two queries, so the second attempt can still end
    // without a match.
    noMatch_ = !MoveToKey(found.rows[0][0].AsInt64());
    return S_OK;
  }

  HRESULT get_NoMatch(VARIANT_BOOL* noMatch) override { return Answer(noMatch, noMatch_); }

  // Changing

  HRESULT Edit() override { return CurrentKey() ? Begin(kEditing) : kErrorDaoNoCurrentRecord; }
  HRESULT AddNew() override { return Begin(kAdding); }

  HRESULT put_Collect(const VARIANT& item, const VARIANT& value) override {
    if (state_ == kReading) return kErrorDaoInvalidOperation;
    const int32_t column = PositionOf(item, result_.names);
    if (column < 0) return kErrorDaoItemNotFound;
    Variant converted = value;
    // Converted on entry, so a value that doesn't fit the column fails here and not in Update, and
    // Read shows it in the column's type.
    RETURN_IF_FAILED(ColumnAt(column).Convert(converted));
    changes_[column] = std::move(converted);
    return S_OK;
  }

  HRESULT Update(int32_t updateType, VARIANT_BOOL /*force*/) override {
    if (state_ == kReading) return kErrorDaoInvalidOperation;
    std::vector<String> columns;
    std::vector<Variant> values;
    for (const auto& [column, value] : changes_) {
      columns.push_back(Quoted(result_.names[column]));
      values.push_back(value);
    }
    // If writing fails, the pending changes and the state stay, so the caller can correct a value
    // and call Update again or give up with CancelUpdate.
    RETURN_IF_FAILED(state_ == kAdding ? Insert(Join(columns, u", "), values)
                                       : Change(Join(columns, u", "), values));
    // Ends the edit. It can't fail here, because the state was checked above not to be kReading.
    return CancelUpdate(updateType);
  }

  HRESULT CancelUpdate(int32_t /*updateType*/) override {
    changes_.clear();
    return std::exchange(state_, kReading) == kReading ? kErrorDaoInvalidOperation : S_OK;
  }

  HRESULT Delete() override {
    if (!table_) return kErrorDaoInvalidOperation;
    const std::optional<int64_t> key = CurrentKey();
    if (!key) return kErrorDaoNoCurrentRecord;
    RETURN_IF_FAILED(
        connection_->Run(Format(u"DELETE FROM %s WHERE _rowid_ = %d", Quoted(name_), *key)));
    // The key goes only after the row has been deleted from the file, so a failed DELETE leaves
    // the list intact.
    keys_.erase(keys_.begin() + position_);
    // Must come before the flag is set, since MoveTo clears it.
    MoveTo(position_);
    justDeleted_ = true;
    return S_OK;
  }

 private:
  enum State { kReading, kEditing, kAdding };

  static String Placeholders(size_t count) { return Join(std::vector<String>(count, u"?"), u", "); }

  static HRESULT BookmarkOf(std::optional<int64_t> key, SAFEARRAY** bookmark) {
    RETURN_IF_FAILED(ClearOut(bookmark));
    if (!key) return kErrorDaoNoCurrentRecord;
    *bookmark = SafeArrayCreateFrom(VT_UI1, &*key, sizeof *key);
    return S_OK;
  }

  // A table's own definition is preferred. For a query the type comes from what SQLite says was
  // declared for the column, and is 0 for an expression, whose values are then left unconverted.
  Column ColumnAt(int32_t column) const {
    if (table_ && column < std::ssize(table_->Fields()))
      return table_->Fields()[column]->Description();
    return {result_.names[column], Column::TypeDeclaredAs(result_.declaredTypes[column]),
            static_cast<int16_t>(column)};
  }

  String Order(TextView direction) const {
    String order;
    if (index_) {
      for (const auto& field : index_->Fields()) {
        AppendFormat(order, u"%s %s, ", Quoted(NameOf(field)), direction);
      }
    }
    // The row id breaks ties between equal index values, so the order is fully determined, and
    // DESC is the exact reverse of ASC.
    return order + u"_rowid_ " + direction;
  }

  // Empty before the first record, after the last one, and right after a deletion, when the
  // position already belongs to another record.
  std::optional<int64_t> CurrentKey() const {
    if (justDeleted_ || position_ < 0 || position_ == std::ssize(keys_)) return std::nullopt;
    return keys_[position_];
  }

  // Positions run from -1, before the first record, to the number of keys, after the last. A move
  // too far stops there: with 3 records, 100 becomes 3. Pending changes are dropped, so an edit
  // can't end up on a different record.
  HRESULT MoveTo(int64_t position) {
    position_ = std::clamp<int64_t>(position, -1, std::ssize(keys_));
    justDeleted_ = false;
    state_ = kReading;
    changes_.clear();
    return S_OK;
  }

  bool MoveToKey(int64_t key) {
    const auto found = std::ranges::find(keys_, key);
    return found != keys_.end() && SUCCEEDED(MoveTo(found - keys_.begin()));
  }

  HRESULT Read(int32_t column, Variant& value) {
    if (column < 0 || column >= std::ssize(result_.names)) return kErrorDaoItemNotFound;
    // Pending changes come first, so an edit in progress reads back its own values.
    if (const auto changed = changes_.find(column); changed != changes_.end()) {
      return Answer(&value, changed->second);
    }
    // During AddNew the position still is that of the earlier record, whose values would otherwise
    // show up as those of the new one.
    if (state_ == kAdding) return Answer(&value, Variant::Null());
    const std::optional<int64_t> key = CurrentKey();
    if (!key) return kErrorDaoNoCurrentRecord;
    if (!table_) return Answer(&value, result_.rows[*key][column]);

    ResultSet found;
    RETURN_IF_FAILED(connection_->Run(Format(u"SELECT %s FROM %s WHERE _rowid_ = %d",
                                             Quoted(result_.names[column]), Quoted(name_), *key),
                                      {}, &found));
    // The row may have been deleted by other means since the keys were loaded.
    return found.rows.empty() ? kErrorDaoNoCurrentRecord : Answer(&value, found.rows[0][0]);
  }

  // A query has no table to write to and is refused. Changes pending from an earlier Edit or
  // AddNew are dropped.
  HRESULT Begin(State state) {
    if (!table_) return kErrorDaoInvalidOperation;
    changes_.clear();
    state_ = state;
    return S_OK;
  }

  /// The new record comes last, and the position stays.
  HRESULT Insert(TextView columns, std::span<const Variant> values) {
    // SQLite has no form with empty column and value lists, so a record with nothing set needs
    // DEFAULT VALUES.
    const String content = values.empty()
                               ? String(u"DEFAULT VALUES")
                               : Format(u"(%s) VALUES (%s)", columns, Placeholders(values.size()));
    RETURN_IF_FAILED(
        connection_->Run(Format(u"INSERT INTO %s %s", Quoted(name_), content), values));
    ResultSet id;
    // Must follow the INSERT directly on the same connection, as another insert would replace the
    // id.
    RETURN_IF_FAILED(connection_->Run(u"SELECT last_insert_rowid()", {}, &id));
    // At the end, the position equals the count and would point at the appended key. With 3
    // records it goes from 3 to 4 and stays at the end. After the last record was deleted it isn't
    // moved, so that MoveNext reaches the new one.
    if (position_ == std::ssize(keys_) && !justDeleted_) ++position_;
    lastModified_ = keys_.emplace_back(id.rows[0][0].AsInt64());
    return S_OK;
  }

  HRESULT Change(TextView columns, std::span<const Variant> values) {
    // With nothing set no UPDATE is run, but the record still counts as the last modified.
    // CurrentKey has a value here, because Edit requires one and each move ends the edit.
    if (!values.empty()) {
      RETURN_IF_FAILED(
          connection_->Run(Format(u"UPDATE %s SET (%s) = (%s) WHERE _rowid_ = %d", Quoted(name_),
                                  columns, Placeholders(values.size()), *CurrentKey()),
                           values));
    }
    lastModified_ = CurrentKey();
    return S_OK;
  }

  const ConnectionPtr connection_;
  const String name_;
  ComPtr<TableDef> table_;  ///< null for a query
  ComPtr<Index> index_;
  ResultSet result_;  ///< for a table, only the columns
  std::vector<int64_t> keys_;

  int64_t position_ = 0;
  bool justDeleted_ = false;  ///< the position is that of the record after the deleted one
  bool noMatch_ = false;
  State state_ = kReading;
  std::map<int32_t, Variant> changes_;
  std::optional<int64_t> lastModified_;
};

}  // namespace

HRESULT OpenTableRecords(const ConnectionPtr& connection, TableDef& table, DAORecordset** records) {
  const String name = NameOf(&table);
  ResultSet columns;
  RETURN_IF_FAILED(
      connection->Run(Format(u"SELECT * FROM %s LIMIT 0", Quoted(name)), {}, &columns));
  const auto opened = MakeObject<Recordset>(connection, name, &table, std::move(columns));
  RETURN_IF_FAILED(opened->LoadTableKeys());
  return Answer(records, opened);
}

HRESULT OpenQueryRecords(const ConnectionPtr& connection, TextView sql, DAORecordset** records) {
  ResultSet result;
  // The whole result is read into memory at once. Run refuses a statement that writes, so opening
  // a query can't change the file.
  RETURN_IF_FAILED(connection->Run(sql, {}, &result));
  return Answer(records, MakeObject<Recordset>(connection, sql, nullptr, std::move(result)));
}

}  // namespace morvath::dao
