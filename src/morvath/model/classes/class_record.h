#pragma once

#include <cstdint>

#include "morvath/model/enums/dataset_types.h"
#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/enums/relationship_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDataElement;
struct IFields;
struct IPropertySet;
struct IQueryDef;
struct IUID;

/// A class's entry in a schema cache: what it takes to open the class without a query.
struct IObjectClassRecord : IUnknown {
  static constexpr GUID kId = "{E45B0692-488A-11D4-9B5D-0000F8780619}"_guid;

  virtual HRESULT get_ObjectClassID(int32_t* id) = 0;
  virtual HRESULT get_HasOID64(VARIANT_BOOL* has64BitIds) = 0;
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT get_AliasName(BSTR* alias) = 0;
  virtual HRESULT get_ModelName(BSTR* name) = 0;
  virtual HRESULT get_CatalogID(GUID* id) = 0;
  virtual HRESULT get_CatalogDefinition(IDataElement** definition) = 0;
  virtual HRESULT get_CLSID(IUID** classId) = 0;
  /// May be null.
  virtual HRESULT get_EXTCLSID(IUID** classId) = 0;
  virtual HRESULT get_ExtensionProperties(IPropertySet** properties) = 0;
  virtual HRESULT GetOIDField(int32_t* index, BSTR* name) = 0;
  virtual HRESULT GetSubtypeField(int32_t* index, BSTR* name) = 0;
  virtual HRESULT get_Fields(IFields** fields) = 0;
  virtual HRESULT get_QueryDef(IQueryDef** queryDef) = 0;
  virtual HRESULT get_ControllerDatasetType(qeltDatasetType* type) = 0;
  /// The role is that of the class: origin or destination.
  virtual HRESULT get_RelationshipClassCount(qeltRelRole role, int32_t* count) = 0;
  virtual HRESULT get_RelationshipClassName(qeltRelRole role, int32_t index, BSTR* name) = 0;
};
using IObjectClassRecordPtr = ComPtr<IObjectClassRecord>;

struct IObjectClassRecordEdit : IUnknown {
  static constexpr GUID kId = "{9131794C-CD07-4AFD-9097-47BB57132C69}"_guid;

  virtual HRESULT put_ObjectClassID(int32_t id) = 0;
  virtual HRESULT put_HasOID64(VARIANT_BOOL has64BitIds) = 0;
  virtual HRESULT put_Name(TextView name) = 0;
  virtual HRESULT put_AliasName(TextView alias) = 0;
  virtual HRESULT put_ModelName(TextView name) = 0;
  virtual HRESULT put_CatalogID(const GUID& id) = 0;
  virtual HRESULT putref_CatalogDefinition(IDataElement* definition) = 0;
  virtual HRESULT putref_CLSID(IUID* classId) = 0;
  virtual HRESULT putref_EXTCLSID(IUID* classId) = 0;
  virtual HRESULT putref_ExtensionProperties(IPropertySet* properties) = 0;
  virtual HRESULT SetOIDField(int32_t index, TextView name) = 0;
  virtual HRESULT SetSubtypeField(int32_t index, TextView name) = 0;
  virtual HRESULT putref_Fields(IFields* fields) = 0;
  virtual HRESULT putref_QueryDef(IQueryDef* queryDef) = 0;
  virtual HRESULT put_ControllerDatasetType(qeltDatasetType type) = 0;
  virtual HRESULT AddRelationshipClassName(qeltRelRole role, TextView name) = 0;
};
using IObjectClassRecordEditPtr = ComPtr<IObjectClassRecordEdit>;

/// What the record of a feature class adds.
struct IFeatureClassRecord : IUnknown {
  static constexpr GUID kId = "{E45B0691-488A-11D4-9B5D-0000F8780619}"_guid;

  virtual HRESULT get_FeatureType(qeltFeatureType* type) = 0;
  virtual HRESULT get_ShapeType(qeltGeometryType* type) = 0;
  virtual HRESULT GetShapeField(int32_t* index, BSTR* name) = 0;
  virtual HRESULT GetAreaField(int32_t* index, BSTR* name) = 0;
  virtual HRESULT GetLengthField(int32_t* index, BSTR* name) = 0;
  virtual HRESULT get_NetworkID(int32_t* id) = 0;
  virtual HRESULT get_TopologyID(int32_t* id) = 0;
  virtual HRESULT get_ControllerDatasetType(qeltDatasetType* type) = 0;
};
using IFeatureClassRecordPtr = ComPtr<IFeatureClassRecord>;

struct IFeatureClassRecordEdit : IUnknown {
  static constexpr GUID kId = "{3891C204-1E05-486D-989C-2AF8146D779A}"_guid;

  virtual HRESULT put_FeatureType(qeltFeatureType type) = 0;
  virtual HRESULT put_ShapeType(qeltGeometryType type) = 0;
  virtual HRESULT SetShapeField(int32_t index, TextView name) = 0;
  virtual HRESULT SetAreaField(int32_t index, TextView name) = 0;
  virtual HRESULT SetLengthField(int32_t index, TextView name) = 0;
  virtual HRESULT put_NetworkID(int32_t id) = 0;
  virtual HRESULT put_TopologyID(int32_t id) = 0;
  virtual HRESULT put_ControllerDatasetType(qeltDatasetType type) = 0;
};
using IFeatureClassRecordEditPtr = ComPtr<IFeatureClassRecordEdit>;

struct IAttributeRulesRecord : IUnknown {
  static constexpr GUID kId = "{3DE3900D-CCCF-4434-A693-C555E9DB1058}"_guid;

  virtual HRESULT get_AttributeRulesEnabled(VARIANT_BOOL* enabled) = 0;
};
using IAttributeRulesRecordPtr = ComPtr<IAttributeRulesRecord>;

struct IAttributeRulesRecordEdit : IUnknown {
  static constexpr GUID kId = "{6191E970-C8BB-4B48-96DF-B43305D338BC}"_guid;

  virtual HRESULT put_AttributeRulesEnabled(VARIANT_BOOL enabled) = 0;
};
using IAttributeRulesRecordEditPtr = ComPtr<IAttributeRulesRecordEdit>;

struct IObjectClassRecordInfo : IUnknown {
  static constexpr GUID kId = "{A79A3D9F-5368-4F92-80C1-610F44216F3F}"_guid;

  /// A new record that describes the class as it is now.
  virtual HRESULT get_ObjectClassRecord(IObjectClassRecord** record) = 0;
};
using IObjectClassRecordInfoPtr = ComPtr<IObjectClassRecordInfo>;

}  // namespace morvath
