#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct ICatalogItem;
struct IDataElement;
struct IName;
struct IWorkspace;

enum class ExpandType : int32_t { kNone = 0, kChildren = 1, kDescendants = 2 };

/// How much a data element that is asked for should hold. A new object asks for nothing extra.
struct IDEBrowseOptions : IUnknown {
  static constexpr GUID kId = "{25E52C75-56A2-4631-9CA3-2DE46103EBFB}"_guid;

  virtual HRESULT get_ExpandType(ExpandType* type) = 0;
  virtual HRESULT put_ExpandType(ExpandType type) = 0;
  virtual HRESULT get_RetrieveFullProperties(VARIANT_BOOL* retrieve) = 0;
  virtual HRESULT put_RetrieveFullProperties(VARIANT_BOOL retrieve) = 0;
  virtual HRESULT get_RetrieveMetadata(VARIANT_BOOL* retrieve) = 0;
  virtual HRESULT put_RetrieveMetadata(VARIANT_BOOL retrieve) = 0;
  virtual HRESULT get_RetrieveContingentValues(VARIANT_BOOL* retrieve) = 0;
  virtual HRESULT put_RetrieveContingentValues(VARIANT_BOOL retrieve) = 0;
};
using IDEBrowseOptionsPtr = ComPtr<IDEBrowseOptions>;

/// Builds the data elements of open workspaces and datasets. The options may be null.
struct IDataElementMapper : IUnknown {
  static constexpr GUID kId = "{3F42F9C5-4A08-4F47-AFE3-58BAB0C99534}"_guid;

  virtual HRESULT GetWorkspaceDataElement(IWorkspace* workspace, IDEBrowseOptions* options,
                                          IDataElement** element) = 0;
  virtual HRESULT GetDatasetDataElement(IUnknown* dataset, IDEBrowseOptions* options,
                                        IDataElement** element) = 0;
  /// Adjusts an element that was read from the workspace's item catalog.
  virtual HRESULT ProcessDataElement(IWorkspace* workspace, IDataElement* element) = 0;
  /// The name object that opens what the element describes.
  virtual HRESULT GetNameObject(IWorkspace* workspace, IDataElement* element, IName** name) = 0;
  /// The name object that opens what an item of the workspace's item catalog describes.
  virtual HRESULT GetCatalogItemNameObject(IWorkspace* workspace, ICatalogItem* item,
                                           IName** name) = 0;
};
using IDataElementMapperPtr = ComPtr<IDataElementMapper>;

}  // namespace morvath
