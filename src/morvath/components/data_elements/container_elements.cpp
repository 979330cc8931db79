/*
 * Defines the elements that stand for containers and rasters, plus a small record for workspace
 * extensions. A state struct holds a kind's values and lists them under public names in Members(),
 * with the inherited entries in front. The class on top passes itself, its state and its
 * interfaces to a base template, which supplies state_, and its accessors read through Answer and
 * write through Keep. The registration constants at the end run during static initialisation, so
 * that code elsewhere can create the classes by id, as DescribeDataset and GetWorkspaceDataElement
 * do.
 */
#include "morvath/components/data_elements/element_bases.h"
#include "morvath/model/catalog/extension_records.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/data_elements/raster_elements.h"

namespace morvath {
namespace {

// A new state reads as a local database workspace with version 0.0.0. GetWorkspaceDataElement
// overwrites the type and the three version numbers but leaves maxAttributeRuleId and user at
// these defaults.
struct WorkspaceState : DataElementState {
  qeltWorkspaceType workspaceType = qeltLocalDatabaseWorkspace;
  int32_t majorVersion = 0;
  int32_t minorVersion = 0;
  int32_t bugfixVersion = 0;
  int32_t maxAttributeRuleId = 0;
  String user;

  // This static function hides the one in the base, so the inherited entries are in the result
  // only because tuple_cat puts them there. A field added to the struct stays out of the list
  // until it gets a Member entry too.
  static constexpr auto Members() {
    using S = WorkspaceState;
    return std::tuple_cat(
        DataElementState::Members(),
        std::tuple{
            Member{u"WorkspaceType", &S::workspaceType}, Member{u"MajorVersion", &S::majorVersion},
            Member{u"MinorVersion", &S::minorVersion}, Member{u"BugfixVersion", &S::bugfixVersion},
            Member{u"MaxAttributeRuleID", &S::maxAttributeRuleId}, Member{u"User", &S::user}});
  }
};

// Both interfaces work on one state_, so setting the type through IDEWorkspace and the version
// through IDEWorkspaceRelease changes the same element. GetNameObject recognises a workspace
// element by its support for IDEWorkspace.
class DEWorkspace final
    : public DataElement<DEWorkspace, WorkspaceState, IDEWorkspace, IDEWorkspaceRelease> {
 public:
  static constexpr GUID kClassId = kDEWorkspaceClass;
  static constexpr TextView kTypeName = u"DEWorkspace";
  static constexpr TextView kKind = u"Workspace";

  // IDEWorkspace
  HRESULT get_WorkspaceType(qeltWorkspaceType* type) override {
    return Answer(type, state_.workspaceType);
  }
  HRESULT put_WorkspaceType(qeltWorkspaceType type) override {
    return Keep(state_.workspaceType, type);
  }

  // IDEWorkspaceRelease
  HRESULT get_MajorVersion(int32_t* number) override { return Answer(number, state_.majorVersion); }
  HRESULT put_MajorVersion(int32_t number) override { return Keep(state_.majorVersion, number); }
  HRESULT get_MinorVersion(int32_t* number) override { return Answer(number, state_.minorVersion); }
  HRESULT put_MinorVersion(int32_t number) override { return Keep(state_.minorVersion, number); }
  HRESULT get_BugfixVersion(int32_t* number) override {
    return Answer(number, state_.bugfixVersion);
  }
  HRESULT put_BugfixVersion(int32_t number) override { return Keep(state_.bugfixVersion, number); }
  HRESULT get_MaxAttributeRuleID(int32_t* id) override {
    return Answer(id, state_.maxAttributeRuleId);
  }
  HRESULT put_MaxAttributeRuleID(int32_t id) override {
    return Keep(state_.maxAttributeRuleId, id);
  }
  // Text leaves as a BSTR, which under COM rules the caller has to free.
  HRESULT get_User(BSTR* user) override { return Answer(user, state_.user); }
  HRESULT put_User(TextView user) override { return Keep(state_.user, user); }
};

// Uses DataElementState as it stands, because a folder has no values beyond the shared ones.
class DEFolder final : public DataElement<DEFolder, DataElementState, IDEFolder> {
 public:
  static constexpr GUID kClassId = kDEFolderClass;
  static constexpr TextView kTypeName = u"DEFolder";
  static constexpr TextView kKind = u"Folder";
};

class DEFeatureDataset final
    : public GeoDatasetElement<DEFeatureDataset, GeoDatasetState, IDEFeatureDataset> {
 public:
  static constexpr GUID kClassId = kDEFeatureDatasetClass;
  static constexpr TextView kTypeName = u"DEFeatureDataset";
  static constexpr TextView kKind = u"Feature Dataset";
  // kElementClasses in dataset_description.cpp maps this same type to kDEFeatureDatasetClass, so a
  // change to either needs the other to follow.
  static constexpr qeltDatasetType kDatasetType = qeltDTFeatureDataset;
};

class DEToolbox final : public DatasetElement<DEToolbox, DatasetState> {
 public:
  static constexpr GUID kClassId = kDEToolboxClass;
  static constexpr TextView kTypeName = u"DEToolbox";
  static constexpr TextView kKind = u"Toolbox";
  static constexpr qeltDatasetType kDatasetType = qeltDTToolbox;
};

struct RasterDatasetState : GeoDatasetState {
  // DescribeDataset leaves both fields of this struct at their defaults, so a band count of 0 on
  // an element from there isn't a measured count.
  int32_t bandCount = 0;
  // Null until putref_StorageDef sets it, unlike the array members of the controller elements,
  // which begin as empty arrays.
  IRasterStorageDefPtr storageDef;

