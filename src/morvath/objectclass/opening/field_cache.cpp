#include "morvath/objectclass/opening/field_cache.h"

#include <cstring>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/queries/query_names.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/class_metadata.h"
#include "morvath/objectclass/schema/editor_tracking.h"

namespace morvath {

void FieldCache::ResetFieldIndexes() {
  ForgetNamedFields();
  spelt_.clear();
  oid.index = IndexOfField(all, oid.name);
  shape.index = IndexOfField(all, shape.name);
  if (subtype.Exists()) subtype.index = IndexOfField(all, subtype.name);
  if (globalId.Exists()) globalId.index = IndexOfField(all, globalId.name);
  FindMeasureFields();
  FindRasterField();
  FindEditorTrackingFields();
}

int32_t FieldCache::ShapeIndexIn(IRow* row) const {
  if (shape.index < 0) return -1;
  const IFieldsPtr fields = ObjectOf(row, &IRow::get_Fields);
  return !fields || fields.Get() == all.Get() ? shape.index : IndexOfField(fields, shape.name);
}

bool FieldCache::NamedFieldsStand() const {
  if (named_.empty()) return false;
  // A collection that counts its changes tells at one question; any other is asked for each field.
  if (namedCounter_ && namedIn_.Get() == all.Get()) {
    uint64_t changes = 0;
    return SUCCEEDED(namedCounter_->get_ChangeCount(&changes)) && changes == namedAtChange_;
  }
  const int32_t count = FieldCountOf(all);
  bool same = std::ssize(named_) == count;
  for (int32_t index = 0; same && index < count; ++index)
    same = FieldAt(all, index).Get() == named_[index].Get();
  return same;
}

const String& FieldCache::AllFieldNames() {
  if (NamedFieldsStand()) return allNames_;

  ForgetNamedFields();
  namedIn_ = all;
  namedCounter_ = IFieldsChangeCountPtr(all);
  if (namedCounter_ && FAILED(namedCounter_->get_ChangeCount(&namedAtChange_))) {
    namedCounter_ = nullptr;
  }
  ForEachField(all, [&](int32_t index, IField* field) {
    if (index > 0) allNames_ += u", ";
    allNames_ += QueryName(NameOf(field));
    named_.emplace_back(field);
  });
  return allNames_;
}

void FieldCache::ForgetNamedFields() {
  named_.clear();
  allNames_.clear();
  namedIn_ = nullptr;
  namedCounter_ = nullptr;
}

String FieldCache::QueryName(TextView name) {
  String key(name);
  if (const auto known = spelt_.find(key); known != spelt_.end()) return known->second;
  String spelt = key;
  ISQLSyntaxPtr syntax;
  if (SUCCEEDED(owner_.GetWorkspaceAs(&syntax)) && syntax &&
      FAILED(FdaCoreUtil::CheckStoredFieldName(syntax, spelt))) {
    return spelt;
  }
  return spelt_.emplace(std::move(key), spelt).first->second;
}

const String& FieldCache::OidQueryName() {
  // Asked at every write of a row by its id: the names are compared as blocks of units, which the
  // units' own comparison does one by one.
  const bool sameName =
      oidNameSpelt_.size() == oid.name.size() &&
      std::memcmp(oidNameSpelt_.data(), oid.name.data(), oid.name.size() * sizeof(char16_t)) == 0;
  if (oidQueryName_.empty() || !sameName) {
    oidQueryName_ = QueryName(oid.name);
    oidNameSpelt_ = oid.name;
  }
  return oidQueryName_;
}

void FieldCache::FindMeasureFields() {
  areaIndex = lengthIndex = -1;
  ForEachField(all, [&](int32_t index, IField* field) {
    if (IsSameObject(field, areaField)) {
      areaIndex = index;
    } else if (IsSameObject(field, lengthField)) {
      lengthIndex = index;
    }
  });
}

void FieldCache::FindRasterField() {
  if (!raster.Exists()) return;
  raster.index = IndexOfField(all, raster.name);
  if (raster.Exists()) return;

  raster.name.clear();
  owner_.Metadata().isRasterDataset = false;
  owner_.Metadata().isRasterCatalog = false;
}

void FieldCache::FindEditorTrackingFields() {
  const IDEEditorTrackingPtr settings(owner_.Identity().catalogDefinition);
  if (!FlagOf(settings, &IDEEditorTracking::get_EditorTrackingEnabled)) return;

  for (const TrackedField& tracked : kTrackedFields) {
    owner_.Tracking().*tracked.index = IndexOfField(all, TextOf(settings, tracked.getName));
  }
}

HRESULT FieldCache::SetupGlobalID() {
  if (globalId.Exists()) return S_OK;
  globalId.index = IndexOfFirstField(all, qeltFieldTypeGlobalID);
  globalId.name = NameOf(FieldAt(all, globalId.index));
  return S_OK;
}

HRESULT FieldCache::CacheSubtypeFieldIndex() {
  if (subtype.name.empty()) return S_OK;
  RETURN_IF_FAILED(owner_.FindField(subtype.name, &subtype.index));
  return subtype.Exists() ? S_OK : kErrorNoSubtypeField;
}

HRESULT FieldCache::RebuildDatetimeFieldIndexAndRTMap() {
  rounding_.clear();
  return ForEachField(all, [&](int32_t index, IField* field) {
    const qeltFieldType type = TypeOf(field);
    if (type == qeltFieldTypeDateOnly) {
      rounding_[index] = DatetimeHelper::RoundOrTruncateType::kTruncateToDate;
    } else if (type == qeltFieldTypeDate && ValueOf(field, &IField::get_Precision) != 0) {
      rounding_[index] = DatetimeHelper::RoundOrTruncateType::kKeepMilliseconds;
    } else if (type == qeltFieldTypeDate || type == qeltFieldTypeTimeOnly) {
      rounding_[index] = DatetimeHelper::RoundOrTruncateType::kRoundToSecond;
    }
  });
}

HRESULT FdbClass::FindField(TextView name, int32_t* index) {
  RETURN_IF_FAILED(Answer(index, -1));
  return fields_->all ? fields_->all->FindField(name, index) : E_UNEXPECTED;
}

HRESULT FdbClass::get_Fields(IFields** fields) {
  RETURN_IF_FAILED(Answer(fields, fields_->all));
  return *fields ? S_OK : E_UNEXPECTED;
}

HRESULT FdbClass::get_HasOID(VARIANT_BOOL* hasOid) { return Answer(hasOid, fields_->oid.Exists()); }

HRESULT FdbClass::get_OIDFieldName(BSTR* name) { return Answer(name, fields_->oid.name); }

HRESULT FdbClass::get_OIDFieldIndex(int32_t* index) { return Answer(index, fields_->oid.index); }

HRESULT FdbClass::get_HasOID64(VARIANT_BOOL* hasOid64) {
  return Answer(hasOid64, fields_->oid.Exists() && fields_->has64BitIds);
}

HRESULT FdbClass::get_HasGlobalID(VARIANT_BOOL* hasGlobalId) {
  return Answer(hasGlobalId, fields_->globalId.Exists());
}

HRESULT FdbClass::get_GlobalIDFieldName(BSTR* name) { return Answer(name, fields_->globalId.name); }

HRESULT FdbClass::get_GlobalIDFieldIndex(int32_t* index) {
  return Answer(index, fields_->globalId.index);
}

HRESULT FdbClass::get_ShapeFieldName(BSTR* name) { return Answer(name, fields_->shape.name); }

HRESULT FdbClass::get_ShapeFieldIndex(int32_t* index) {
  return Answer(index, fields_->shape.index);
}

HRESULT FdbClass::get_AreaField(IField** field) {
  RETURN_IF_FAILED(Answer(field, fields_->areaField));
  return *field ? S_OK : S_FALSE;
}

HRESULT FdbClass::get_LengthField(IField** field) {
  RETURN_IF_FAILED(Answer(field, fields_->lengthField));
  return *field ? S_OK : S_FALSE;
}

HRESULT FdbClass::get_AreaFieldIndex(int32_t* index) {
  RETURN_IF_FAILED(Answer(index, fields_->areaIndex));
  return *index != -1 ? S_OK : S_FALSE;
}

HRESULT FdbClass::get_LengthFieldIndex(int32_t* index) {
  RETURN_IF_FAILED(Answer(index, fields_->lengthIndex));
  return *index != -1 ? S_OK : S_FALSE;
}

}  // namespace morvath
