#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/class_containers.h"
#include "morvath/model/datasets/dataset_migration.h"
#include "morvath/model/enums/version_types.h"
#include "morvath/model/versions/conflict_class.h"
#include "morvath/model/versions/versioned_object.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/metadata.h"
#include "morvath/model/workspace/metadata_synchronization.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/parent_count.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IClass;
struct IRule;
struct ITable;
struct INetwork;
struct IXmlPropertySet;

/// The classes that take part in a reconcile test of a graph, each with its change sets. The
/// derived class fills it; a class without change sets holds null.
struct ConflictClasses {
  std::vector<int32_t> classIds;
  std::vector<IConflictClassImplPtr> conflictClasses;

  /// The change sets of the first entry of the class; null when it has none or is not listed.
  IConflictClassImpl* Find(int32_t classId) const;
};

using GraphInterfaces =
    Implements<IDAGChild, IDataset, IDatasetImpl, IGeoDataset, IFeatureClassContainer,
               IVersionedObject, IMetadata, IMetadataEdit, INativeTypeInfo, IArchivableObject,
               IDatasetMigration>;

/// The base of the datasets that live inside a feature dataset and are made of its feature
/// classes: geometric networks and topologies. The modules that implement them fill the members
/// and supply the pure operations; the base answers the dataset interfaces from its members and
/// its parent.
///
/// While it has a parent, a graph lives as long as the parent: its references are counted there.
class Graph : public GraphInterfaces {
 public:
  /// `type` is the kind of dataset; `owner` is kept, not counted, for the derived class.
  Graph(qeltDatasetType type, IUnknown* owner);
  ~Graph() override;

  // ---- What a derived class supplies ------------------------------------------------------------

  HRESULT get_Type(qeltDatasetType* type) override = 0;
  HRESULT CanDelete(VARIANT_BOOL* can) override = 0;
  HRESULT Delete() override = 0;
  HRESULT Rename(TextView name) override = 0;
  /// The member class at a position of its own numbering, and by class id.
  virtual HRESULT GetClassAt(int32_t position, IFeatureClass** featureClass) = 0;
  virtual HRESULT GetClassById(int32_t classId, IFeatureClass** featureClass, int32_t extra) = 0;

  // ---- IDAGChild --------------------------------------------------------------------------------

  HRESULT putref_Parent(IUnknown* parent) override;
  HRESULT get_Parent(IUnknown** parent) override;

  // ---- IDataset ---------------------------------------------------------------------------------

  HRESULT get_Name(BSTR* name) override;
  HRESULT get_FullName(IName** name) override;
  HRESULT get_BrowseName(BSTR* name) override;
  HRESULT put_BrowseName(TextView name) override;
  /// The workspace's description, a blank and the kind of graph.
  HRESULT get_Category(BSTR* category) override;
  HRESULT get_Subsets(IEnumDataset** datasets) override;
  /// E_FAIL without a parent.
  HRESULT get_Workspace(IWorkspace** workspace) override;
  HRESULT get_PropertySet(IPropertySet** properties) override;
  HRESULT CanCopy(VARIANT_BOOL* can) override;
  HRESULT Copy(TextView name, IWorkspace* target, IDataset** copy) override;
  HRESULT CanRename(VARIANT_BOOL* can) override;

  // ---- IDatasetImpl -----------------------------------------------------------------------------

  HRESULT get_IsDeleted(VARIANT_BOOL* deleted) override;
  HRESULT get_ID(int32_t* id) override;
  HRESULT get_CatalogID(GUID* id) override;
  HRESULT put_CatalogID(const GUID& id) override;
  HRESULT get_CatalogDefinition(IDataElement** definition) override;
  HRESULT put_CatalogDefinition(IDataElement* definition) override;
  /// True when every member class has 64-bit ids; S_FALSE, and false, without members.
  HRESULT get_HasOID64(VARIANT_BOOL* hasOid64) override;

  // ---- IGeoDataset ------------------------------------------------------------------------------

  /// The parent's.
  HRESULT get_SpatialReference(ISpatialReference** spatialReference) override;
  /// Around the extents of the member classes; empty when none has one.
  HRESULT get_Extent(IEnvelope** extent) override;

  // ---- IFeatureClassContainer -------------------------------------------------------------------

  /// The visible members: those that no extension of the feature dataset keeps to itself.
  HRESULT get_Class(int32_t position, IFeatureClass** featureClass) override;
  HRESULT get_ClassByID(int32_t classId, IFeatureClass** featureClass) override;
  /// E_INVALIDARG for a class of the feature dataset that is no member.
  HRESULT get_ClassByName(TextView name, IFeatureClass** featureClass) override;
  HRESULT get_ClassCount(int32_t* count) override;
  HRESULT get_Classes(IEnumFeatureClass** classes) override;

  // ---- IVersionedObject -------------------------------------------------------------------------

  /// The feature dataset's version.
  HRESULT get_Version(IVersion** version) override;
  HRESULT get_IsRegisteredAsVersioned(VARIANT_BOOL* registered) override;
  /// Registers for VARIANT_TRUE, and unregisters for any other value.
  HRESULT RegisterAsVersioned(VARIANT_BOOL versioned) override;

