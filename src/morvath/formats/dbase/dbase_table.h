#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morvath/formats/dbase/code_page.h"
#include "morvath/formats/shapefile/data_file.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/os/file_system_path.h"

namespace morvath {

/// A dBASE table (.dbf, with its code page in the header or in a .cpg file).
///
/// One record is in memory at a time, and is written back when another is reached. Records and
/// fields are numbered from 0. Deleting only marks a record; `CommitChanges` and `Close` drop the
/// marked ones. After a failure `GetErrorCode` tells why.
class DBase {
 public:
  enum qeltDataType : uint8_t {
    kNoType = 0,
    kText = 'C',
    kDate = 'D',
    kFloat = 'F',
    kLogical = 'L',
    kMemo = 'M',
    kNumeric = 'N',
  };

  enum qeltErrorCode : int32_t {
    kSuccess = 0,
    kOutOfMemory = 1,
    kFileError = 2,
    kNotFound = 3,
    kCannotCreate = 4,
    kAccessDenied = 5,
    kBadField = 7,
    kPastLastRecord = 11,  ///< also after opening a table without records
    kBeforeFirstRecord = 12,
    kNoRecord = 14,
    kWriteFailed = 15,
    kBadType = 16,
    kBadValue = 17,
    kValueTooLong = 18,
    kDuplicateField = 19,
    kAlreadyExists = 20,
    kDiskFull = 21,
    kDamaged = 22,
    kNotOpen = 23,
    kTooLarge = 24,
  };

  /// YYYYMMDD.
  using DateRec = std::array<char16_t, 8>;

  explicit DBase(TextView path = {}) : path_(path) {}
  DBase(const DBase&) = delete;
  DBase& operator=(const DBase&) = delete;
  ~DBase() { Close(); }

  // The file

  /// Makes a table without fields and opens it for writing. Fails when the file exists. Like
  /// `Open`, it leaves the error kPastLastRecord, as the table has no records.
  bool Create(CodePage::qeltCodePageEnum codePage = CodePage::kDefault);
  /// `defaultCodePage` is for a table that names none.
  bool Open(bool readOnly, bool shared,
            CodePage::qeltCodePageEnum defaultCodePage = CodePage::kDefault);
  /// Reopens the file, letting others only read it.
  bool SetFileMode(bool writable, bool ignored = false);
  bool SetCodePage(CodePage::qeltCodePageEnum codePage) { return codePage_.SetCodePage(codePage); }
  bool Flush();
  /// When a rewrite fails midway the table is closed, and the event log tells where its data is.
  bool CommitChanges();
  /// False when something could not be written. The table is closed all the same.
  bool Close();
  bool DeleteFile();

  bool Exists() const;
  bool IsOpen() const { return file_ != nullptr; }
  qeltErrorCode GetErrorCode() const { return error_; }

  // Fields. One that does not exist has an empty name and zeros.

  int32_t GetFieldCount() const { return static_cast<int32_t>(fields_.size()); }
  String GetFieldName(int32_t field) const { return FieldOrBlank(field).name; }
  qeltDataType GetFieldType(int32_t field) const { return FieldOrBlank(field).type; }
  int32_t GetFieldWidth(int32_t field) const { return FieldOrBlank(field).width; }
  int32_t GetFieldDecimals(int32_t field) const { return FieldOrBlank(field).decimals; }
  /// By the first ten characters, in any case; -1 when there is none.
  int32_t GetFieldNumber(TextView name) const;
  /// Whether the field has an attribute-index file, and whether that is as new as the table.
  bool IndexExists(int32_t field, String* indexPath, bool* upToDate) const;

  /// These drop the deleted records too. A table with records is left open, writable and shared.
  bool AddColumn(TextView name, qeltDataType type, int32_t width, int32_t decimals);
  bool AddColumns(std::span<const String> names, std::span<const qeltDataType> types,
                  std::span<const int32_t> widths, std::span<const int32_t> decimals);
  bool DropColumn(TextView name);

  // Records

  int32_t GetRecordCount() const { return IsOpen() ? header_.recordCount : 0; }
  bool MoveTo(int32_t record);
  /// Appends a blank record and makes it current.
  bool AddRecord();
  bool WriteRecord();
  bool DeleteRecord(int32_t record);
  /// Makes the record current. True also for one that can't be read.
  bool IsRecordDeleted(int32_t record);
  bool CopyRecordBuffer(int32_t from, int32_t to);

  // The values of the current record. A refused value leaves the field as it was.

