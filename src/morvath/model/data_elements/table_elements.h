#pragma once

#include "morvath/model/enums/dataset_types.h"
#include "morvath/model/enums/geometry_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IArray;
struct IFields;
struct IIndexes;
struct IName;
struct IPropertySet;
struct IStringArray;

/// The element of a table, a feature class, a raster catalog or a relationship class.
struct IDETable : IUnknown {
  static constexpr GUID kId = "{D7FCBB04-8E59-4FFB-9EE5-EC670AA892E0}"_guid;

  virtual HRESULT get_HasOID(VARIANT_BOOL* hasOid) = 0;
  virtual HRESULT put_HasOID(VARIANT_BOOL hasOid) = 0;
  virtual HRESULT get_OIDFieldName(BSTR* name) = 0;
  virtual HRESULT put_OIDFieldName(TextView name) = 0;
  /// Null in a new element and in an info record.
  virtual HRESULT get_Fields(IFields** fields) = 0;
  virtual HRESULT putref_Fields(IFields* fields) = 0;
  virtual HRESULT get_Indexes(IIndexes** indexes) = 0;
  virtual HRESULT putref_Indexes(IIndexes* indexes) = 0;
  /// Opens the table described, for what the element doesn't tell. May be null; it is neither
  /// compared nor stored.
  virtual HRESULT get_FullName(IName** name) = 0;
  virtual HRESULT putref_FullName(IName* name) = 0;
};
using IDETablePtr = ComPtr<IDETable>;

/// A table as an object class.
struct IDEKivTable : Extends<IDETable> {
  static constexpr GUID kId = "{F35FE0CF-D9FC-4172-81F8-20CE5A553AB1}"_guid;

  virtual HRESULT get_AliasName(BSTR* name) = 0;
  virtual HRESULT put_AliasName(TextView name) = 0;
  virtual HRESULT get_ModelName(BSTR* name) = 0;
  virtual HRESULT put_ModelName(TextView name) = 0;
  /// The class of the rows, in braces.
  virtual HRESULT get_CLSID(BSTR* classId) = 0;
  virtual HRESULT put_CLSID(TextView classId) = 0;
  /// The class extension, in braces; empty for none.
  virtual HRESULT get_EXTCLSID(BSTR* classId) = 0;
  virtual HRESULT put_EXTCLSID(TextView classId) = 0;
  virtual HRESULT get_ExtensionProperties(IPropertySet** properties) = 0;
  virtual HRESULT putref_ExtensionProperties(IPropertySet* properties) = 0;
  virtual HRESULT get_HasGlobalID(VARIANT_BOOL* hasGlobalId) = 0;
  virtual HRESULT put_HasGlobalID(VARIANT_BOOL hasGlobalId) = 0;
  virtual HRESULT get_GlobalIDFieldName(BSTR* name) = 0;
  virtual HRESULT put_GlobalIDFieldName(TextView name) = 0;
  virtual HRESULT get_RasterFieldName(BSTR* name) = 0;
  virtual HRESULT put_RasterFieldName(TextView name) = 0;
  virtual HRESULT get_SubtypeFieldName(BSTR* name) = 0;
  virtual HRESULT put_SubtypeFieldName(TextView name) = 0;
  virtual HRESULT get_DefaultSubtypeCode(int32_t* code) = 0;
  virtual HRESULT put_DefaultSubtypeCode(int32_t code) = 0;
  /// Of `IGPSubtype`.
  virtual HRESULT get_Subtypes(IArray** subtypes) = 0;
  virtual HRESULT putref_Subtypes(IArray* subtypes) = 0;
  virtual HRESULT get_RelationshipClassNames(IStringArray** names) = 0;
  virtual HRESULT putref_RelationshipClassNames(IStringArray* names) = 0;
  /// Of `IGPControllerMembership`.
  virtual HRESULT get_ControllerMemberships(IArray** memberships) = 0;
  virtual HRESULT putref_ControllerMemberships(IArray* memberships) = 0;
};
using IDEKivTablePtr = ComPtr<IDEKivTable>;

