#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "morvath/model/enums/field_types.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

class ExternalSort;
struct IField;

/// Writes a new shapefile attribute index from (object id, value) pairs: they are sorted, then
/// written bottom up as 2048-byte big-endian nodes, leaves first and the root last.
class MTreeIndexBuilder {
 public:
  /// How dates are stored, and whether integers are taken by their precision.
  enum TypeMapping : int32_t { kOleDates = 0, kCalendarDates = 1, kDayNumbers = 2 };

  /// Hands out the pairs of `Create`.
  class DataEnumerator {
   public:
    virtual ~DataEnumerator() = default;
    /// 0 while pairs remain.
    virtual int32_t Next(int32_t* oid, VARIANT* value) = 0;
  };

  MTreeIndexBuilder();
  /// Copies the path and the settings; the entries collected so far stay with the original.
  MTreeIndexBuilder(const MTreeIndexBuilder& other);
  MTreeIndexBuilder& operator=(const MTreeIndexBuilder& other);
  ~MTreeIndexBuilder();

  /// False for an empty path, a null field, calendar dates, or a field type without keys.
  bool Init(TextView path, IField* field, TypeMapping mapping);
  /// False without `Init`; a null value is passed over.
  bool InsertEntry(int32_t oid, const VARIANT& value);
  bool Create(TextView path, IField* field, DataEnumerator* data, TypeMapping mapping);
  /// False at the first failing file operation; the file is then incomplete.
  bool Write();

  qeltFieldType FieldType() const { return fieldType_; }

 private:
  int32_t KeySize() const;
  int32_t MaxKeys() const;
  void PutKey(uint8_t* slot, const uint8_t* record) const;
  void ToFileOrder(std::vector<uint8_t>& node) const;

  String path_;
  TypeMapping mapping_ = kOleDates;
  qeltFieldType fieldType_ = qeltFieldTypeOID;
  std::unique_ptr<ExternalSort> sorter_;
  int32_t fieldLength_ = 0;
  std::vector<uint8_t> record_;  ///< for text records
};

}  // namespace morvath
