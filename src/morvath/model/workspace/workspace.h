#pragma once

#include "morvath/model/enums/dataset_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDataset;
struct IDatasetName;
struct IEnumDataset;
struct IEnumDatasetName;
struct IEnumName;
struct IPropertySet;
struct IWorkspaceFactory;

/// A database: the container of datasets. Every workspace is also an IDataset.
struct IWorkspace : IUnknown {
  static constexpr GUID kId = "{D4803EE1-79F4-11D0-97FC-0080C7F79481}"_guid;

  /// A copy of the properties that the workspace was opened with.
  virtual HRESULT get_ConnectionProperties(IPropertySet** properties) = 0;
  virtual HRESULT get_WorkspaceFactory(IWorkspaceFactory** factory) = 0;
  /// The datasets of a type (or qeltDTAny) that stand outside any feature dataset.
  virtual HRESULT get_Datasets(qeltDatasetType type, IEnumDataset** datasets) = 0;
  virtual HRESULT get_DatasetNames(qeltDatasetType type, IEnumDatasetName** names) = 0;
  virtual HRESULT get_PathName(BSTR* path) = 0;
  virtual HRESULT get_Type(qeltWorkspaceType* type) = 0;
  virtual HRESULT IsDirectory(VARIANT_BOOL* isDirectory) = 0;
  virtual HRESULT Exists(VARIANT_BOOL* exists) = 0;
  /// Runs one statement in the database's own dialect. Rows that it yields are dropped.
  virtual HRESULT ExecuteSQL(TextView statement) = 0;
};
using IWorkspacePtr = ComPtr<IWorkspace>;

struct IWorkspace2 : IUnknown {
  static constexpr GUID kId = "{4B21005E-01DF-4945-9038-ADCBD17A0F2E}"_guid;

  /// A name that is free answers S_OK or S_FALSE; only the flag tells.
  virtual HRESULT get_NameExists(qeltDatasetType type, TextView name, VARIANT_BOOL* exists) = 0;
};
using IWorkspace2Ptr = ComPtr<IWorkspace2>;

/// How a factory sets a workspace up and connects it to its database.
struct IWorkspaceConnection : IUnknown {
  static constexpr GUID kId = "{588E5A0F-D09B-11D1-AA7C-00C04FA33A15}"_guid;

  /// Creates the database that the path and the properties describe, and connects to it.
  virtual HRESULT Create() = 0;
  virtual HRESULT Connect() = 0;
  virtual HRESULT Disconnect() = 0;
  virtual HRESULT get_IsConnected(VARIANT_BOOL* connected) = 0;
  /// Whether these properties would reach the same database as the same user.
  virtual HRESULT IsConnectedAs(IPropertySet* properties, VARIANT_BOOL* same) = 0;
  virtual HRESULT put_ConnectionProperties(IPropertySet* properties) = 0;
  virtual HRESULT putref_WorkspaceFactory(IWorkspaceFactory* factory) = 0;
  /// An empty path is ignored.
  virtual HRESULT put_PathName(TextView path) = 0;
};
using IWorkspaceConnectionPtr = ComPtr<IWorkspaceConnection>;

inline constexpr int32_t kDbmsCodeOracle = 1;
inline constexpr int32_t kDbmsCodeSqlite = 8;

/// The database and user of a connection, for workspaces whose names carry them.
struct IDatabaseConnectionInfo : IUnknown {
  static constexpr GUID kId = "{6557F590-8A8E-4F2C-A910-4EAC2785F986}"_guid;

  virtual HRESULT get_ConnectedDatabase(BSTR* database) = 0;
  virtual HRESULT get_ConnectedUser(BSTR* user) = 0;
  /// The code of the database product.
  virtual HRESULT get_ConnectionDBMS(int32_t* code) = 0;
};
using IDatabaseConnectionInfoPtr = ComPtr<IDatabaseConnectionInfo>;

/// Names a workspace that has no path, for logs.
struct IWorkspaceServerInfo : IUnknown {
  static constexpr GUID kId = "{C70FC5BD-4985-454B-BE1F-8408819F3900}"_guid;

  virtual HRESULT get_ServerName(BSTR* name) = 0;
  virtual HRESULT get_ServiceName(BSTR* name) = 0;
};
using IWorkspaceServerInfoPtr = ComPtr<IWorkspaceServerInfo>;

struct IWorkspaceDescription : IUnknown {
  static constexpr GUID kId = "{6F249DED-59D3-423F-A850-5BC75066AE27}"_guid;

  /// The kind of workspace in words, the stem of its datasets' categories.
  virtual HRESULT get_WorkspaceDescription(BSTR* description) = 0;
};
using IWorkspaceDescriptionPtr = ComPtr<IWorkspaceDescription>;

/// Makes dataset names without the caller knowing their classes.
struct IWorkspaceNameImpl : IUnknown {
  static constexpr GUID kId = "{09906A56-70E4-41F1-BE4A-589172770CBF}"_guid;

  /// `parent` is the containing feature dataset, or empty. S_FALSE when there is no such dataset.
  virtual HRESULT GetDatasetNameByNameAndType(TextView parent, TextView name, qeltDatasetType type,
                                              IDatasetName** result) = 0;
};
using IWorkspaceNameImplPtr = ComPtr<IWorkspaceNameImpl>;

struct IWorkspaceNameImpl2 : Extends<IWorkspaceNameImpl> {
  static constexpr GUID kId = "{DDBBBB48-38B6-5D6E-A419-F939C55A9A18}"_guid;

  /// Everything of that name, inside `container` when one is given.
  virtual HRESULT GetDatasetNamesOfAnyType(TextView container, TextView name,
                                           IEnumName** names) = 0;
  virtual HRESULT GetDatasetByNameAndType(TextView parent, TextView name, qeltDatasetType type,
                                          IDataset** dataset) = 0;
};
using IWorkspaceNameImpl2Ptr = ComPtr<IWorkspaceNameImpl2>;

struct IGUIDGenerator : IUnknown {
  static constexpr GUID kId = "{2F489AA7-6566-4051-9554-8F831211C2D9}"_guid;

  /// A new GUID as braced upper-case text.
  virtual HRESULT CreateGUID(BSTR* guid) = 0;
  virtual HRESULT ValidateGUID(TextView guid, VARIANT_BOOL* valid) = 0;
};
using IGUIDGeneratorPtr = ComPtr<IGUIDGenerator>;

}  // namespace morvath