struct IDEKivTable2 : Extends<IDEKivTable> {
  static constexpr GUID kId = "{B199A821-BAA9-4CAD-8466-1AEAA473AD13}"_guid;

  /// Of `IGPFieldGroup`.
  virtual HRESULT get_FieldGroups(IArray** groups) = 0;
  virtual HRESULT putref_FieldGroups(IArray* groups) = 0;
  /// The contingent value set; null unless it was asked for.
  virtual HRESULT get_ContingentValues(IUnknown** values) = 0;
  virtual HRESULT putref_ContingentValues(IUnknown* values) = 0;
};
using IDEKivTable2Ptr = ComPtr<IDEKivTable2>;

struct IDEKivTable3 : Extends<IDEKivTable2> {
  static constexpr GUID kId = "{247DEB0C-3809-4949-8FFF-715F27CBC97A}"_guid;

  /// Of `IGPAttributeRule`.
  virtual HRESULT get_AttributeRules(IArray** rules) = 0;
  virtual HRESULT putref_AttributeRules(IArray* rules) = 0;
};
using IDEKivTable3Ptr = ComPtr<IDEKivTable3>;

/// An info record is the light form of a table element, which the catalog stores: in place of the
/// fields it has a record for each field that has more than a name and a type. Elements answer
/// this interface too, and an element and a record of one kind can be assigned to each other.
struct IDETableInfo : IUnknown {
  static constexpr GUID kId = "{D4295E4E-01DE-4C31-96C0-1CEE76118616}"_guid;

  /// True for an info record, false for a full element.
  virtual HRESULT get_SupportsTableInfo(VARIANT_BOOL* isRecord) = 0;
  /// Of `IGPFieldInfoEx`. Assignment to a full element leaves them out.
  virtual HRESULT get_FieldInfos(IArray** infos) = 0;
  virtual HRESULT putref_FieldInfos(IArray* infos) = 0;
};
using IDETableInfoPtr = ComPtr<IDETableInfo>;

struct IDETableOID64 : IUnknown {
  static constexpr GUID kId = "{00D995C9-1B85-4E23-ADD2-162F887F3FF3}"_guid;

  virtual HRESULT get_HasOID64(VARIANT_BOOL* hasOid64) = 0;
  virtual HRESULT put_HasOID64(VARIANT_BOOL hasOid64) = 0;
};
using IDETableOID64Ptr = ComPtr<IDETableOID64>;

struct IDEAttachmentTable : IUnknown {
  static constexpr GUID kId = "{8BF14C8F-7264-482A-99CE-5E2A75C8E7EE}"_guid;

  /// Whether it is an attachment table with keywords and image data.
  virtual HRESULT get_HasAttachmentDetails(VARIANT_BOOL* hasDetails) = 0;
  virtual HRESULT put_HasAttachmentDetails(VARIANT_BOOL hasDetails) = 0;
};
using IDEAttachmentTablePtr = ComPtr<IDEAttachmentTable>;

/// An empty name means that the role is not tracked.
struct IDEEditorTracking : IUnknown {
  static constexpr GUID kId = "{E80995A9-FF03-43E6-A4A7-DC263E681565}"_guid;

  virtual HRESULT get_EditorTrackingEnabled(VARIANT_BOOL* enabled) = 0;
  virtual HRESULT put_EditorTrackingEnabled(VARIANT_BOOL enabled) = 0;
  virtual HRESULT get_CreatorFieldName(BSTR* name) = 0;
  virtual HRESULT put_CreatorFieldName(TextView name) = 0;
  virtual HRESULT get_CreatedAtFieldName(BSTR* name) = 0;
  virtual HRESULT put_CreatedAtFieldName(TextView name) = 0;
  virtual HRESULT get_EditorFieldName(BSTR* name) = 0;
  virtual HRESULT put_EditorFieldName(TextView name) = 0;
  virtual HRESULT get_EditedAtFieldName(BSTR* name) = 0;
  virtual HRESULT put_EditedAtFieldName(TextView name) = 0;
  /// True at first.
  virtual HRESULT get_IsTimeInUTC(VARIANT_BOOL* utc) = 0;
  virtual HRESULT put_IsTimeInUTC(VARIANT_BOOL utc) = 0;
};
using IDEEditorTrackingPtr = ComPtr<IDEEditorTracking>;