  // ---- IMetadata, IMetadataEdit and INativeTypeInfo ---------------------------------------------

  HRESULT get_Metadata(IPropertySet** metadata) override;
  HRESULT put_Metadata(IPropertySet* metadata) override;
  HRESULT get_CanEditMetadata(VARIANT_BOOL* can) override;
  HRESULT get_NativeType(INativeType** type) override;

  // ---- For the derived classes ------------------------------------------------------------------

  /// Visible only: refreshes the hidden flags of the members and counts the others.
  HRESULT GetClassCount(bool visibleOnly, int32_t* count);
  HRESULT GetFeatureClassList(bool visibleOnly, std::vector<IFeatureClassPtr>& classes);
  bool MemberOfGraph(int32_t classId) const;
  /// Whether the class exists, is of one of the two feature types and has the subtype.
  bool ValidClass(bool useContainer, int32_t classId, int32_t subtypeCode,
                  qeltFeatureType featureTypeA, qeltFeatureType featureTypeB);
  /// The graph's share of a synchronisation of its document.
  HRESULT SynchronizeStaticProperties(IMetadataSynchronizer* synchronizer,
                                      ISynchronizationHelper* helper, IXmlPropertySet* document);
  /// Whether the connected user owns the graph.
  HRESULT CanDeleteCore(VARIANT_BOOL* can);

  HRESULT RegisterFeatureClassesAsVersioned();
  HRESULT UnRegisterFeatureClassesAsVersioned(VARIANT_BOOL flag);
  HRESULT AreFeatureClassesRegisteredAsVersioned(VARIANT_BOOL* registered);
  /// S_FALSE when the feature dataset cannot be versioned, or the graph is not registered.
  HRESULT RegisterClassAsVersioned(IClass* objectClass);

  /// `started` tells whether this call began the transaction, and so whether to end it. S_FALSE
  /// for a workspace without transactions.
  HRESULT StartTransaction(bool* started);
  HRESULT CommitTransaction(bool started);
  HRESULT AbortTransaction(bool started);

  /// Writes the rule's record in the older system tables and gives the rule its new id.
  HRESULT AddValidationRuleRecord(IRule* rule, VARIANT* newId);
  HRESULT OpenTableByName(TextView name, ITable** table, bool systemTable);
  /// Removes a rule: its records in the older system tables, or its entry in the rules of the
  /// graph's catalog item. S_OK when that item does not exist.
  HRESULT DeleteRuleEntry(int32_t ruleId, TextView table, TextView idColumn);
  HRESULT DeleteRowFromTable(TextView table, int32_t id, TextView column);

  bool IsFeatureDifference(int32_t classId, int64_t objectId, qeltMergeState state,
                           const ConflictClasses& classes);
  bool IsFeatureConflict(int32_t classId, int64_t objectId, qeltMergeState state,
                         const ConflictClasses& classes);

  HRESULT AddClassToLogicalNetwork(IClass* objectClass, INetwork* network);
  HRESULT DeleteClassFromLogicalNetwork(IClass* objectClass, INetwork* network);

  /// Each asks every member class, and answers the first failure.
  HRESULT MigrateGeometryStorageOfFeatureClasses(TextView configKeyword);
  HRESULT MigrateAttributeStorageOfFeatureClasses(TextView configKeyword);
  HRESULT MigrateRasterStorageOfFeatureClasses(TextView configKeyword);
  HRESULT MigrateObjectIDOfFeatureClasses();

 protected:
  uint32_t InternalAddRef() override;
  uint32_t InternalRelease() override;

  /// One member class, by class id; `hidden` marks a class that an extension keeps to itself.
  struct MemberClass {
    int32_t classId = -1;
    bool hidden = false;
  };

  IUnknown* ownerUnknown_;  ///< not counted
  const qeltDatasetType datasetType_;
  String name_;  ///< fully qualified
  VARIANT_BOOL deleted_ = VARIANT_FALSE;
  int16_t secondFlag_ = 0;
  int32_t id_ = 0;
  int32_t secondId_ = -1;  ///< a topology's own id, which its name object carries
  GUID catalogId_{};
  IDataElementPtr catalogDefinition_;
  String secondName_;
  /// The feature dataset through which the member classes are opened; not counted.
  IUnknown* featureDataset_ = nullptr;
  std::vector<MemberClass> memberClasses_;

 private:
  /// The member classes that open, in order, through the feature dataset.
  template <class Visit>
  HRESULT ForEachOpenMember(Visit visit);
  /// Runs `change` between the network's schema-update brackets.
  template <class Change>
  HRESULT ChangeLogicalNetwork(IClass* objectClass, INetwork* network, Change change);
  HRESULT DeleteRuleFromCatalog(int32_t ruleId);
  /// Asks every member class that offers `Interface`, and answers the first failure.
  template <class Interface, class Migrate>
  HRESULT MigrateMembers(Migrate migrate);

  ParentCount parentCount_{*this};
};

}  // namespace morvath
