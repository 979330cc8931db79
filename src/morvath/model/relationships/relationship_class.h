#pragma once

#include "morvath/model/enums/relationship_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IArray;
struct IEnumRelationship;
struct IEnumRule;
struct IFeatureDataset;
struct IObject;
struct IObjectClass;
struct IQueryFilter;
struct IRelClassEnumRowPairs;
struct IRelationship;
struct IRule;
struct ISet;
struct ITable;

/// Relates the objects of an origin class to those of a destination class by their keys. Operations
/// that take two objects take them in either order.
struct IRelationshipClass : IUnknown {
  static constexpr GUID kId = "{22B00693-8895-11D2-8A0D-006097AFF44E}"_guid;

  virtual HRESULT get_OriginPrimaryKey(BSTR* key) = 0;
  virtual HRESULT get_DestinationPrimaryKey(BSTR* key) = 0;
  /// A field of the destination class, or of the intermediate table when there is one.
  virtual HRESULT get_OriginForeignKey(BSTR* key) = 0;
  /// A field of the intermediate table.
  virtual HRESULT get_DestinationForeignKey(BSTR* key) = 0;
  virtual HRESULT get_RelationshipClassID(int32_t* id) = 0;
  virtual HRESULT get_OriginClass(IObjectClass** objectClass) = 0;
  virtual HRESULT get_DestinationClass(IObjectClass** objectClass) = 0;
  /// Null when the class stands at the root of its workspace.
  virtual HRESULT get_FeatureDataset(IFeatureDataset** dataset) = 0;
  virtual HRESULT get_ForwardPathLabel(BSTR* label) = 0;
  virtual HRESULT get_BackwardPathLabel(BSTR* label) = 0;
  virtual HRESULT get_Cardinality(qeltRelCardinality* cardinality) = 0;
  virtual HRESULT get_Notification(qeltRelNotification* notification) = 0;
  virtual HRESULT get_IsAttributed(VARIANT_BOOL* value) = 0;
  virtual HRESULT get_IsComposite(VARIANT_BOOL* value) = 0;

  virtual HRESULT CreateRelationship(IObject* first, IObject* second,
                                     IRelationship** relationship) = 0;
  /// Null when the two are not related.
  virtual HRESULT GetRelationship(IObject* first, IObject* second,
                                  IRelationship** relationship) = 0;
  virtual HRESULT DeleteRelationship(IObject* first, IObject* second) = 0;
  virtual HRESULT GetObjectsRelatedToObject(IObject* object, ISet** related) = 0;
  virtual HRESULT GetRelationshipsForObject(IObject* object, IEnumRelationship** relationships) = 0;
  virtual HRESULT DeleteRelationshipsForObject(IObject* object) = 0;

  // The objects of a set must all belong to one of the two classes.
  virtual HRESULT GetObjectsRelatedToObjectSet(ISet* objects, ISet** related) = 0;
  virtual HRESULT GetRelationshipsForObjectSet(ISet* objects,
                                               IEnumRelationship** relationships) = 0;
  virtual HRESULT GetObjectsMatchingObjectSet(ISet* objects, IRelClassEnumRowPairs** pairs) = 0;
  virtual HRESULT DeleteRelationshipsForObjectSet(ISet* objects) = 0;

  virtual HRESULT get_RelationshipRules(IEnumRule** rules) = 0;
  virtual HRESULT AddRelationshipRule(IRule* rule) = 0;
  virtual HRESULT DeleteRelationshipRule(IRule* rule) = 0;
};
using IRelationshipClassPtr = ComPtr<IRelationshipClass>;

struct IRelationshipClass2 : Extends<IRelationshipClass> {
  static constexpr GUID kId = "{30EE9AE3-F9D2-5ABD-A3EF-47864DB817F5}"_guid;

  /// `filter`, which may be null, is applied to the related objects.
  virtual HRESULT GetObjectsMatchingObjectSetEx(ISet* objects, IQueryFilter* filter,
                                                VARIANT_BOOL includeUnmatched,
                                                IRelClassEnumRowPairs** pairs) = 0;
  virtual HRESULT GetObjectsMatchingObjectArray(IArray* objects, IQueryFilter* filter,
                                                VARIANT_BOOL includeUnmatched,
                                                IRelClassEnumRowPairs** pairs) = 0;
};
using IRelationshipClass2Ptr = ComPtr<IRelationshipClass2>;

struct IRelationshipClass3 : Extends<IRelationshipClass2> {
  static constexpr GUID kId = "{DC67B401-BDF9-5730-B020-E9136E96A0AD}"_guid;

  virtual HRESULT get_IsAttachmentRelationship(VARIANT_BOOL* value) = 0;
};
using IRelationshipClass3Ptr = ComPtr<IRelationshipClass3>;

struct IRelationshipClass4 : Extends<IRelationshipClass3> {
  static constexpr GUID kId = "{C5919E1A-042C-49AD-BB89-0F12376C5A4C}"_guid;

  virtual HRESULT get_SplitPolicy(qeltRelationshipSplitPolicy* policy) = 0;
  /// S_FALSE when that is the policy already.
  virtual HRESULT put_SplitPolicy(qeltRelationshipSplitPolicy policy) = 0;
};
using IRelationshipClass4Ptr = ComPtr<IRelationshipClass4>;

struct IEnumRelationshipClass : IUnknown {
  static constexpr GUID kId = "{C7FE3B3C-DC74-5A59-9697-881C611E19E3}"_guid;

  /// S_FALSE and null after the last.
  virtual HRESULT Next(IRelationshipClass** relationshipClass) = 0;
  virtual HRESULT Reset() = 0;
};
using IEnumRelationshipClassPtr = ComPtr<IEnumRelationshipClass>;

struct IRelClassSchemaEdit : IUnknown {
  static constexpr GUID kId = "{BB7071F4-1678-4029-A358-14B5D33AD7CF}"_guid;

  virtual HRESULT AlterForwardPathLabel(TextView label) = 0;
  virtual HRESULT AlterBackwardPathLabel(TextView label) = 0;
  virtual HRESULT AlterIsComposite(VARIANT_BOOL isComposite) = 0;
};
using IRelClassSchemaEditPtr = ComPtr<IRelClassSchemaEdit>;

/// A table made by joining two tables through a relationship class. Its field names are qualified
/// with the names of those tables.
struct IRelQueryTable : IUnknown {
  static constexpr GUID kId = "{E9075692-7072-11D3-A11E-0000F8775BF9}"_guid;

  virtual HRESULT get_SourceTable(ITable** table) = 0;
  virtual HRESULT get_DestinationTable(ITable** table) = 0;
  virtual HRESULT get_RelationshipClass(IRelationshipClass** objectClass) = 0;
};
using IRelQueryTablePtr = ComPtr<IRelQueryTable>;

struct IRelQueryTableInfo : IUnknown {
  static constexpr GUID kId = "{D5A1B5BC-9A9F-4A40-BF34-69800D27EBE3}"_guid;

  /// False for a left outer join.
  virtual HRESULT get_IsInnerJoin(VARIANT_BOOL* value) = 0;
};
using IRelQueryTableInfoPtr = ComPtr<IRelQueryTableInfo>;

/// Answered by the full name of a joined table.
struct IRelQueryTableName : IUnknown {
  static constexpr GUID kId = "{C7C63846-2CA0-51AD-867E-7D5E99AC6AC2}"_guid;

  /// Whether the source table is the origin class.
  virtual HRESULT get_ForwardDirection(VARIANT_BOOL* value) = 0;
};
using IRelQueryTableNamePtr = ComPtr<IRelQueryTableName>;

}  // namespace morvath
