#pragma once

#include "morvath/model/enums/relationship_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IEnumRelationshipClass;
struct IFeatureClass;
struct IFields;
struct IObjectClass;
struct IRelationshipClass;
struct ITable;

struct IEnumFeatureClass : IUnknown {
  static constexpr GUID kId = "{A1518F59-5E76-57B5-96BE-D2522E93BE7E}"_guid;

  /// S_FALSE and null after the last.
  virtual HRESULT Next(IFeatureClass** featureClass) = 0;
  virtual HRESULT Reset() = 0;
};
using IEnumFeatureClassPtr = ComPtr<IEnumFeatureClass>;

struct IEnumObjectClass : IUnknown {
  static constexpr GUID kId = "{705E133D-FCB6-43D5-9F6A-694198C85C20}"_guid;

  /// S_FALSE and null after the last.
  virtual HRESULT Next(IObjectClass** objectClass) = 0;
  virtual HRESULT Reset() = 0;
};
using IEnumObjectClassPtr = ComPtr<IEnumObjectClass>;

/// The feature classes of a feature dataset, network or topology, without those that are private to
/// an extension. A class is opened when it is first asked for.
struct IFeatureClassContainer : IUnknown {
  static constexpr GUID kId = "{3B439634-CFC3-11D1-AEAD-0000F80372B4}"_guid;

  virtual HRESULT get_Class(int32_t index, IFeatureClass** featureClass) = 0;
  virtual HRESULT get_ClassByID(int32_t id, IFeatureClass** featureClass) = 0;
  virtual HRESULT get_ClassByName(TextView name, IFeatureClass** featureClass) = 0;
  virtual HRESULT get_ClassCount(int32_t* count) = 0;
  virtual HRESULT get_Classes(IEnumFeatureClass** classes) = 0;
};
using IFeatureClassContainerPtr = ComPtr<IFeatureClassContainer>;

/// The same as IFeatureClassContainer, with the private classes.
struct IFeatureClassContainerEx : IUnknown {
  static constexpr GUID kId = "{BCA129D0-6171-48A3-AD5B-62A9F88BAB98}"_guid;

  virtual HRESULT get_ClassEx(int32_t index, IFeatureClass** featureClass) = 0;
  virtual HRESULT get_ClassByIDEx(int32_t id, IFeatureClass** featureClass) = 0;
  virtual HRESULT get_ClassByNameEx(TextView name, IFeatureClass** featureClass) = 0;
  virtual HRESULT get_ClassCountEx(int32_t* count) = 0;
  virtual HRESULT get_ClassesEx(IEnumFeatureClass** classes) = 0;
};
using IFeatureClassContainerExPtr = ComPtr<IFeatureClassContainerEx>;

/// All member classes of a feature dataset, with or without shapes.
struct IObjectClassContainer : IUnknown {
  static constexpr GUID kId = "{CA772504-8126-57C7-A75C-FC833B3C854E}"_guid;

  virtual HRESULT get_ObjectClassByID(int32_t id, IObjectClass** objectClass) = 0;
  virtual HRESULT get_ObjectClassByName(TextView name, IObjectClass** objectClass) = 0;
  virtual HRESULT get_ObjectClassCount(int32_t* count) = 0;
  virtual HRESULT get_ObjectClasses(IEnumObjectClass** classes) = 0;
};
using IObjectClassContainerPtr = ComPtr<IObjectClassContainer>;

struct IObjectClassContainerImpl : IUnknown {
  static constexpr GUID kId = "{B4570A87-D55B-5056-B45B-216F97ABCC20}"_guid;

  virtual HRESULT get_ObjectClass(int32_t index, IObjectClass** objectClass) = 0;
  /// Looks only among the classes that are open; S_FALSE when it is not one of them.
  virtual HRESULT QueryOpenedTables(TextView name, ITable** table) = 0;
  /// S_FALSE and null when the dataset has no such class.
  virtual HRESULT get_ClassNameByID(int32_t id, BSTR* name) = 0;
};
using IObjectClassContainerImplPtr = ComPtr<IObjectClassContainerImpl>;

/// The relationship classes that stand in a feature dataset.
struct IRelationshipClassContainer : IUnknown {
  static constexpr GUID kId = "{F9B052AD-2F89-5D12-8BE5-8044D1EC56F6}"_guid;

  virtual HRESULT get_RelationshipClasses(IEnumRelationshipClass** classes) = 0;
  virtual HRESULT CreateRelationshipClass(
      TextView name, IObjectClass* originClass, IObjectClass* destinationClass,
      TextView forwardLabel, TextView backwardLabel, qeltRelCardinality cardinality,
      qeltRelNotification notification, VARIANT_BOOL isComposite, VARIANT_BOOL isAttributed,
      IFields* attributeFields, TextView originPrimaryKey, TextView destinationPrimaryKey,
      TextView originForeignKey, TextView destinationForeignKey, IRelationshipClass** created) = 0;
  virtual HRESULT AddRelationshipClass(IRelationshipClass* relationshipClass) = 0;
};
using IRelationshipClassContainerPtr = ComPtr<IRelationshipClassContainer>;

}  // namespace morvath
