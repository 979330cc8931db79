#pragma once

#include <cstdint>

#include "morvath/model/enums/field_types.h"
#include "morvath/model/enums/geometry_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDomain;
struct IEnvelope;
struct IPropertySet;
struct ISpatialReference;
struct IUID;

struct IClassSchemaEdit : IUnknown {
  static constexpr GUID kId = "{64654191-E2E8-11D2-8A56-000000000000}"_guid;

  /// Makes a plain table an object class. A registered class only answers its id.
  virtual HRESULT RegisterAsObjectClass(TextView oidFieldName, TextView configKeyword,
                                        int32_t* classId) = 0;
  virtual HRESULT AlterInstanceCLSID(IUID* classId) = 0;
  /// A null class id leaves the class without an extension.
  virtual HRESULT AlterClassExtensionCLSID(IUID* classId, IPropertySet* properties) = 0;
  virtual HRESULT AlterAliasName(TextView alias) = 0;
  virtual HRESULT AlterModelName(TextView modelName) = 0;
  virtual HRESULT AlterFieldAliasName(TextView fieldName, TextView alias) = 0;
  virtual HRESULT AlterFieldModelName(TextView fieldName, TextView modelName) = 0;
  virtual HRESULT AlterDefaultValue(TextView fieldName, const VARIANT& value) = 0;
  /// A null domain removes the field's.
  virtual HRESULT AlterDomain(TextView fieldName, IDomain* domain) = 0;
};
using IClassSchemaEditPtr = ComPtr<IClassSchemaEdit>;

struct IClassSchemaEdit2 : Extends<IClassSchemaEdit> {
  static constexpr GUID kId = "{62F1F470-E991-11D3-80D3-00C04F601565}"_guid;

  virtual HRESULT AlterClassExtensionProperties(IPropertySet* properties) = 0;
};
using IClassSchemaEdit2Ptr = ComPtr<IClassSchemaEdit2>;

struct IClassSchemaEdit3 : Extends<IClassSchemaEdit2> {
  static constexpr GUID kId = "{8AFB3EE2-CCD4-49C4-9BDC-9FD95915F407}"_guid;

  /// Adds a global-id field and gives every row a value. An empty name lets the class choose.
  virtual HRESULT AddGlobalID(TextView fieldName) = 0;
  virtual HRESULT DeleteGlobalID() = 0;
};
using IClassSchemaEdit3Ptr = ComPtr<IClassSchemaEdit3>;

struct IClassSchemaEdit4 : Extends<IClassSchemaEdit3> {
  static constexpr GUID kId = "{7799996E-4EE7-4ABC-A553-5DA86F7A6144}"_guid;

  /// The editor-tracking fields. An empty name stops the tracking of that value.
  virtual HRESULT put_CreatorFieldName(TextView fieldName) = 0;
  virtual HRESULT put_CreatedAtFieldName(TextView fieldName) = 0;
  virtual HRESULT put_EditorFieldName(TextView fieldName) = 0;
  virtual HRESULT put_EditedAtFieldName(TextView fieldName) = 0;
  virtual HRESULT put_IsTimeInUTC(VARIANT_BOOL inUtc) = 0;
  virtual HRESULT AlterFieldName(TextView oldName, TextView newName) = 0;
};
using IClassSchemaEdit4Ptr = ComPtr<IClassSchemaEdit4>;

struct IClassSchemaEdit5 : Extends<IClassSchemaEdit4> {
  static constexpr GUID kId = "{6A6425F1-3E5E-45C7-9576-FBBA768BEA40}"_guid;

  virtual HRESULT RegisterWithVornast(TextView oidFieldName, TextView shapeFieldName,
                                      qeltGeometryType shapeType,
                                      ISpatialReference* spatialReference, IEnvelope* extent,
                                      TextView configKeyword, int32_t* classId) = 0;
};
using IClassSchemaEdit5Ptr = ComPtr<IClassSchemaEdit5>;

struct IClassSchemaEditImpl : IUnknown {
  static constexpr GUID kId = "{6A2AA404-B955-4BC1-B702-7195D9E987C7}"_guid;

  virtual HRESULT SetEditorTrackingProperty(qeltEditorTrackingProperty property,
                                            const VARIANT& value, VARIANT_BOOL persistWhenChanged,
                                            VARIANT_BOOL alwaysPersist) = 0;
  virtual HRESULT AlterFieldEditable(TextView fieldName, VARIANT_BOOL editable) = 0;
  virtual HRESULT AlterFieldRequired(TextView fieldName, VARIANT_BOOL required) = 0;
  /// Each of these answers S_FALSE when the field is already so.
  virtual HRESULT AlterFieldType(TextView fieldName, qeltFieldType type) = 0;
  virtual HRESULT AlterFieldLength(TextView fieldName, int32_t length) = 0;
  virtual HRESULT AlterFieldNullable(TextView fieldName, VARIANT_BOOL nullable) = 0;
  virtual HRESULT MigrateDateFieldToHighPrecision(TextView fieldName) = 0;
};
using IClassSchemaEditImplPtr = ComPtr<IClassSchemaEditImpl>;

/// Tells storage which column holds the object ids.
struct IOIDColumnRegistration : IUnknown {
  static constexpr GUID kId = "{7065C0A5-1700-11D4-812D-00C04F686238}"_guid;

  virtual HRESULT RegisterOIDColumn(TextView columnName, TextView configKeyword) = 0;
  virtual HRESULT UnregisterOIDColumn(TextView columnName) = 0;
};
using IOIDColumnRegistrationPtr = ComPtr<IOIDColumnRegistration>;

/// Tells storage which column holds the global ids.
struct IGlobalIDColumnRegistration : IUnknown {
  static constexpr GUID kId = "{F14139C3-B498-4B42-AA6C-5960028554E0}"_guid;

  virtual HRESULT RegisterGlobalIDColumn(TextView columnName) = 0;
  virtual HRESULT UnregisterGlobalIDColumn(TextView columnName) = 0;
};
using IGlobalIDColumnRegistrationPtr = ComPtr<IGlobalIDColumnRegistration>;

/// Widens object ids from 32 to 64 bits.
struct IObjectIdMigration : IUnknown {
  static constexpr GUID kId = "{886FDAB6-42DE-4C02-9B97-173B04637596}"_guid;

  /// Fails with the reason for which the migration would.
  virtual HRESULT CheckCanMigrateObjectIDTo64Bit() = 0;
  virtual HRESULT MigrateObjectIDTo64Bit() = 0;
};
using IObjectIdMigrationPtr = ComPtr<IObjectIdMigration>;

/// Moves a class's data to the storage form that a configuration keyword names.
struct IStorageMigration : IUnknown {
  static constexpr GUID kId = "{42FBB518-FFB1-4FF5-91B4-23B10F92FF18}"_guid;

  virtual HRESULT MigrateGeometryStorage(TextView configKeyword) = 0;
  virtual HRESULT MigrateAttributeStorage(TextView configKeyword) = 0;
  virtual HRESULT MigrateRasterStorage(TextView configKeyword) = 0;
};
using IStorageMigrationPtr = ComPtr<IStorageMigration>;

}  // namespace morvath
