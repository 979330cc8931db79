#pragma once

#include <functional>

#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/metadata.h"
#include "morvath/model/workspace/metadata_synchronization.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

// The values of a document's "GeoForm".
inline constexpr TextView kVectorData = u"vector digital data";
inline constexpr TextView kTabularData = u"tabular digital data";

/// The metadata document of a dataset, which its workspace keeps. Every kind of dataset answers
/// `IMetadata`, `IMetadataEdit` and `INativeTypeInfo` through one of these, made for the call.
class DatasetMetadata {
 public:
  using WriteSections = std::function<HRESULT(ISynchronizationHelper&, IPropertySet* document)>;

  explicit DatasetMetadata(IDataset& dataset);

  /// Null, with S_OK, in a workspace that keeps no documents.
  HRESULT Read(IPropertySet** document) const;
  HRESULT Write(IPropertySet* document) const;
  /// True, answered with `withoutStore`, in a workspace that keeps no documents: a table says S_OK
  /// there, a relationship class E_NOINTERFACE.
  HRESULT CanEdit(VARIANT_BOOL* can, HRESULT withoutStore = S_OK) const;
  /// Null, with S_OK, in a workspace that knows no native types.
  HRESULT GetNativeType(INativeType** type) const;

  /// Rewrites what the document says of the schema, through the dataset's own `IMetadata`. S_FALSE
  /// when that is not due. Nothing is stored after a failure.
  HRESULT Synchronize(qeltMetadataSyncAction action, int32_t interval, TextView geoForm,
                      const WriteSections& writeSections) const;
  HRESULT TellWorkspaceOfSynchronization(qeltMetadataSyncAction action, int32_t interval) const;

 private:
  HRESULT GetDatasetName(IDatasetName** name) const;
  HRESULT WriteElements(qeltMetadataSyncAction action, TextView geoForm,
                        IXmlPropertySet* document) const;

  IDataset& dataset_;
  IWorkspacePtr workspace_;
  const HRESULT workspaceResult_;
  const qeltDatasetType type_;
  const String name_;
};

}  // namespace morvath
