#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IGPValue;
struct IName;
struct IPropertySet;
struct ITable;
struct IXMLSerialize;

/// One schema object of the item catalog: a dataset, a domain, a folder, a replica.
struct ICatalogItem : IUnknown {
  static constexpr GUID kId = "{27BF2455-F732-435B-9D90-A536B1BA726B}"_guid;

  virtual HRESULT get_UUID(GUID* id) = 0;
  /// The item's object id, which is the id of the dataset that it describes.
  virtual HRESULT get_DatasetID(int32_t* id) = 0;
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(TextView name) = 0;
  virtual HRESULT get_PhysicalName(BSTR* name) = 0;
  virtual HRESULT put_PhysicalName(TextView name) = 0;
  /// The name that lists of datasets report.
  virtual HRESULT get_DisplayName(BSTR* name) = 0;
  /// The data element, or other object that can be written as XML, that describes the item.
  virtual HRESULT get_Definition(IUnknown** definition) = 0;
  virtual HRESULT putref_Definition(IUnknown* definition) = 0;
  /// The definition completed with the fields and indexes of the open `table`, which may be null.
  virtual HRESULT GetFullDefinition(ITable* table, IGPValue** definition) = 0;
  /// For a feature class: its feature type, its geometry type and the name of its shape field.
  virtual HRESULT get_DatasetSubtype1(int32_t* subtype) = 0;
  virtual HRESULT put_DatasetSubtype1(int32_t subtype) = 0;
  virtual HRESULT get_DatasetSubtype2(int32_t* subtype) = 0;
  virtual HRESULT put_DatasetSubtype2(int32_t subtype) = 0;
  virtual HRESULT get_DatasetInfo1(BSTR* info) = 0;
  virtual HRESULT put_DatasetInfo1(TextView info) = 0;
  virtual HRESULT get_DatasetInfo2(BSTR* info) = 0;
  virtual HRESULT put_DatasetInfo2(TextView info) = 0;
  virtual HRESULT get_Path(BSTR* path) = 0;
  virtual HRESULT put_Path(TextView path) = 0;
  virtual HRESULT get_Type(GUID* type) = 0;
  virtual HRESULT put_Type(const GUID& type) = 0;
  /// The item's user metadata.
  virtual HRESULT get_Documentation(IPropertySet** documentation) = 0;
  virtual HRESULT putref_Documentation(IPropertySet* documentation) = 0;
  virtual HRESULT put_Properties(int32_t properties) = 0;
  virtual HRESULT get_IsVisible(VARIANT_BOOL* visible) = 0;
  virtual HRESULT put_IsVisible(VARIANT_BOOL visible) = 0;
  virtual HRESULT putref_FullName(IName* name) = 0;
};
using ICatalogItemPtr = ComPtr<ICatalogItem>;

/// What only the catalog and the dataset itself set.
struct ICatalogItemEdit : IUnknown {
  static constexpr GUID kId = "{006EDE2D-46CB-439E-BE4C-1B19214DB1C3}"_guid;

  virtual HRESULT put_UUID(const GUID& id) = 0;
  virtual HRESULT put_DatasetID(int32_t id) = 0;
  /// The definition as it is stored.
  virtual HRESULT get_StoredDefinition(VARIANT* definition) = 0;
  /// Takes what ICatalogItem::GetFullDefinition made.
  virtual HRESULT putref_FullDefinition(IGPValue* definition) = 0;
};
using ICatalogItemEditPtr = ComPtr<ICatalogItemEdit>;

/// A typed link from one catalog item to another.
struct ICatalogItemRelationship : IUnknown {
  static constexpr GUID kId = "{55FE2D4B-8D18-43C9-B8C1-A6AB41313722}"_guid;

  virtual HRESULT get_UUID(GUID* id) = 0;
  virtual HRESULT get_OriginID(GUID* id) = 0;
  virtual HRESULT put_OriginID(const GUID& id) = 0;
  virtual HRESULT get_DestinationID(GUID* id) = 0;
  virtual HRESULT put_DestinationID(const GUID& id) = 0;
  virtual HRESULT get_Type(GUID* type) = 0;
  virtual HRESULT put_Type(const GUID& type) = 0;
  virtual HRESULT get_Attributes(IXMLSerialize** attributes) = 0;
  virtual HRESULT putref_Attributes(IXMLSerialize* attributes) = 0;
  virtual HRESULT get_Properties(int32_t* properties) = 0;
  virtual HRESULT put_Properties(int32_t properties) = 0;
};
using ICatalogItemRelationshipPtr = ComPtr<ICatalogItemRelationship>;

struct ICatalogItemType : IUnknown {
  static constexpr GUID kId = "{DB7AFF08-81B9-51C8-851C-01FF1652EBF7}"_guid;

  virtual HRESULT get_UUID(GUID* id) = 0;
};
using ICatalogItemTypePtr = ComPtr<ICatalogItemType>;

}  // namespace morvath
