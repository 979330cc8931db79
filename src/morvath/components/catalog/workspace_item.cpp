#include "morvath/model/catalog/workspace_item.h"

#include "morvath/components/catalog/setter.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

class WorkspaceItem final : public Implements<IWorkspaceItem, IWorkspaceItemEdit> {
 public:
  HRESULT get_ID(GUID* id) override { return Answer(id, id_); }
  HRESULT put_ID(const GUID& id) override { return Assign(id_, id); }
  HRESULT get_Name(BSTR* name) override { return Answer(name, name_); }
  HRESULT put_Name(TextView name) override { return Assign(name_, name); }
  HRESULT get_PhysicalName(BSTR* name) override { return Answer(name, physicalName_); }
  HRESULT put_PhysicalName(TextView name) override { return Assign(physicalName_, name); }
  HRESULT get_Type(qeltWorkspaceItemType* type) override { return Answer(type, type_); }
  HRESULT put_Type(qeltWorkspaceItemType type) override { return Assign(type_, type); }
  HRESULT get_Definition(IUnknown** object) override { return Answer(object, definition_); }
  HRESULT putref_Definition(IUnknown* object) override { return Assign(definition_, object); }
  HRESULT get_Path(BSTR* path) override { return Answer(path, path_); }
  HRESULT put_Path(TextView path) override { return Assign(path_, path); }
  HRESULT get_ConfigurationKeyword(BSTR* word) override { return Answer(word, keyword_); }
  HRESULT put_ConfigurationKeyword(TextView word) override { return Assign(keyword_, word); }
  HRESULT get_IsVisible(VARIANT_BOOL* visible) override { return Answer(visible, visible_); }
  HRESULT put_IsVisible(VARIANT_BOOL visible) override { return Assign(visible_, visible != 0); }

 private:
  GUID id_{};
  BString name_;
  BString physicalName_;
  qeltWorkspaceItemType type_ = qeltWITUnknown;
  IUnknownPtr definition_;
  BString path_;
  BString keyword_;
  bool visible_ = true;
};

const auto kRegistered = RegisterClass<WorkspaceItem>(kWorkspaceItemClass);

}  // namespace
}  // namespace morvath
