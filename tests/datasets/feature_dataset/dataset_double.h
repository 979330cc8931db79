/*
 * Supplies the feature dataset that the tests around it drive: the logic of FdbDataset runs as it
 * is, while the storage hooks beneath it answer from public fields that a test sets, and count or
 * record the calls they get. AddMember lists a class and keeps its object in a map, where
 * CreateClassByName finds it when the class is opened by name. The relationship classes take a
 * longer way: get_FullName wraps them in a DatasetNameDouble, which hands them on as a
 * RelationshipList to walk.
 */
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "morvath/datasets/feature_dataset/dataset_members.h"
#include "morvath/datasets/feature_dataset/fdb_dataset.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/naming/class_names.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/workspace/feature_workspace.h"

namespace morvath {

/// The relationship classes that a test puts in a dataset, listed as the dataset's name lists them.
class RelationshipList : public Implements<IEnumDatasetName, IEnumRelationshipClass> {
 public:
  explicit RelationshipList(std::vector<IRelationshipClassPtr> classes)
      : classes_(std::move(classes)) {}
  HRESULT Next(IDatasetName**) override { return E_NOTIMPL; }
  // Hands out one class for each call. Past the end it returns S_FALSE and leaves the pointer
  // untouched, so with two classes the third call is the first to say so, and Reset starts again
  // from the first.
  HRESULT Next(IRelationshipClass** relationshipClass) override {
    if (next_ >= classes_.size()) return S_FALSE;
    return Answer(relationshipClass, classes_[next_++]);
  }
  HRESULT Reset() override {
    next_ = 0;
    return S_OK;
  }

 private:
  std::vector<IRelationshipClassPtr> classes_;
  size_t next_ = 0;
};

// The name object behind get_FullName. Its one working answer is get_RelationshipClassNames; code
// that comes to need another part of the name gets E_NOTIMPL here.
class DatasetNameDouble : public Implements<IName, IFeatureDatasetName> {
 public:
  explicit DatasetNameDouble(std::vector<IRelationshipClassPtr> classes)
      : classes_(std::move(classes)) {}
  HRESULT get_NameString(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_NameString(TextView) override { return E_NOTIMPL; }
  HRESULT Open(IUnknown**) override { return E_NOTIMPL; }
  HRESULT get_FeatureClassNames(IEnumDatasetName**) override { return E_NOTIMPL; }
  // Makes a new list for each call, so two callers do not share a position.
  HRESULT get_RelationshipClassNames(IEnumDatasetName** names) override {
    return Answer(names, MakeObject<RelationshipList>(classes_));
  }

 private:
  std::vector<IRelationshipClassPtr> classes_;
};

/// A feature dataset of a storage module that keeps nothing: its member classes are the objects
/// that a test lists under their names, and its storage hooks do what the test says.
class DatasetDouble : public FdbDataset {
 public:
  /// Adds a member; a null object stands for a class that cannot be opened.
  void AddMember(TextView name, IObjectClass* object, int32_t id = -1) {
    // The name goes into the dataset's list and the object into the map. A test that fills the map
    // alone gets a class that can be opened by name but is not listed yet.
    Members().AddClass(name, id, nullptr);
    objects[String(name)] = object;
  }

  HRESULT CreateClassByName(TextView name, VARIANT_BOOL, IObjectClass** objectClass) override {
    // Counts failed attempts too, since it comes before the lookup. This is the field; the local
    // pointer of the same name further down hides it from there on.
    ++opened;
    const auto found = objects.find(String(name));
    // A name present with a null object fails here, while an absent name goes on to the workspace.
    if (found != objects.end()) return found->second ? Answer(objectClass, found->second) : E_FAIL;
    // The classes of a real workspace, which are not this dataset's children.
    IFeatureClassPtr opened;
    if (!Identity().workspace) return E_FAIL;
    RETURN_IF_FAILED(Identity().workspace->OpenFeatureClass(name, &opened));
    return Answer(objectClass, opened);
  }

  HRESULT CreateClassFromRecord(IObjectClassRecord*, VARIANT_BOOL, IObjectClass**) override {
    return E_NOTIMPL;
  }

  HRESULT CreateClassFromQueryDef(TextView name, IQueryDef*, IObjectClass** objectClass) override {
    return CreateClassByName(name, VARIANT_FALSE, objectClass);
  }

  HRESULT InitializeDataset() override {
    ++initialized;
    return S_OK;
  }

  HRESULT StoreSpatialReference(ISpatialReference* reference, int32_t* newSrid) override {
    // Recorded before storeResult is looked at, so the list also holds references whose store
    // failed. An empty list thus proves that the hook was not reached.
    stored.push_back(reference);
    return storeResult == S_OK ? Answer(newSrid, nextSrid) : storeResult;
  }

  // Shares the log, the result and the next SRID with StoreSpatialReference, so a test sees both
  // kinds of change in one list.
  HRESULT StoreResolution(ISpatialReference* reference, int32_t* newSrid) override {
    return StoreSpatialReference(reference, newSrid);
  }

  HRESULT ComputeExtent(IEnvelope** extent) override { return Answer(extent, extentToGive); }
  HRESULT GetStoredSpatialReference(ISpatialReference** reference) override {
    return Answer(reference, storedReference ? storedReference : Identity().spatialReference);
  }
  HRESULT ReleaseStorageChildren() override {
    ++storageReleases;
    return S_OK;
  }
  bool HasOwnerPrivileges() const override { return owner; }
  bool IsVornAst() const override { return vornast; }

  HRESULT get_FullName(IName** name) override {
    return Answer(name, MakeObject<DatasetNameDouble>(relationships));
  }
  HRESULT get_BrowseName(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_BrowseName(TextView) override { return E_NOTIMPL; }
  HRESULT get_Category(BSTR*) override { return E_NOTIMPL; }
  HRESULT CanCopy(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Copy(TextView, IWorkspace*, IDataset**) override { return E_NOTIMPL; }
  HRESULT CanDelete(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT CanRename(VARIANT_BOOL*) override { return E_NOTIMPL; }

  std::map<String, IObjectClassPtr> objects;
  std::vector<IRelationshipClassPtr> relationships;
  std::vector<ISpatialReferencePtr> stored;
  HRESULT storeResult = S_OK;
  int32_t nextSrid = 7;
  IEnvelopePtr extentToGive;
  ISpatialReferencePtr storedReference;  ///< the dataset's own when null
  // Granted unless a test clears it, after which a change of the spatial reference or the
  // resolution is refused.
  bool owner = true;
  bool vornast = true;
  int initialized = 0;
  int opened = 0;
  int storageReleases = 0;
};

}  // namespace morvath