  static constexpr auto Members() {
    using S = RasterDatasetState;
    return std::tuple_cat(
        GeoDatasetState::Members(),
        std::tuple{Member{u"BandCount", &S::bandCount}, Member{u"StorageDef", &S::storageDef}});
  }
};

class DERasterDataset final
    : public GeoDatasetElement<DERasterDataset, RasterDatasetState, IDERasterDataset> {
 public:
  static constexpr GUID kClassId = kDERasterDatasetClass;
  static constexpr TextView kTypeName = u"DERasterDataset";
  static constexpr TextView kKind = u"Raster Dataset";
  static constexpr qeltDatasetType kDatasetType = qeltDTRasterDataset;

  HRESULT get_BandCount(int32_t* count) override { return Answer(count, state_.bandCount); }
  HRESULT put_BandCount(int32_t count) override { return Keep(state_.bandCount, count); }
  HRESULT get_StorageDef(IRasterStorageDef** definition) override {
    return Answer(definition, state_.storageDef);
  }
  HRESULT putref_StorageDef(IRasterStorageDef* definition) override {
    return Keep(state_.storageDef, definition);
  }
};

struct WorkspaceExtensionState : DefinitionState {
  String name;
  // GUID is a plain struct, so without this initialiser a new record would hold indeterminate
  // bytes.
  GUID extensionClassId = GUID_NULL;

  static constexpr auto Members() {
    using S = WorkspaceExtensionState;
    return std::tuple_cat(
        DefinitionState::Members(),
        std::tuple{Member{u"Name", &S::name}, Member{u"ExtensionClassID", &S::extensionClassId}});
  }
};

// Builds on Definition and not on the element templates, so it has no kKind and no dataset type,
// and DescribeDataset has no entry that would create it.
class GPWorkspaceExtension final
    : public Definition<GPWorkspaceExtension, WorkspaceExtensionState, IGPWorkspaceExtension> {
 public:
  static constexpr GUID kClassId = kGPWorkspaceExtensionClass;
  static constexpr TextView kTypeName = u"GPWorkspaceExtension";

  HRESULT get_Name(BSTR* name) override { return Answer(name, state_.name); }
  HRESULT put_Name(TextView name) override { return Keep(state_.name, name); }
  HRESULT get_ExtensionClassID(GUID* id) override { return Answer(id, state_.extensionClassId); }
  HRESULT put_ExtensionClassID(const GUID& id) override {
    return Keep(state_.extensionClassId, id);
  }
};

// The classes sit in an unnamed namespace, so code outside can't name them and has to go through
// their class ids. A class added above needs its own line here.
const ValueClassRegistration<DEWorkspace> kWorkspaceRegistered;
const ValueClassRegistration<DEFolder> kFolderRegistered;
const ValueClassRegistration<DEFeatureDataset> kFeatureDatasetRegistered;
const ValueClassRegistration<DEToolbox> kToolboxRegistered;
const ValueClassRegistration<DERasterDataset> kRasterDatasetRegistered;
const ValueClassRegistration<GPWorkspaceExtension> kWorkspaceExtensionRegistered;

}  // namespace
}  // namespace morvath
