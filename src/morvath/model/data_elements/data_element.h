#pragma once

#include "morvath/model/enums/dataset_types.h"
#include "morvath/model/enums/release_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IArray;
struct IEnvelope;
struct IPropertySet;
struct ISpatialReference;

// A data element describes a dataset; a catalog item's definition is one, stored as XML. Every
// object declared in this folder answers `IClone` and `IXMLSerialize`. A property that is an object
// or a list is handed out itself, not as a copy, and lists are empty, not null, in a new element.

/// Marks what a catalog item can hold as its definition.
struct IGPValue : IUnknown {
  static constexpr GUID kId = "{92EE08B6-C757-4178-803C-67CD665AC801}"_guid;
};
using IGPValuePtr = ComPtr<IGPValue>;

struct IDataElement : IUnknown {
  static constexpr GUID kId = "{E2C87DF0-33D9-4A47-9B67-FA54B2FD7966}"_guid;

  /// The kind of element in words, such as "Feature Class".
  virtual HRESULT get_Type(BSTR* type) = 0;
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(TextView name) = 0;
  virtual HRESULT get_CatalogPath(BSTR* path) = 0;
  virtual HRESULT put_CatalogPath(TextView path) = 0;
  /// Whether the children have been gathered.
  virtual HRESULT get_ChildrenExpanded(VARIANT_BOOL* expanded) = 0;
  virtual HRESULT put_ChildrenExpanded(VARIANT_BOOL expanded) = 0;
  /// Of `IDataElement`.
  virtual HRESULT get_Children(IArray** children) = 0;
  virtual HRESULT putref_Children(IArray* children) = 0;
  /// Null unless it was asked for.
  virtual HRESULT get_Metadata(IPropertySet** metadata) = 0;
  virtual HRESULT putref_Metadata(IPropertySet* metadata) = 0;
};
using IDataElementPtr = ComPtr<IDataElement>;

/// Which clients can use a definition.
struct IDEVersionSupport : IUnknown {
  static constexpr GUID kId = "{43D4528B-764A-422B-B893-37590DFF6CEE}"_guid;

  /// True for the minimum version and every later one.
  virtual HRESULT IsSupportedAtVersion(qeltPallyxVersion version, VARIANT_BOOL* supported) = 0;
  virtual HRESULT get_MinimumVersion(qeltPallyxVersion* version) = 0;
  virtual HRESULT put_MinimumVersion(qeltPallyxVersion version) = 0;
};
using IDEVersionSupportPtr = ComPtr<IDEVersionSupport>;

struct IDEDataset : IUnknown {
  static constexpr GUID kId = "{29FBED10-A332-11D5-931B-0080C71A3226}"_guid;

  virtual HRESULT get_DatasetType(qeltDatasetType* type) = 0;
  /// The dataset's id in its workspace; -1 until it has one.
  virtual HRESULT get_DSID(int32_t* id) = 0;
  virtual HRESULT put_DSID(int32_t id) = 0;
  virtual HRESULT get_Versioned(VARIANT_BOOL* versioned) = 0;
  virtual HRESULT put_Versioned(VARIANT_BOOL versioned) = 0;
  virtual HRESULT get_CanVersion(VARIANT_BOOL* canVersion) = 0;
  virtual HRESULT put_CanVersion(VARIANT_BOOL canVersion) = 0;
};
using IDEDatasetPtr = ComPtr<IDEDataset>;

enum class RegistrationState : int32_t {
  kRegistered = 0,
  kRegisteredMovingEditsToBase = 1,
  kNotRegistered = 2,
};

/// A definition that stands for another one, which it holds.
struct IDEDefinitionHolder : IUnknown {
  static constexpr GUID kId = "{4784557A-27EB-453A-961E-25BB01D6F0FC}"_guid;

  /// Null when it holds none.
  virtual HRESULT get_HeldDefinition(IUnknown** definition) = 0;
};
using IDEDefinitionHolderPtr = ComPtr<IDEDefinitionHolder>;

/// How a dataset is stored.
struct IDEDatasetStorage : IUnknown {
  static constexpr GUID kId = "{90532B92-762B-4D10-B2A7-C42C852991AD}"_guid;
  static constexpr GUID kAlsoId = "{90532B92-762B-4D10-B2A7-C420852991AD}"_guid;

