#pragma once

#include "morvath/model/enums/relationship_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IArray;
struct ICursor;
struct IEnumRelationship;
struct IEnumRelationshipClass;
struct IObject;
struct IObjectClass;
struct IQueryFilter;
struct IRelationshipClass;
struct ISet;
struct IStringArray;
struct ITable;
struct IVariantArray;

/// A workspace's keyset table: groups of keys that the database can join with, in place of long IN
/// lists.
struct IKeysetProvider : IUnknown {
  static constexpr GUID kId = "{AA3E85E2-384F-4FA5-A211-661FD7CB0605}"_guid;

  virtual HRESULT NewKeysetID(int32_t* keysetId) = 0;
  virtual HRESULT get_KeysetTable(ITable** table) = 0;
};
using IKeysetProviderPtr = ComPtr<IKeysetProvider>;

/// The rows of the keyset table that carry one keyset id.
struct IKeysetReference : IUnknown {
  static constexpr GUID kId = "{E66F4EE1-27A7-4438-AA77-B5FC840C0A7A}"_guid;

  virtual HRESULT Init(int32_t keysetId, IKeysetProvider* provider) = 0;
  virtual HRESULT get_KeysetID(int32_t* id) = 0;
  virtual HRESULT get_Provider(IKeysetProvider** provider) = 0;
};
using IKeysetReferencePtr = ComPtr<IKeysetReference>;

/// Joins a field of a table with a key column of a keyset.
struct IKeysetJoin : IUnknown {
  static constexpr GUID kId = "{ED1760CD-AF50-4412-9A74-A11D90FC7BF4}"_guid;

  virtual HRESULT Init(IKeysetReference* keyset, TextView keyColumn, TextView qualifiedTableName,
                       TextView joinField) = 0;
  virtual HRESULT get_Keyset(IKeysetReference** keyset) = 0;
  virtual HRESULT get_KeyColumn(BSTR* column) = 0;
  virtual HRESULT get_TableName(BSTR* name) = 0;
  virtual HRESULT get_JoinField(BSTR* field) = 0;
};
using IKeysetJoinPtr = ComPtr<IKeysetJoin>;

/// Answered by a table that can search for the rows that join with a keyset.
struct IKeysetSearch : IUnknown {
  static constexpr GUID kId = "{4B67D9B2-01F0-4AEF-8A0E-B36CA3296623}"_guid;

  virtual HRESULT SearchByKeyset(IKeysetJoin* join, TextView subFields, VARIANT_BOOL recycling,
                                 ICursor** cursor) = 0;
  virtual HRESULT SearchByKeysetAndFilter(IKeysetJoin* join, IQueryFilter* filter,
                                          VARIANT_BOOL recycling, ICursor** cursor) = 0;
};
using IKeysetSearchPtr = ComPtr<IKeysetSearch>;

/// The same search over the intermediate table of an attributed relationship class.
struct IDBRelatedImpl : IUnknown {
  static constexpr GUID kId = "{CFDC327E-3149-5754-B44A-FDCB8D348129}"_guid;

  virtual HRESULT SearchRelationshipsByKeyset(IKeysetJoin* join, TextView subFields,
                                              VARIANT_BOOL recycling, ICursor** cursor) = 0;
};
using IDBRelatedImplPtr = ComPtr<IDBRelatedImpl>;

/// Makes a kKeyListCursorClass object an ICursor over the rows whose key field holds one of the
/// keys. Unless `quote` is set, the keys are SQL literals as they stand.
struct IKeyListCursorInit : IUnknown {
  static constexpr GUID kId = "{39D3B82F-0E6B-4531-A0CE-64E393BFD3F6}"_guid;

  virtual HRESULT InitFromTexts(ITable* table, IStringArray* keys, TextView keyField,
                                VARIANT_BOOL quote, VARIANT_BOOL recycling, TextView subFields,
                                TextView whereClause) = 0;
  virtual HRESULT InitFromValues(ITable* table, IVariantArray* keys, TextView keyField,
                                 VARIANT_BOOL quote, VARIANT_BOOL recycling,
                                 IQueryFilter* filter) = 0;
};
using IKeyListCursorInitPtr = ComPtr<IKeyListCursorInit>;

