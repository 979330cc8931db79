/*
 * Plain in-memory holders for workspace items and the relationships between them, along with a
 * list that is filled and read one item at a time. Setters store what they are given without
 * checking it against other fields or against a catalog, so consistent ids and types are up to the
 * caller. Objects are held through counted pointers and stay alive as long as their holder does.
 */
#include "morvath/model/catalog/workspace_item.h"

#include <vector>

#include "morvath/components/values/accessors.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/xml/xml_serialize.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

// A new item has an all-zero id, an unknown type and no definition, but is visible. A caller that
// needs an id must set one, as none is generated here.
class WorkspaceItem final : public Implements<IWorkspaceItem, IWorkspaceItemEdit> {
 public:
  HRESULT get_ID(GUID* id) override { return Answer(id, id_); }
  HRESULT put_ID(const GUID& id) override { return Keep(id_, id); }
  HRESULT get_Name(BSTR* name) override { return Answer(name, name_); }
  HRESULT put_Name(TextView name) override { return Keep(name_, name); }
  HRESULT get_PhysicalName(BSTR* name) override { return Answer(name, physicalName_); }
  HRESULT put_PhysicalName(TextView name) override { return Keep(physicalName_, name); }
  HRESULT get_Type(qeltWorkspaceItemType* type) override { return Answer(type, type_); }
  HRESULT put_Type(qeltWorkspaceItemType type) override { return Keep(type_, type); }
  HRESULT get_Definition(IUnknown** object) override { return Answer(object, definition_); }
  HRESULT putref_Definition(IUnknown* object) override { return Keep(definition_, object); }
  HRESULT get_Path(BSTR* path) override { return Answer(path, path_); }
  HRESULT put_Path(TextView path) override { return Keep(path_, path); }
  HRESULT get_ConfigurationKeyword(BSTR* word) override { return Answer(word, keyword_); }
  HRESULT put_ConfigurationKeyword(TextView word) override { return Keep(keyword_, word); }
  HRESULT get_IsVisible(VARIANT_BOOL* visible) override { return Answer(visible, visible_); }
  // Any nonzero value counts as visible, so 1 is stored as true just like VARIANT_TRUE, which is
  // -1.
  HRESULT put_IsVisible(VARIANT_BOOL visible) override { return Keep(visible_, visible != 0); }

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

// List and cursor in one object: all users of the same collection share one reading position.
class WorkspaceItemCollection final : public Implements<IEnumWorkspaceItem, IWorkspaceItemsEdit> {
 public:
  HRESULT Add(IWorkspaceItem* item) override {
    // Null is refused so that a null from Next can only mean the end. The same item may be added
    // twice and is then returned twice.
    if (!item) return E_INVALIDARG;
    items_.emplace_back(item);
    return S_OK;
  }
  /// S_FALSE and null at the end.
  HRESULT Next(IWorkspaceItem** item) override {
    RETURN_IF_FAILED(ClearOut(item));
    // The position moves only when an item is handed out. With two items the third call gives
    // S_FALSE and the position stays at 2, so an item added afterwards is returned by the next
    // call without a Reset.
    return position_ < items_.size() ? Answer(item, items_[position_++]) : S_FALSE;
  }
  HRESULT Reset() override {
    // Only the position goes back; the items remain.
    position_ = 0;
    return S_OK;
  }

 private:
  std::vector<IWorkspaceItemPtr> items_;
  size_t position_ = 0;
};

// Links two items by id alone, so neither end has to exist or be loaded when the ids are set.
class WorkspaceItemRelationship final : public Implements<IWorkspaceItemRelationship> {
 public:
  HRESULT get_ID(GUID* id) override { return Answer(id, id_); }
  HRESULT put_ID(const GUID& id) override { return Keep(id_, id); }
  HRESULT get_OriginID(GUID* id) override { return Answer(id, originId_); }
  HRESULT put_OriginID(const GUID& id) override { return Keep(originId_, id); }
  HRESULT get_DestinationID(GUID* id) override { return Answer(id, destinationId_); }
  HRESULT put_DestinationID(const GUID& id) override { return Keep(destinationId_, id); }
  HRESULT get_Type(qeltWorkspaceItemRelationshipType* type) override { return Answer(type, type_); }
  HRESULT put_Type(qeltWorkspaceItemRelationshipType type) override { return Keep(type_, type); }
  HRESULT get_Attributes(IXMLSerialize** attributes) override {
    return Answer(attributes, attributes_);
  }
  HRESULT putref_Attributes(IXMLSerialize* attributes) override {
    return Keep(attributes_, attributes);
  }

 private:
  GUID id_{};
  GUID originId_{};
  GUID destinationId_{};
  qeltWorkspaceItemRelationshipType type_ = qeltWIRTUnknown;
  IXMLSerializePtr attributes_;
};

// Each class is registered under its own id while these constants are initialised.
const auto kRegistered = RegisterClass<WorkspaceItem>(kWorkspaceItemClass);
const auto kCollectionRegistered =
    RegisterClass<WorkspaceItemCollection>(kWorkspaceItemCollectionClass);
const auto kRelationshipRegistered =
    RegisterClass<WorkspaceItemRelationship>(kWorkspaceItemRelationshipClass);

}  // namespace
}  // namespace morvath
