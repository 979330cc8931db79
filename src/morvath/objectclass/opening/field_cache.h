#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "morvath/model/rows/row.h"
#include "morvath/model/schema/fields.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/framework/time/datetime_helper.h"

namespace morvath {

class FdbClass;

/// A field with a role in its class.
struct SpecialField {
  String name;
  int32_t index = -1;  ///< -1 when the class has none

  bool Exists() const { return index != -1; }
};

/// For each date or time field, by index, how its values are rounded on their way to storage.
using DatetimeRoundingMap = std::unordered_map<int32_t, DatetimeHelper::RoundOrTruncateType>;

/// The fields of a class and the places of those with a role. The storage module puts the fields,
/// the names of the object-id and shape fields, and the area and length fields in place.
class FieldCache {
 public:
  explicit FieldCache(FdbClass& owner) : owner_(owner) {}

  /// Finds the fields with a role again, after the fields were set or changed.
  void ResetFieldIndexes();
  /// Takes the first global-id field, unless one is known.
  HRESULT SetupGlobalID();
  /// Fails when the subtype field is named but not there.
  HRESULT CacheSubtypeFieldIndex();
  HRESULT RebuildDatetimeFieldIndexAndRTMap();
  const DatetimeRoundingMap& GetDatetimeFieldIndexAndRTMap() const { return rounding_; }

  /// Where `row` holds the shape field: at `shape.index`, unless the row was made for the fields
  /// as they were before one was added or deleted, where it has a place of its own. -1 for none.
  int32_t ShapeIndexIn(IRow* row) const;
  /// The names of the fields in `all`, in their order, each as the workspace's SQL must spell it,
  /// joined by ", ". They are read again when the fields were set or changed since, or are other
  /// objects than they were, or when the collection counts a change of its own since.
  const String& AllFieldNames();
  /// A field's name as the workspace's SQL must spell it: bare when the database reads it as it
  /// stands, else between the dialect's delimiters.
  String QueryName(TextView name);
  /// The object-id field's name so spelt, kept while the name stays.
  const String& OidQueryName();

  IFieldsPtr all;
  SpecialField oid;
  SpecialField shape;
  SpecialField globalId;
  SpecialField subtype;
  SpecialField raster;
  IFieldPtr areaField;  ///< one of the objects in `all`, as is the length field
  IFieldPtr lengthField;
  int32_t areaIndex = -1;
  int32_t lengthIndex = -1;
  bool has64BitIds = false;

 private:
  void FindMeasureFields();
  void FindRasterField();
  void FindEditorTrackingFields();
  /// Whether `named_` are still the fields of `all`, in their places.
  bool NamedFieldsStand() const;
  void ForgetNamedFields();

  FdbClass& owner_;
  DatetimeRoundingMap rounding_;
  /// The fields whose names `allNames_` joins; empty when they must be read again.
  std::vector<IFieldPtr> named_;
  String allNames_;
  /// The collection that held `named_`, and its count of changes then, where it keeps one.
  IFieldsPtr namedIn_;
  IFieldsChangeCountPtr namedCounter_;
  uint64_t namedAtChange_ = 0;
  /// The names that `QueryName` spelt, by name, until the fields change.
  std::unordered_map<String, String> spelt_;
  /// The object-id field's name that `oidQueryName_` spells.
  String oidNameSpelt_;
  String oidQueryName_;
};

}  // namespace morvath
