/*
 * Declares the COM interfaces through which catalog items and the relationships between them are
 * read, changed and enumerated. IWorkspaceItem leaves out setters for the id and the physical
 * name; those sit on IWorkspaceItemEdit, which derives from IUnknown and so has to be queried for
 * separately. Items enter a collection through IWorkspaceItemsEdit and come out one at a time
 * through IEnumWorkspaceItem. Relationships refer to their two items by GUID, not by pointer.
 */
#pragma once

#include "morvath/model/enums/catalog_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

// A forward declaration is enough, because the interfaces below use IXMLSerialize only through
// pointers.
struct IXMLSerialize;

/// A catalog item as applications see it.
struct IWorkspaceItem : IUnknown {
  static constexpr GUID kId = "{EE94AB1C-C9BC-4BC5-8E6F-954577EB916E}"_guid;

  // Declaration order fixes the vtable layout. After the three methods of IUnknown, get_ID is the
  // fourth entry, so a method inserted above it shifts the later entries and breaks callers that
  // were built separately.
  virtual HRESULT get_ID(GUID* id) = 0;
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(TextView name) = 0;
  virtual HRESULT get_PhysicalName(BSTR* name) = 0;
  virtual HRESULT get_Type(qeltWorkspaceItemType* type) = 0;
  virtual HRESULT put_Type(qeltWorkspaceItemType type) = 0;
  virtual HRESULT get_Definition(IUnknown** definition) = 0;
  virtual HRESULT putref_Definition(IUnknown* definition) = 0;
  virtual HRESULT get_Path(BSTR* path) = 0;
  virtual HRESULT put_Path(TextView path) = 0;
  virtual HRESULT get_ConfigurationKeyword(BSTR* keyword) = 0;
  virtual HRESULT put_ConfigurationKeyword(TextView keyword) = 0;
  // VARIANT_BOOL is a 16-bit type whose true value is -1, so compare with VARIANT_FALSE, not with
  // 1.
  virtual HRESULT get_IsVisible(VARIANT_BOOL* visible) = 0;
  virtual HRESULT put_IsVisible(VARIANT_BOOL visible) = 0;
};
using IWorkspaceItemPtr = ComPtr<IWorkspaceItem>;

struct IWorkspaceItemEdit : IUnknown {
  static constexpr GUID kId = "{62C09B77-D213-439F-BE77-093F0299D2A7}"_guid;

  virtual HRESULT put_ID(const GUID& id) = 0;
  virtual HRESULT put_PhysicalName(TextView name) = 0;
};
using IWorkspaceItemEditPtr = ComPtr<IWorkspaceItemEdit>;

struct IEnumWorkspaceItem : IUnknown {
  static constexpr GUID kId = "{955D719A-06B4-5C92-B24B-E4F5326ADB45}"_guid;

  // Hands out one item per call and takes no count, unlike the usual COM enumerators that fill an
  // array.
  virtual HRESULT Next(IWorkspaceItem** item) = 0;
  virtual HRESULT Reset() = 0;
};
using IEnumWorkspaceItemPtr = ComPtr<IEnumWorkspaceItem>;

/// Fills a collection of workspace items, which it hands out as IEnumWorkspaceItem in the order
/// added.
struct IWorkspaceItemsEdit : IUnknown {
  static constexpr GUID kId = "{372346E3-26CF-4A05-A542-EE3CEE9BC512}"_guid;

  virtual HRESULT Add(IWorkspaceItem* item) = 0;
};
using IWorkspaceItemsEditPtr = ComPtr<IWorkspaceItemsEdit>;

struct IWorkspaceItemRelationship : IUnknown {
  static constexpr GUID kId = "{8E309307-BDDC-5E35-9314-E52D4D2DC9F2}"_guid;

  virtual HRESULT get_ID(GUID* id) = 0;
  virtual HRESULT put_ID(const GUID& id) = 0;
  // The ends are stored as ids, so a relationship can be described without loading either item.
  virtual HRESULT get_OriginID(GUID* id) = 0;
  virtual HRESULT put_OriginID(const GUID& id) = 0;
  virtual HRESULT get_DestinationID(GUID* id) = 0;
  virtual HRESULT put_DestinationID(const GUID& id) = 0;
  virtual HRESULT get_Type(qeltWorkspaceItemRelationshipType* type) = 0;
  virtual HRESULT put_Type(qeltWorkspaceItemRelationshipType type) = 0;
  virtual HRESULT get_Attributes(IXMLSerialize** attributes) = 0;
  virtual HRESULT putref_Attributes(IXMLSerialize* attributes) = 0;
};
using IWorkspaceItemRelationshipPtr = ComPtr<IWorkspaceItemRelationship>;

struct IEnumWorkspaceItemRelationship : IUnknown {
  static constexpr GUID kId = "{7550F1B7-2A7F-5695-AE5A-98BF5F7C6207}"_guid;

  virtual HRESULT Next(IWorkspaceItemRelationship** relationship) = 0;
  virtual HRESULT Reset() = 0;
};
using IEnumWorkspaceItemRelationshipPtr = ComPtr<IEnumWorkspaceItemRelationship>;

}  // namespace morvath