  /// Without trailing blanks, but a blank field is one blank.
  String GetFieldString(int32_t field);
  double GetFieldDouble(int32_t field);
  int32_t GetFieldInteger(int32_t field);
  bool GetFieldLogical(int32_t field);
  DateRec GetFieldDate(int32_t field);
  bool GetValue(int32_t field, Variant& value);

  /// Text that is too long for a text field is cut and stored, with the error kValueTooLong.
  bool SetFieldString(int32_t field, TextView text);
  /// A numeric field takes the number with its decimals, or with as many as fit, and otherwise
  /// the scientific form with width - 8 digits behind the point. A float field takes that
  /// scientific form, or the fixed one when that reads back closer to the value.
  bool SetFieldDouble(int32_t field, double value);
  bool SetFieldFloat(int32_t field, float value) { return SetFieldDouble(field, value); }
  bool SetFieldInteger(int32_t field, int32_t value);
  bool SetFieldLogical(int32_t field, bool value);
  bool SetFieldDate(int32_t field, const DateRec& date);
  bool SetFieldNull(int32_t field);
  bool PutValue(int32_t field, const VARIANT& value);

 private:
  struct Header {
    uint8_t version = 3;
    std::array<uint8_t, 3> lastUpdate = {};
    int32_t recordCount = 0;
    uint16_t headerLength = 0;
    uint16_t recordLength = 0;
    std::array<uint8_t, 17> unused = {};
    uint8_t languageDriver = 0;
    std::array<uint8_t, 2> reserved = {};
  };

  /// A field's descriptor in the file.
  struct FieldRecord {
    std::array<char, 11> name = {};
    qeltDataType type = kNoType;
    std::array<uint8_t, 4> unused = {};
    uint8_t width = 0;
    uint8_t decimals = 0;
    std::array<uint8_t, 14> reserved = {};
  };
  static_assert(sizeof(Header) == 32 && sizeof(FieldRecord) == 32);

  struct Field {
    String name;  ///< as shown, which may be repaired
    qeltDataType type = kNoType;
    int32_t width = 0;
    int32_t decimals = 0;
    int32_t offset = 0;  ///< in the record; 0 for a field that is not in the file yet
    /// The name's bytes as the descriptor in the file holds them; empty for a new field. These are
    /// written back, so that a repair shows only to our callers.
    std::string stored = {};
  };

  static constexpr char kDeletedMark = '*';
  static constexpr uint8_t kEndOfDescriptors = 0x0D;
  static constexpr uint8_t kEndOfFile = 0x1A;
  static constexpr int32_t kLongestName = 10;

  bool Fail(qeltErrorCode error);
  bool FailAsFile(FileError error);
  bool CheckWritable();
  const Field& FieldOrBlank(int32_t field) const;

  bool WriteEmptyTable(CodePage::qeltCodePageEnum codePage);
  bool OpenFile(bool readOnly, uint32_t share);
  bool Load(bool readOnly, uint32_t share, const CodePage::qeltCodePageEnum* defaultCodePage);
  bool ReadCodePage();
  bool ReadFields();
  void BoundRecordCount();
  void DropFile();

  bool StampHeader(Header& header);
  bool NamesCodePageInUse(const Header& header) const;
  FieldRecord SetFieldRecord(const Field& field);
  String DecodeName(const FieldRecord& descriptor);
  std::vector<uint8_t> HeaderBytes(const Header& header, const std::vector<Field>& fields);
  bool WriteHeader();

  int64_t PositionOf(int32_t record) const;
  bool CheckRecordNumber(int32_t record);
  bool ReadCurrentRecord();

  bool AddColumnsToFile(const std::vector<Field>& columns);
  bool CompactFile() { return Rewrite(fields_); }
  bool Rewrite(std::vector<Field> fields);
  bool CopyLiveRecords(const std::vector<Field>& fields, ScratchFile& scratch, int32_t& copied);

  const Field* FieldToRead(int32_t field);
  const Field* FieldToWrite(int32_t field);
  std::string_view BytesOf(const Field& field) const;
  const String& TextIn(const Field& field);
  bool StoreLeft(const Field& field, std::string_view bytes);
  bool StoreRight(const Field& field, std::string_view bytes);

  const FileSystemPath path_;
  std::unique_ptr<DataFile> file_;
  bool readOnly_ = true;
  bool shared_ = false;
  CodePage codePage_;
  bool hasUnknownDriver_ = false;
  Header header_;
  std::vector<Field> fields_;

  std::string record_;
  String text_;
  int32_t current_ = -1;
  int32_t loaded_ = -1;  ///< the record in `record_`
  bool headerDirty_ = false;
  bool recordDirty_ = false;
  bool recordAppended_ = false;
  bool compactionPending_ = false;
  qeltErrorCode error_ = kSuccess;
};

}  // namespace morvath