struct IDEFieldFiltering : IUnknown {
  static constexpr GUID kId = "{787F6846-CE73-4BF5-ADA4-81FF2880968B}"_guid;

  virtual HRESULT get_FieldFilteringEnabled(VARIANT_BOOL* enabled) = 0;
  virtual HRESULT put_FieldFilteringEnabled(VARIANT_BOOL enabled) = 0;
  virtual HRESULT get_FilteredFieldNames(IStringArray** names) = 0;
  virtual HRESULT putref_FilteredFieldNames(IStringArray* names) = 0;
};
using IDEFieldFilteringPtr = ComPtr<IDEFieldFiltering>;

struct IDEActivationExtensions : IUnknown {
  static constexpr GUID kId = "{15E8B324-175A-4F61-ACD7-7ECFE75007B0}"_guid;

  /// Class ids in braces.
  virtual HRESULT get_ActivationExtensions(IStringArray** classIds) = 0;
  virtual HRESULT putref_ActivationExtensions(IStringArray* classIds) = 0;
};
using IDEActivationExtensionsPtr = ComPtr<IDEActivationExtensions>;

struct IDEFeatureClass : IUnknown {
  static constexpr GUID kId = "{2C944211-D17C-45F4-89DA-AB37E95E6411}"_guid;

  virtual HRESULT get_FeatureType(qeltFeatureType* type) = 0;
  virtual HRESULT put_FeatureType(qeltFeatureType type) = 0;
  virtual HRESULT get_ShapeType(qeltGeometryType* type) = 0;
  virtual HRESULT put_ShapeType(qeltGeometryType type) = 0;
  virtual HRESULT get_ShapeFieldName(BSTR* name) = 0;
  virtual HRESULT put_ShapeFieldName(TextView name) = 0;
  virtual HRESULT get_HasZ(VARIANT_BOOL* hasZ) = 0;
  virtual HRESULT put_HasZ(VARIANT_BOOL hasZ) = 0;
  virtual HRESULT get_HasM(VARIANT_BOOL* hasM) = 0;
  virtual HRESULT put_HasM(VARIANT_BOOL hasM) = 0;
  virtual HRESULT get_HasSpatialIndex(VARIANT_BOOL* hasIndex) = 0;
  virtual HRESULT put_HasSpatialIndex(VARIANT_BOOL hasIndex) = 0;
};
using IDEFeatureClassPtr = ComPtr<IDEFeatureClass>;

/// Whether a line class keeps survey dimensions ("Distance", "ArcLength", "Radius", "Direction"
/// and "COGOType") in its attributes, so that a split must apportion them. The element in the
/// catalog definition of such a class answers it.
struct IDECOGOEnabled : IUnknown {
  static constexpr GUID kId = "{4C9CFB34-F815-4D29-8940-C49C459C1368}"_guid;

  virtual HRESULT get_IsCOGOEnabled(VARIANT_BOOL* enabled) = 0;
};
using IDECOGOEnabledPtr = ComPtr<IDECOGOEnabled>;

struct IDEGeometryAttributes : IUnknown {
  static constexpr GUID kId = "{1FFD96A0-1158-4FB1-9081-1E8F0F801761}"_guid;

  virtual HRESULT get_AreaFieldName(BSTR* name) = 0;
  virtual HRESULT put_AreaFieldName(TextView name) = 0;
  virtual HRESULT get_LengthFieldName(BSTR* name) = 0;
  virtual HRESULT put_LengthFieldName(TextView name) = 0;
};
using IDEGeometryAttributesPtr = ComPtr<IDEGeometryAttributes>;

struct IDESplitModel : IUnknown {
  static constexpr GUID kId = "{61568101-96ED-4254-B6D5-FA6C7B7E2572}"_guid;

  virtual HRESULT get_SplitModel(qeltSplitModel* model) = 0;
  virtual HRESULT put_SplitModel(qeltSplitModel model) = 0;
};
using IDESplitModelPtr = ComPtr<IDESplitModel>;

}  // namespace morvath
