#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "morvath/formats/attribute_index/index_library.h"
#include "morvath/formats/attribute_index/shapefile_index_builder.h"
#include "morvath/model/enums/sql_syntax.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/platform/com/variant.h"

namespace morvath {

struct IField;

/// The attribute index of one field of a shapefile, through the index functions; a new index of
/// a table that holds rows already is built by `MTreeIndexBuilder`. Only one exists at a time in
/// a process: a second waits in its constructor until the first is destroyed, unless the same
/// thread holds it.
class MTreeIndex {
 public:
  enum Mode : int32_t { kConstructed = 1, kWritable = 2, kBuilding = 3 };

  MTreeIndex();
  MTreeIndex(const MTreeIndex&) = delete;
  MTreeIndex& operator=(const MTreeIndex&) = delete;
  ~MTreeIndex();

  /// With `build`, the entries are collected and the file is written by `Close`.
  HRESULT Create(TextView path, IField* field, bool build);
  /// Mode 2 allows changes.
  HRESULT Open(TextView path, IField* field, Mode mode);
  /// Fails when a build could not write its file.
  HRESULT Close();
  HRESULT InsertEntry(const Variant& value, int32_t oid);
  HRESULT DeleteEntry(const Variant& value, int32_t oid);
  /// Adds the ids of the entries that satisfy the predicate.
  HRESULT Search(const std::vector<const Variant*>& values, qeltSQLPredicates predicate,
                 IFIDSet* result);

  /// How the field's keys are described to the index functions.
  const MTreeKeyDescription& Description() const { return description_; }

  static bool DeleteIndex(TextView path);
  static bool IndexExists(TextView path);

 private:
  /// One entry read from the index, and the search value it is compared with.
  struct Entry {
    double number = 0;
    std::string text;
    int32_t oid = 0;
  };
  struct Value {
    double number = 0;
    std::string text;
  };

  HRESULT SetupFieldProperties(IField* field);
  HRESULT ExtractKeyValue(const Variant& value, double& number, std::string& text) const;
  bool IsText() const { return description_.kind == MTreeKeyDescription::kText; }
  int32_t Compare(const Entry& entry, const Value& value) const;
  bool Next(Entry& entry);
  HRESULT Seek(const Value& value);

  HRESULT SearchEQ(const Value& value, IFIDSet* result);
  HRESULT SearchNotEQ(const Value& value, IFIDSet* result);
  HRESULT SearchLT(const Value& value, IFIDSet* result);
  HRESULT SearchGT(const Value& value, IFIDSet* result);
  HRESULT SearchLE(const Value& value, IFIDSet* result);
  HRESULT SearchGE(const Value& value, IFIDSet* result);
  HRESULT SearchBetween(const Value& low, const Value& high, IFIDSet* result);
  HRESULT SearchNotBetween(const Value& low, const Value& high, IFIDSet* result);
  HRESULT SearchIN(std::vector<Value> values, IFIDSet* result);
  HRESULT SearchNotIN(std::vector<Value> values, IFIDSet* result);
  HRESULT SearchLIKE(const Variant& pattern, IFIDSet* result);

  MTreeKeyDescription description_;
  int32_t handle_ = -1;
  Mode mode_ = kConstructed;
  std::unique_ptr<MTreeIndexBuilder> builder_;
};

}  // namespace morvath
