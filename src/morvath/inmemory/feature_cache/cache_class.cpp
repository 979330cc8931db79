// The cache class: the source class's schema under names that the cache workspace accepts, and the
// mapping of every source field onto it.

#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/inmemory/feature_cache/cache_steps.h"
#include "morvath/inmemory/feature_cache/feature_cache.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/class_record.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/controller_membership.h"
#include "morvath/model/classes/feature_class_internals.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/services/event_log_timer.h"

namespace morvath {

using feature_cache::kCategory;
using feature_cache::LogFailure;

namespace {

// The fallback of -1 matches no field position, so in `KindOf` a class without area and length
// fields has no measures.
int32_t IndexOf(IFeatureClass* featureClass, HRESULT (IFeatureClassImpl::*getter)(int32_t*)) {
  return ValueOf(IFeatureClassImplPtr(featureClass), getter, -1);
}

// The type decides first. Area and length fields can't be told by their type, so they are
// recognised by their position in the source class.
CacheFieldMapping::Kind KindOf(IField* field, int32_t index, int32_t areaIndex,
                               int32_t lengthIndex) {
  switch (TypeOf(field)) {
    case qeltFieldTypeOID:
      return CacheFieldMapping::kObjectId;
    case qeltFieldTypeGlobalID:
      return CacheFieldMapping::kGlobalId;
    case qeltFieldTypeGeometry:
      return CacheFieldMapping::kShape;
    default:
      return index == areaIndex || index == lengthIndex ? CacheFieldMapping::kMeasure
                                                        : CacheFieldMapping::kOther;
  }
}

}  // namespace

HRESULT FeatureCache::CreateFieldChecker(IWorkspace* sourceWorkspace, IWorkspace* cacheWorkspace,
                                         IFieldChecker** checker) {
  // The checker judges the source's names and fields by the rules of the cache workspace, so both
  // workspaces have to be set before it validates anything.
  RETURN_IF_FAILED(CreateObject(kFieldCheckerClass, checker));
  (*checker)->putref_InputWorkspace(sourceWorkspace);
  (*checker)->putref_ValidateWorkspace(cacheWorkspace);
  return S_OK;
}

HRESULT FeatureCache::CacheNameOf(IFieldChecker* checker, TextView name, String* cacheName) {
  BString valid;
  int32_t errors = 0;
  // The error flags are received but not examined: a name that had to be altered is no failure,
  // since the altered name is the answer.
  RETURN_IF_FAILED(checker->ValidateTableName(name, &valid, &errors));
  *cacheName = String(valid);
  return S_OK;
}

HRESULT FeatureCache::SetupFieldChecker() {
  // `CreateCacheClassName`, `MapOpenedCacheClass` and `CreateCacheClass` return E_UNEXPECTED
  // without a checker, so this has to succeed before them. The old checker goes first, so that a
  // failure leaves none rather than one for earlier workspaces.
  fieldChecker_ = nullptr;
  return CreateFieldChecker(sourceWorkspace_, IWorkspacePtr(cacheWorkspace_), &fieldChecker_);
}

HRESULT FeatureCache::CreateCacheClassName(const String& name, String* cacheName) {
  if (!cacheWorkspace_) return E_UNEXPECTED;
  if (!fieldChecker_) return E_UNEXPECTED;
  return CacheNameOf(fieldChecker_, name, cacheName);
}

HRESULT FeatureCache::CacheClassExists(const String& cacheName, bool* exists) {
  *exists = false;
  if (!cacheWorkspace_) return E_UNEXPECTED;
  return ClassExistsIn(cacheWorkspace_, cacheName, exists);
}

HRESULT FeatureCache::ClassExistsIn(IUnknown* cacheWorkspace, TextView cacheName, bool* exists) {
  *exists = false;
  // The workspace is asked by name and the class isn't opened. `exists` turns true only after the
  // call has succeeded, so it is false beside any failure code.
  const IWorkspaceSchemaImplPtr schema(cacheWorkspace);
  if (!schema) return E_NOINTERFACE;
  VARIANT_BOOL has = VARIANT_FALSE;
  RETURN_IF_FAILED(schema->HasTable(cacheName, &has));
  *exists = has != VARIANT_FALSE;
  return S_OK;
}

HRESULT FeatureCache::OpenCacheClass(const String& cacheName) {
  if (!cacheWorkspace_) return E_UNEXPECTED;
  // Cleared first, so that a failed open doesn't leave the class of an earlier call in place.
  cacheClass_ = nullptr;
  if (const HRESULT opened = cacheWorkspace_->OpenFeatureClass(cacheName, &cacheClass_);
      FAILED(opened)) {
    return LogFailure(u"OpenCacheClass", u"%s: OpenCacheClass failed. (HRESULT: 0x%.8X)", cacheName,
                      opened);
  }
  return MapOpenedCacheClass();
}

HRESULT FeatureCache::MapOpenedCacheClass() {
  if (!fieldChecker_) return E_UNEXPECTED;
  IFieldsPtr sourceFields;
  RETURN_IF_FAILED(sourceClass_->get_Fields(&sourceFields));
  IEnumFieldErrorPtr errors;
  IFieldsPtr fixed;
  // An opened class doesn't tell which source field each of its fields came from. Validating the
  // source fields again gives the names they were created under, which relies on the checker
  // answering as it did then.
  RETURN_IF_FAILED(fieldChecker_->Validate(sourceFields, &errors, &fixed));
  IFieldsPtr cacheFields;
  RETURN_IF_FAILED(cacheClass_->get_Fields(&cacheFields));
  return SetupFieldMapping(sourceFields, errors, fixed, cacheFields);
}

HRESULT FeatureCache::CreateCacheClass(const String& cacheName, TextView) {
  if (!cacheWorkspace_) return E_UNEXPECTED;
  if (!fieldChecker_) return E_UNEXPECTED;
  const EventLogTimer timer({.type = EventLog::kDebug,
                             .category = kCategory,
                             .beginLabel = u"BeginCreateCacheClass",
                             .label = u"EndCreateCacheClass"},
                            cacheName);
  IFieldsPtr sourceFields;
  RETURN_IF_FAILED(sourceClass_->get_Fields(&sourceFields));
  qeltFeatureType featureType = qeltFTSimple;
  RETURN_IF_FAILED(sourceClass_->get_FeatureType(&featureType));
  // A source without `IClass` is no error: the ids and properties stay null, and the later steps
  // that need them are passed over.
  const IClassPtr asClass(sourceClass_);
  IUIDPtr classId = asClass ? ObjectOf(asClass, &IClass::get_CLSID) : nullptr;
  IUIDPtr extensionId = asClass ? ObjectOf(asClass, &IClass::get_EXTCLSID) : nullptr;
  IPropertySetPtr extensionProperties =
      asClass ? ObjectOf(asClass, &IClass::get_ExtensionProperties) : nullptr;
  // Checked before anything is created, so a source without a shape field leaves no class behind.
  const int32_t shapeIndex = IndexOf(sourceClass_, &IFeatureClassImpl::get_ShapeFieldIndex);
  if (shapeIndex < 0) {
    return LogFailure(u"CreateCacheClass",
                      u"%s: CreateCacheClass failed. Feature class has no shape field. "
                      u"(HRESULT: 0x%.8X)",
                      cacheName, kErrorShapeFieldNotFound);
  }

  IEnumFieldErrorPtr errors;
  IFieldsPtr fixed;
  RETURN_IF_FAILED(fieldChecker_->Validate(sourceFields, &errors, &fixed));
  // The validation may have renamed the shape field, so its new name is taken from the fixed
  // fields at the same position it has in the source.
  const String shapeName = NameOf(FieldAt(fixed, shapeIndex));

  // A topology's error class is cached as a plain feature class, because its own class id isn't
  // wanted on the copy.
  if (const ITopologyClassImplPtr topology{sourceClass_};
      topology && FlagOf(topology, &ITopologyClassImpl::get_IsTopologyErrorClass)) {
    classId = MakeUID(kFeatureClass);
  }
  // This extension isn't carried over. The id and the properties are both cleared, which also
  // keeps the `AlterClassExtensionCLSID` step below from running.
  if (extensionId && GuidOf(extensionId) == kUncachedExtensionClass) {
    classId = MakeUID(kFeatureClass);
    extensionId = nullptr;
    extensionProperties = nullptr;
  }

  cacheClass_ = nullptr;
  if (const HRESULT created = cacheWorkspace_->CreateFeatureClass(
          cacheName, fixed, classId, extensionId, featureType, shapeName, u"", &cacheClass_);
      FAILED(created)) {
    return LogFailure(u"CreateCacheClass", u"%s: CreateCacheClass failed. (HRESULT: 0x%.8X)",
                      cacheName, created);
  }
  // The source's ids may be wider than a new class's.
  if (const IObjectIdMigrationPtr migration{cacheClass_}) migration->MigrateObjectIDTo64Bit();
  // `CreateFeatureClass` was given only the extension's id; its properties can be handed over only
  // once the class exists.
  if (extensionId && extensionProperties) {
    const IClassSchemaEdit2Ptr schema(cacheClass_);
    if (!schema) return E_NOINTERFACE;
    RETURN_IF_FAILED(schema->AlterClassExtensionCLSID(extensionId, extensionProperties));
  }

  IFieldsPtr cacheFields;
  // The fields are read back from the new class, as the mapping needs their positions in the class
  // as made, which may differ from those in `fixed`.
  RETURN_IF_FAILED(cacheClass_->get_Fields(&cacheFields));
  RETURN_IF_FAILED(SetupFieldMapping(sourceFields, errors, fixed, cacheFields));
  IGeometryPtr empty;
  RETURN_IF_FAILED(NewEmptyPolygon(&empty));
  // The state belongs to the cache's key. An empty polygon gives the first `Fill` something to
  // subtract from, while an extent already recorded under the key is left alone together with its
  // mode.
  FeatureCacheRegistry::Write(cacheKey_, true, [&](FeatureCacheState& state) {
    if (!state.extent) {
      state.extent = empty;
      state.mode = CacheModeNone;
    }
  });
  return S_OK;
}

// Pairs the fields by position: entry `i` describes source field `i`, and `CopyRow` relies on that
// when it reads value `i`. If source field 4 was renamed and its new name stands at position 6 in
// the cache class, entry 4 holds the cache index 6. The class members `sourceClass_` and
// `cacheClass_` have to be set before this runs.
HRESULT FeatureCache::SetupFieldMapping(IFields* sourceFields, IEnumFieldError* fieldErrors,
                                        IFields* fixedFields, IFields* cacheFields) {
  const int32_t sourceArea = IndexOf(sourceClass_, &IFeatureClassImpl::get_AreaFieldIndex);
  const int32_t sourceLength = IndexOf(sourceClass_, &IFeatureClassImpl::get_LengthFieldIndex);
  const int32_t cacheArea = IndexOf(cacheClass_, &IFeatureClassImpl::get_AreaFieldIndex);
  const int32_t cacheLength = IndexOf(cacheClass_, &IFeatureClassImpl::get_LengthFieldIndex);
  fieldCount_ = FieldCountOf(sourceFields);
  fieldMapping_.clear();
  fieldMapping_.reserve(fieldCount_);
  for (int32_t i = 0; i < fieldCount_; ++i) {
    const IFieldPtr field = FieldAt(sourceFields, i);
    CacheFieldMapping entry{.sourceName = NameOf(field),
                            .cacheName = NameOf(FieldAt(fixedFields, i))};
    entry.kind = KindOf(field, i, sourceArea, sourceLength);
    // Measures are matched by their role and not by name, as each class reports its own area and
    // length fields. The index is -1 when the cache class has none.
    if (entry.kind == CacheFieldMapping::kMeasure) {
      entry.cacheIndex = i == sourceArea ? cacheArea : cacheLength;
    } else {
      entry.cacheIndex = IndexOfField(cacheFields, entry.cacheName);
    }
    fieldMapping_.push_back(std::move(entry));
  }

  // Started afresh, so that no rename of an earlier mapping survives.
  columnRenames_ = CacheColumnRenames();
  if (!fieldErrors) return S_OK;
  // The enumerator may have been read before, so it is taken back to its start.
  fieldErrors->Reset();
  IFieldErrorPtr error;
  HRESULT next = S_FALSE;
  while ((next = fieldErrors->Next(&error)) == S_OK && error) {
    const int32_t index = ValueOf(error, &IFieldError::get_FieldIndex, -1);
    // An error that names no field of the source, such as one at the fallback -1, has no mapping
    // entry to take names from.
    if (index >= 0 && index < fieldCount_) {
      columnRenames_.Add(fieldMapping_[index].sourceName, fieldMapping_[index].cacheName);
    }
    error = nullptr;
  }
  // Running out of errors ends the loop with S_FALSE, which is a success here; only a failure code
  // is passed on.
  return FAILED(next) ? next : S_OK;
}

}  // namespace morvath
