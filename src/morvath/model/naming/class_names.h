#pragma once

#include "morvath/model/enums/dataset_types.h"
#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/enums/relationship_types.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

/// A feature-class name that stands for an object tied to its class, such as one that a
/// controller dataset keeps for itself.
struct IFeatureClassNameAssociation : IUnknown {
  static constexpr GUID kId = "{5B4B95C8-A6EF-4218-9E6E-5CD7605E1291}"_guid;

  /// Null when nothing is tied to the class.
  virtual HRESULT get_AssociatedObject(IUnknown** object) = 0;
};
using IFeatureClassNameAssociationPtr = ComPtr<IFeatureClassNameAssociation>;

/// The name of a table or feature class.
struct IObjectClassName : IUnknown {
  static constexpr GUID kId = "{A867A185-C5CB-11D2-AAE2-00C04FA37849}"_guid;

  /// -1 for a class that is not registered.
  virtual HRESULT get_ObjectClassID(int32_t* id) = 0;
  virtual HRESULT put_ObjectClassID(int32_t id) = 0;
};
using IObjectClassNamePtr = ComPtr<IObjectClassName>;

struct IFeatureClassName : Extends<IFeatureDatasetMemberName> {
  static constexpr GUID kId = "{3C5BBE8F-C9C3-11D1-AA7C-00C04FA33A15}"_guid;

  virtual HRESULT get_ShapeType(qeltGeometryType* type) = 0;
  virtual HRESULT put_ShapeType(qeltGeometryType type) = 0;
  virtual HRESULT get_FeatureType(qeltFeatureType* type) = 0;
  virtual HRESULT put_FeatureType(qeltFeatureType type) = 0;
  virtual HRESULT get_ShapeFieldName(BSTR* name) = 0;
  virtual HRESULT put_ShapeFieldName(TextView name) = 0;
};
using IFeatureClassNamePtr = ComPtr<IFeatureClassName>;

struct IRelationshipClassName : Extends<IFeatureDatasetMemberName> {
  static constexpr GUID kId = "{311C2EE2-DA65-11D2-8A54-000000000000}"_guid;

  virtual HRESULT get_Cardinality(qeltRelCardinality* cardinality) = 0;
  virtual HRESULT put_Cardinality(qeltRelCardinality cardinality) = 0;
  virtual HRESULT get_Notification(qeltRelNotification* notification) = 0;
  virtual HRESULT put_Notification(qeltRelNotification notification) = 0;
  virtual HRESULT get_IsAttributed(VARIANT_BOOL* attributed) = 0;
  virtual HRESULT put_IsAttributed(VARIANT_BOOL attributed) = 0;
  virtual HRESULT get_IsComposite(VARIANT_BOOL* composite) = 0;
  virtual HRESULT put_IsComposite(VARIANT_BOOL composite) = 0;
};
using IRelationshipClassNamePtr = ComPtr<IRelationshipClassName>;

/// Marks a relationship-class name that a replica's stored description properties keep out of
/// their list of relationship names; its direction and target id are stored all the same.
struct IUnlistedRelationshipName : IUnknown {
  static constexpr GUID kId = "{62EE07D6-09C4-11D4-A05E-00C04F6BDD84}"_guid;
};

/// Lists the members of the named feature dataset, for which it opens the workspace.
struct IFeatureDatasetName : IUnknown {
  static constexpr GUID kId = "{498EEC0B-57D3-4EA4-9A12-3EC01141A027}"_guid;

  virtual HRESULT get_FeatureClassNames(IEnumDatasetName** names) = 0;
  /// The enumerator also answers IEnumRelationshipClass, which opens each class in turn.
  virtual HRESULT get_RelationshipClassNames(IEnumDatasetName** names) = 0;
};
using IFeatureDatasetNamePtr = ComPtr<IFeatureDatasetName>;

/// What the enumerator that made a feature dataset's name knew about it.
struct IFeatureDatasetNameImpl : IUnknown {
  static constexpr GUID kId = "{3C5BBE8C-C9C3-11D1-AA7C-00C04FA33A15}"_guid;

  /// The category of the feature classes inside.
  virtual HRESULT get_SubsetCategory(BSTR* category) = 0;
  virtual HRESULT put_SubsetCategory(TextView category) = 0;
  /// The mark that the storage module put on the dataset when listing it.
  virtual HRESULT get_IsFlagged(VARIANT_BOOL* flagged) = 0;
  virtual HRESULT put_IsFlagged(VARIANT_BOOL flagged) = 0;
};
using IFeatureDatasetNameImplPtr = ComPtr<IFeatureDatasetNameImpl>;

}  // namespace morvath