/// Fills a kAttributedRowPairEnumeratorClass object, which is then an IRelClassEnumRowPairs.
struct IAttributedRelClassEnumRowPairsImpl : IUnknown {
  static constexpr GUID kId = "{0BE6DD68-7801-467D-964C-361E3EC6EEEB}"_guid;

  virtual HRESULT Add(IObject* source, IObject* target) = 0;
};
using IAttributedRelClassEnumRowPairsImplPtr = ComPtr<IAttributedRelClassEnumRowPairsImpl>;

/// Makes a kRowPairMatcherClass object an IRelClassEnumRowPairs over a simple relationship class.
/// The four indexes are those of IRelationshipClassKeyImpl; `filter` may be null.
struct IRowPairMatcher : IUnknown {
  static constexpr GUID kId = "{DBD6654D-C00E-4E45-9D38-14D08AED15CA}"_guid;

  virtual HRESULT MatchArray(IRelationshipClass* relationshipClass, IArray* objects,
                             int32_t originPrimaryKey, int32_t destinationPrimaryKey,
                             int32_t originForeignKey, int32_t destinationForeignKey,
                             VARIANT_BOOL includeUnmatched, IQueryFilter* filter) = 0;
  virtual HRESULT MatchSet(IRelationshipClass* relationshipClass, ISet* objects,
                           int32_t originPrimaryKey, int32_t destinationPrimaryKey,
                           int32_t originForeignKey, int32_t destinationForeignKey,
                           VARIANT_BOOL includeUnmatched, IQueryFilter* filter) = 0;
};
using IRowPairMatcherPtr = ComPtr<IRowPairMatcher>;

/// Enumerates the relationships of objects.
struct IRelationshipEnumeratorBuilder : IUnknown {
  static constexpr GUID kId = "{C480EB1A-DBCC-48F0-BD4F-782B46BA169A}"_guid;

  virtual HRESULT ForObject(IRelationshipClass* simpleClass, IObject* object,
                            IEnumRelationship** relationships) = 0;
  virtual HRESULT ForObjectSet(IRelationshipClass* simpleClass, ISet* objects,
                               IEnumRelationship** relationships) = 0;
  virtual HRESULT ForAttributedObject(IRelationshipClass* attributedClass, IObject* object,
                                      IEnumRelationship** relationships) = 0;
  virtual HRESULT ForAttributedObjectSet(IRelationshipClass* attributedClass, ISet* objects,
                                         IEnumRelationship** relationships) = 0;
};
using IRelationshipEnumeratorBuilderPtr = ComPtr<IRelationshipEnumeratorBuilder>;

/// Enumerates the relationship classes that an object class takes part in.
struct IRelationshipClassEnumeratorBuilder : IUnknown {
  static constexpr GUID kId = "{1319C605-5908-4889-92BF-BAB33AE1B9C1}"_guid;

  virtual HRESULT ForAllRoles(IObjectClass* objectClass, IEnumRelationshipClass** classes) = 0;
  virtual HRESULT ForRole(IObjectClass* objectClass, qeltRelRole role,
                          IEnumRelationshipClass** classes) = 0;
};
using IRelationshipClassEnumeratorBuilderPtr = ComPtr<IRelationshipClassEnumeratorBuilder>;

/// Records how long the queries for related objects take.
struct IRelatedSelectionsReport : IUnknown {
  static constexpr GUID kId = "{70FE6A80-400B-4014-9567-C4136E4A5DD7}"_guid;

  virtual HRESULT GetElapsedSince(uint32_t tickCount, double* elapsed) = 0;
  /// A time that was not measured is -1.
  virtual HRESULT WriteLine(TextView className, TextView operation, double keysetTableTime,
                            double keysetIdTime, double queryTime, double finishTime,
                            int32_t inputCount, TextView strategy, TextView attempt,
                            TextView status) = 0;
};
using IRelatedSelectionsReportPtr = ComPtr<IRelatedSelectionsReport>;

}  // namespace morvath
