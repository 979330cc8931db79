#pragma once

#include <cstdint>

#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/components/values/accessors.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/values/property_set.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/variant.h"

namespace morvath {

/// The id in a column; the null GUID for null.
GUID GuidIn(const SystemRow& row, TextView column);

/// One row of the table of items. Its XML is parsed when it is first asked for, and only what was
/// parsed or given is written back.
class CatalogItem final : public Implements<ICatalogItem, ICatalogItemEdit> {
 public:
  CatalogItem() = default;
  explicit CatalogItem(const SystemRow& row);

  /// What the constructor needs.
  static ColumnList Columns();

  /// Everything but the two ids.
  HRESULT ValuesToStore(ColumnValues& values);

  const GUID& Id() const { return id_; }
  int32_t DatasetId() const { return datasetId_; }
  const GUID& Type() const { return type_; }
  const String& Name() const { return name_; }
  const String& Path() const { return path_; }
  /// An item that has none is found under its name.
  const String& PhysicalName() const { return physicalName_.empty() ? name_ : physicalName_; }

  HRESULT get_UUID(GUID* id) override { return Answer(id, id_); }
  HRESULT put_UUID(const GUID& id) override { return Keep(id_, id); }
  HRESULT get_DatasetID(int32_t* id) override { return Answer(id, datasetId_); }
  HRESULT put_DatasetID(int32_t id) override { return Keep(datasetId_, id); }
  HRESULT get_Type(GUID* type) override { return Answer(type, type_); }
  HRESULT put_Type(const GUID& type) override { return Keep(type_, type); }
  HRESULT get_Name(BSTR* name) override { return Answer(name, name_); }
  HRESULT put_Name(TextView name) override { return Keep(name_, name); }
  HRESULT get_PhysicalName(BSTR* name) override { return Answer(name, physicalName_); }
  HRESULT put_PhysicalName(TextView name) override { return Keep(physicalName_, name); }
  HRESULT get_DisplayName(BSTR* name) override { return Answer(name, name_); }
  HRESULT get_Path(BSTR* path) override { return Answer(path, path_); }
  HRESULT put_Path(TextView path) override { return Keep(path_, path); }
  HRESULT get_DatasetSubtype1(int32_t* subtype) override { return Answer(subtype, subtype1_); }
  HRESULT put_DatasetSubtype1(int32_t subtype) override { return Keep(subtype1_, subtype); }
  HRESULT get_DatasetSubtype2(int32_t* subtype) override { return Answer(subtype, subtype2_); }
  HRESULT put_DatasetSubtype2(int32_t subtype) override { return Keep(subtype2_, subtype); }
  HRESULT get_DatasetInfo1(BSTR* info) override { return Answer(info, info1_); }
  HRESULT put_DatasetInfo1(TextView info) override { return Keep(info1_, info); }
  HRESULT get_DatasetInfo2(BSTR* info) override { return Answer(info, info2_); }
  HRESULT put_DatasetInfo2(TextView info) override { return Keep(info2_, info); }
  HRESULT put_Properties(int32_t properties) override { return Keep(properties_, properties); }
  HRESULT get_IsVisible(VARIANT_BOOL* visible) override;
  HRESULT put_IsVisible(VARIANT_BOOL visible) override;
  HRESULT putref_FullName(IName* name) override;

  HRESULT get_Definition(IUnknown** definition) override;
  HRESULT putref_Definition(IUnknown* definition) override;
  HRESULT get_StoredDefinition(VARIANT* definition) override;
  HRESULT GetFullDefinition(ITable* table, IGPValue** definition) override;
  HRESULT putref_FullDefinition(IGPValue* definition) override;

  HRESULT get_Documentation(IPropertySet** documentation) override;
  HRESULT putref_Documentation(IPropertySet* documentation) override;

 private:
  static constexpr int32_t kVisible = 1;

  void SummarizeDefinition();

  GUID id_{};
  int32_t datasetId_ = -1;
  GUID type_{};
  String name_;
  String physicalName_;
  String path_;
  int32_t subtype1_ = -1;
  int32_t subtype2_ = -1;
  String info1_;
  String info2_;
  int32_t properties_ = kVisible;
  INamePtr fullName_;

  Variant storedDefinition_;
  IUnknownPtr definition_;
  Variant storedDocumentation_;
  bool documentationChanged_ = false;
};

/// One row of the table of relationships.
class CatalogItemRelationship final : public Implements<ICatalogItemRelationship> {
 public:
  CatalogItemRelationship() = default;
  explicit CatalogItemRelationship(const SystemRow& row);

  static ColumnList Columns();
  /// Everything but the id.
  ColumnValues ValuesToStore() const;

  const GUID& Id() const { return id_; }
  const GUID& Origin() const { return origin_; }
  const GUID& Destination() const { return destination_; }
  const GUID& Type() const { return type_; }

  HRESULT get_UUID(GUID* id) override { return Answer(id, id_); }
  HRESULT get_OriginID(GUID* id) override { return Answer(id, origin_); }
  HRESULT put_OriginID(const GUID& id) override { return Keep(origin_, id); }
  HRESULT get_DestinationID(GUID* id) override { return Answer(id, destination_); }
  HRESULT put_DestinationID(const GUID& id) override { return Keep(destination_, id); }
  HRESULT get_Type(GUID* type) override { return Answer(type, type_); }
  HRESULT put_Type(const GUID& type) override { return Keep(type_, type); }
  HRESULT get_Properties(int32_t* properties) override { return Answer(properties, properties_); }
  HRESULT put_Properties(int32_t properties) override { return Keep(properties_, properties); }
  HRESULT get_Attributes(IXMLSerialize** attributes) override;
  HRESULT putref_Attributes(IXMLSerialize* attributes) override;

 private:
  GUID id_{};
  GUID origin_{};
  GUID destination_{};
  GUID type_{};
  int32_t properties_ = 0;
  Variant storedAttributes_ = Variant::Null();
};

}  // namespace morvath
