#pragma once

#include <optional>
#include <set>
#include <vector>

#include "morvath/core/values/for_each.h"
#include "morvath/model/workspace/extensions.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

class FdbWorkspace;

/// The extensions of a workspace, each held through its site, in the order of loading.
///
/// Workspace extensions are loaded once, when the first event or question needs them. A dataset
/// extension serves a type of dataset, and is made when that type is first asked for.
class WorkspaceExtensions {
 public:
  struct Entry {
    IWorkspaceExtensionSitePtr site;
    GUID classId{};
    /// Whether it was loaded from a registration that the workspace stores.
    bool persisted = false;
  };
  using List = std::vector<Entry>;

  explicit WorkspaceExtensions(FdbWorkspace& workspace) : workspace_(workspace) {}

  // The lists as they stand; these load nothing.
  const List& OfWorkspace() const { return workspaceExtensions_; }
  const List& OfDatasets() const { return datasetExtensions_; }

  /// Loads, and then calls `visit(Interface*)` for each extension that answers the interface, under
  /// the rules of for_each.h.
  template <class Interface, class Visit>
  HRESULT ForEachWorkspaceExtension(Visit visit) {
    RETURN_IF_FAILED(LoadWorkspaceExtensions());
    return ForEachIn<Interface>(workspaceExtensions_, visit);
  }
  template <class Interface, class Visit>
  HRESULT ForEachDatasetExtension(bool onlyPresent, Visit visit) {
    RETURN_IF_FAILED(LoadDatasetExtensions(onlyPresent));
    return ForEachIn<Interface>(datasetExtensions_, visit);
  }

  // ---- workspace_extensions.cpp

  /// After a failure the next call goes on with what is still missing.
  HRESULT LoadWorkspaceExtensions();
  HRESULT LoadRequiredKivWorkspaceExtensions();
  /// A class that fails is only reported in the error information.
  HRESULT LoadComponentCategoryWorkspaceExtensions();
  /// Those that are registered in the workspace. S_FALSE when it has no system tables.
  HRESULT LoadKivWorkspaceExtensions();
  /// The class is given by its text when `classId` is null.
  HRESULT LoadKivWorkspaceExtension(TextView name, TextView classIdText, IUID* classId);
  HRESULT UnloadKivWorkspaceExtension(IUID* classId);
  /// Adds the catalog's dataset extension, unless a load that is still to come will.
  HRESULT OnCatalogHydrated();
  /// After a failure the list stays as it is.
  HRESULT FreeWorkspaceExtensions();
  HRESULT FreeDatasetExtensions();

  // ---- dataset_extensions.cpp

  /// S_FALSE when the release knows no such extensions.
  HRESULT LoadDatasetExtensions(bool onlyPresent);
  /// Null, with a success code, when there is none.
  HRESULT GetDatasetExtension(qeltDatasetType type, bool onlyPresent,
                              IWorkspaceExtension** extension);
  HRESULT DetermineExtensionDatasetsPresent();
  /// E_INVALIDARG for a type that no dataset extension serves.
  HRESULT IsPresent(qeltDatasetType type, VARIANT_BOOL* present);
  void ForgetPresence() { presentTypes_.reset(); }

 private:
  using TypeSet = std::set<qeltDatasetType>;

  /// By index, since a listener may change the list.
  template <class Interface, class Visit>
  static HRESULT ForEachIn(const List& list, Visit visit) {
    size_t next = 0;
    return detail::Repeat([&]() -> HRESULT {
      if (next >= list.size()) return kStopLoop;
      IWorkspaceExtensionPtr extension;
      RETURN_IF_FAILED(list[next++].site->get_Extension(&extension));
      const ComPtr<Interface> wanted(extension);
      return wanted ? detail::CallVisit(visit, wanted.Get()) : S_OK;
    });
  }

  bool Holds(const GUID& classId) const;
  /// Binds the extension to a new site and appends that to the list. E_FAIL when there is no site;
  /// kErrorExtensionInitFailed, chained under `source`, when the extension refuses.
  HRESULT Attach(List& list, IWorkspaceExtension* extension, Entry entry, const GUID& source,
                 TextView description = {});
  HRESULT LoadRequired(List& list, const GUID& classId);
  HRESULT LoadRegisteredInCatalog();
  HRESULT LoadRegisteredInTable();
  HRESULT CreateDatasetExtension(const GUID& classId, IWorkspaceExtension** extension);
  HRESULT ReadPresentTypes(TypeSet& types);

  FdbWorkspace& workspace_;
  List workspaceExtensions_;
  List datasetExtensions_;
  bool loaded_ = false;
  bool loading_ = false;
  bool datasetExtensionsLoaded_ = false;
  bool releaseConfirmed_ = false;
  std::optional<TypeSet> presentTypes_;
};

/// The extension's own name; without one, the ProgID or the text of `classId` unless that is null.
String GetWorkspaceExtensionName(IWorkspaceExtension* extension, const GUID* classId = nullptr);

}  // namespace morvath