  virtual HRESULT get_ConfigurationKeyword(BSTR* keyword) = 0;
  virtual HRESULT put_ConfigurationKeyword(TextView keyword) = 0;
  /// How it is registered as versioned; not at all at first.
  virtual HRESULT get_RegistrationState(RegistrationState* state) = 0;
  virtual HRESULT put_RegistrationState(RegistrationState state) = 0;
  virtual HRESULT get_ChangeTracked(VARIANT_BOOL* tracked) = 0;
  virtual HRESULT put_ChangeTracked(VARIANT_BOOL tracked) = 0;
  /// Empty when any client will do.
  virtual HRESULT get_RequiredClientVersion(BSTR* version) = 0;
  virtual HRESULT put_RequiredClientVersion(TextView version) = 0;
  virtual HRESULT get_VersionedViewName(BSTR* name) = 0;
  virtual HRESULT put_VersionedViewName(TextView name) = 0;
};
using IDEDatasetStoragePtr = ComPtr<IDEDatasetStorage>;

struct IDEReplicaTracking : IUnknown {
  static constexpr GUID kId = "{FDF3EE57-C109-41AE-86B7-91C0CA5011F2}"_guid;

  virtual HRESULT get_ReplicaTracked(VARIANT_BOOL* tracked) = 0;
  virtual HRESULT put_ReplicaTracked(VARIANT_BOOL tracked) = 0;
};
using IDEReplicaTrackingPtr = ComPtr<IDEReplicaTracking>;

struct IDEGeoDataset : IUnknown {
  static constexpr GUID kId = "{5ED64E50-A2F2-11D5-931B-0080C71A3226}"_guid;

  virtual HRESULT get_Extent(IEnvelope** extent) = 0;
  virtual HRESULT putref_Extent(IEnvelope* extent) = 0;
  virtual HRESULT get_SpatialReference(ISpatialReference** reference) = 0;
  virtual HRESULT putref_SpatialReference(ISpatialReference* reference) = 0;
};
using IDEGeoDatasetPtr = ComPtr<IDEGeoDataset>;

/// Marks the element of a feature dataset.
struct IDEFeatureDataset : IUnknown {
  static constexpr GUID kId = "{CDE8F5E0-9E17-49AE-AC2F-3B96FF5ADCD1}"_guid;
};
using IDEFeatureDatasetPtr = ComPtr<IDEFeatureDataset>;

/// Marks the element of a folder.
struct IDEFolder : IUnknown {
  static constexpr GUID kId = "{DE9B871B-AC89-44A9-801A-348FFEC81436}"_guid;
};
using IDEFolderPtr = ComPtr<IDEFolder>;

struct IDEWorkspace : IUnknown {
  static constexpr GUID kId = "{C7B1FC10-308F-4FB5-890C-8B5293EAD096}"_guid;

  virtual HRESULT get_WorkspaceType(qeltWorkspaceType* type) = 0;
  virtual HRESULT put_WorkspaceType(qeltWorkspaceType type) = 0;
};
using IDEWorkspacePtr = ComPtr<IDEWorkspace>;

/// The release of a workspace, and the counter that its attribute rules take their ids from.
struct IDEWorkspaceRelease : IUnknown {
  static constexpr GUID kId = "{C57BDF4C-6969-4ECE-ADA2-011DE8732DB8}"_guid;
  static constexpr GUID kAlsoId = "{43C1D06B-0277-4B84-96F5-D4D3AB1173EA}"_guid;

  virtual HRESULT get_MajorVersion(int32_t* number) = 0;
  virtual HRESULT put_MajorVersion(int32_t number) = 0;
  virtual HRESULT get_MinorVersion(int32_t* number) = 0;
  virtual HRESULT put_MinorVersion(int32_t number) = 0;
  virtual HRESULT get_BugfixVersion(int32_t* number) = 0;
  virtual HRESULT put_BugfixVersion(int32_t number) = 0;
  /// The highest id given out; 0 at first.
  virtual HRESULT get_MaxAttributeRuleID(int32_t* id) = 0;
  virtual HRESULT put_MaxAttributeRuleID(int32_t id) = 0;
  virtual HRESULT get_User(BSTR* user) = 0;
  virtual HRESULT put_User(TextView user) = 0;
};
using IDEWorkspaceReleasePtr = ComPtr<IDEWorkspaceRelease>;

}  // namespace morvath
