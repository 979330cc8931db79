#pragma once

#include "morvath/model/enums/dataset_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IClass;
struct IDataset;
struct IFeatureClass;
struct IGeoDataset;
struct IPropertySet;
struct IRelationshipClass;
struct IXmlPropertySet;

/// Writes the sections of a metadata document that describe a dataset's present schema.
struct ISynchronizationHelper : IUnknown {
  static constexpr GUID kId = "{7002C8B5-1D00-11D3-A63B-0008C7D3AE50}"_guid;

  virtual HRESULT CanSynchronize(IPropertySet* document, qeltMetadataSyncAction action,
                                 int32_t interval, VARIANT_BOOL* due) = 0;
  virtual HRESULT StartSynchronization(IPropertySet* document) = 0;
  virtual HRESULT FinishSynchronization(IPropertySet* document) = 0;
  virtual HRESULT WriteSpatialSection(IGeoDataset* dataset, IPropertySet* document) = 0;
  virtual HRESULT WriteFeatureClassSection(IFeatureClass* featureClass, int32_t ordinal,
                                           IPropertySet* document) = 0;
  virtual HRESULT WriteAttributeSection(IClass* table, int32_t ordinal, IPropertySet* document) = 0;
  virtual HRESULT WriteRelationshipClassSection(IRelationshipClass* relationshipClass,
                                                int32_t ordinal, IPropertySet* document) = 0;
  virtual HRESULT WriteDatasetSection(IDataset* dataset, IPropertySet* document) = 0;
  /// A class that the dataset holds or relates.
  virtual HRESULT WriteMemberClassSection(IClass* member, int32_t ordinal,
                                          IPropertySet* document) = 0;
  /// A relationship class that the dataset takes part in.
  virtual HRESULT WriteRelationship(IRelationshipClass* relationshipClass, int32_t ordinal,
                                    IPropertySet* document) = 0;
};
using ISynchronizationHelperPtr = ComPtr<ISynchronizationHelper>;

/// Writes single elements of a metadata document.
struct IMetadataSynchronizer : IUnknown {
  static constexpr GUID kId = "{6A07CA46-9575-4CFC-A0D4-F2C8F9D30569}"_guid;

  virtual HRESULT SetElement(IXmlPropertySet* document, TextView name, const VARIANT& value) = 0;
};
using IMetadataSynchronizerPtr = ComPtr<IMetadataSynchronizer>;

struct IMetadataSynchronizerAction : IUnknown {
  static constexpr GUID kId = "{2EE1831F-BFF5-4E48-AED1-EAE8ABA9BDB3}"_guid;

  virtual HRESULT put_SyncAction(qeltMetadataSyncAction action) = 0;
};
using IMetadataSynchronizerActionPtr = ComPtr<IMetadataSynchronizerAction>;

}  // namespace morvath
