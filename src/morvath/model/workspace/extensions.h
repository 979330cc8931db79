#pragma once

#include "morvath/model/enums/dataset_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IEnumBSTR;
struct IUID;
struct IWorkspace;

/// A component that attaches itself to one workspace. It hears the events of extension_events.h
/// whose interfaces it answers.
struct IWorkspaceExtension : IUnknown {
  static constexpr GUID kId = "{DA10C1C2-09A3-11D4-9FAA-00C04F6BDF0C}"_guid;

  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT get_GUID(IUID** classId) = 0;
  /// The datasets and tables that the extension keeps for itself; null when there are none.
  virtual HRESULT get_PrivateDatasetNames(qeltDatasetType type, IEnumBSTR** names) = 0;
  virtual HRESULT get_DataDictionaryTableNames(IEnumBSTR** names) = 0;
};
using IWorkspaceExtensionPtr = ComPtr<IWorkspaceExtension>;

/// Answered by an extension that wants to know when it is attached and detached.
struct IWorkspaceExtensionControl : IUnknown {
  static constexpr GUID kId = "{52CD90D2-B78A-5E50-B059-80A26E7EB19B}"_guid;

  /// The workspace owns the extension, which must therefore keep the pointer uncounted.
  virtual HRESULT Init(IWorkspace* workspace) = 0;
  virtual HRESULT Shutdown() = 0;
};
using IWorkspaceExtensionControlPtr = ComPtr<IWorkspaceExtensionControl>;

/// Binds one extension to a workspace.
struct IWorkspaceExtensionSite : IUnknown {
  static constexpr GUID kId = "{DA10C1BF-09A3-11D4-9FAA-00C04F6BDF0C}"_guid;

  virtual HRESULT Bind(IWorkspace* workspace, IWorkspaceExtension* extension) = 0;
  virtual HRESULT get_Extension(IWorkspaceExtension** extension) = 0;
  virtual HRESULT Shutdown() = 0;
};
using IWorkspaceExtensionSitePtr = ComPtr<IWorkspaceExtensionSite>;

/// Marks an extension whose data-dictionary tables are not hidden from users.
struct IPublicDataDictionary : IUnknown {
  static constexpr GUID kId = "{45A80319-F98E-4000-89FA-2BF039F817B3}"_guid;
};
using IPublicDataDictionaryPtr = ComPtr<IPublicDataDictionary>;

/// Marks the workspace extension that looks after topologies.
struct ITopologyWorkspaceExtension : IUnknown {
  static constexpr GUID kId = "{0E3DFD45-E217-445C-A4CC-72C8545E3F52}"_guid;
};
using ITopologyWorkspaceExtensionPtr = ComPtr<ITopologyWorkspaceExtension>;

/// The extensions of a workspace. An index runs over the workspace extensions and then over the
/// dataset extensions. `onlyPresent` loads no dataset extension for a type that the database has no
/// dataset of. Errors of loading and registering are reported under kAlsoId.
struct IWorkspaceExtensionManagerImpl : IUnknown {
  static constexpr GUID kId = "{5449C17C-F08A-4A7C-8BB3-554CDE0DDC4F}"_guid;
  static constexpr GUID kAlsoId = "{B2119283-0CD1-11D4-9FAC-00C04F6BDF0C}"_guid;

  /// S_FALSE and null when no extension has the class id.
  virtual HRESULT FindExtension(IUID* classId, IWorkspaceExtension** extension) = 0;
  virtual HRESULT get_ExtensionCount(int32_t* count) = 0;
  virtual HRESULT get_Extension(int32_t index, IWorkspaceExtension** extension) = 0;
  /// Stores the registration in the workspace. Only the administrator may.
  virtual HRESULT RegisterExtension(TextView name, IUID* classId) = 0;
  virtual HRESULT UnRegisterExtension(IUID* classId) = 0;
  virtual HRESULT get_ExtensionCountEx(VARIANT_BOOL onlyPresent, VARIANT_BOOL datasetExtensionsOnly,
                                       int32_t* count) = 0;
  virtual HRESULT get_ExtensionEx(int32_t index, VARIANT_BOOL onlyPresent,
                                  VARIANT_BOOL datasetExtensionsOnly,
                                  IWorkspaceExtension** extension) = 0;
  virtual HRESULT get_ExtensionDatasetTypePresent(qeltDatasetType type, VARIANT_BOOL* present) = 0;
  /// The extension that serves a dataset type; null, with a success code, when there is none.
  virtual HRESULT get_ExtensionDatasetByType(qeltDatasetType type, VARIANT_BOOL onlyPresent,
                                             IWorkspaceExtension** extension) = 0;
  virtual HRESULT get_IsPersistedWorkspaceExtension(int32_t index, VARIANT_BOOL* persisted) = 0;
  /// Reloads what the workspace and the type's extension remember, after a schema change.
  virtual HRESULT RefreshCache(qeltDatasetType type, TextView featureDatasetName,
                               TextView className) = 0;
};
using IWorkspaceExtensionManagerImplPtr = ComPtr<IWorkspaceExtensionManagerImpl>;

using IWorkspaceExtensionManager = IWorkspaceExtensionManagerImpl;
using IWorkspaceExtensionManagerPtr = IWorkspaceExtensionManagerImplPtr;

}  // namespace morvath
