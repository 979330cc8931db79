// The two extensions that workspaces always load. They only name their data dictionaries; a host
// that builds topologies registers its own class under the same id.

#include "morvath/core/enumerators/enum_bstr.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/extensions.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/workspace/extensions.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

// Answers everything from values fixed at construction, so a derived class has only to pass its
// id, name and table names.
class RequiredExtension : public Implements<IWorkspaceExtension> {
 public:
  RequiredExtension(const GUID& classId, TextView name, std::vector<String> dictionary)
      : classId_(classId), name_(name), dictionary_(std::move(dictionary)) {}

  HRESULT get_Name(BSTR* name) override { return Answer(name, name_); }
  HRESULT get_GUID(IUID** classId) override { return Answer(classId, MakeUID(classId_)); }
  // The dataset type is ignored and the enumerator is null, not empty, so a caller must test the
  // pointer before using it.
  HRESULT get_PrivateDatasetNames(qeltDatasetType, IEnumBSTR** names) override {
    return ClearOut(names);
  }
  HRESULT get_DataDictionaryTableNames(IEnumBSTR** names) override {
    // A new enumerator for each call, so callers do not share a position.
    return Answer(names, MakeObject<EnumBSTR>(dictionary_));
  }

 private:
  const GUID classId_;
  const String name_;
  const std::vector<String> dictionary_;
};

// Adds an interface to the base class; Implements passes the constructor arguments on to
// RequiredExtension.
class TopologyExtension final : public Implements<RequiredExtension, ITopologyWorkspaceExtension> {
 public:
  TopologyExtension()
      : Implements(kTopologyWorkspaceExtensionClass, u"Topology",
                   {c_tnTopologies, c_tnTopoClasses, c_tnTopoRules}) {}
};

// Needs no further interface, so it derives from the base class directly.
class CatalogExtension final : public RequiredExtension {
 public:
  CatalogExtension()
      : RequiredExtension(kCatalogDatasetWorkspaceExtensionClass, u"Item Catalog",
                          {c_tnCatalogItems, c_tnCatalogItemTypes, c_tnCatalogRelationships,
                           c_tnCatalogRelationshipTypes}) {}
};

// The id registered here must equal the one given to the constructor above; otherwise an extension
// created by its id would report a different one from get_GUID.
const auto kTopologyRegistered = RegisterClass<TopologyExtension>(kTopologyWorkspaceExtensionClass);
const auto kCatalogRegistered =
    RegisterClass<CatalogExtension>(kCatalogDatasetWorkspaceExtensionClass);

}  // namespace
}  // namespace morvath
