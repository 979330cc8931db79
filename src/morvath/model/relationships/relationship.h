#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IObject;
struct IRelationshipClass;
struct IRow;

/// The link between one origin object and one destination object.
struct IRelationship : IUnknown {
  static constexpr GUID kId = "{22B00696-8895-11D2-8A0D-006097AFF44E}"_guid;

  virtual HRESULT get_RelationshipClass(IRelationshipClass** objectClass) = 0;
  virtual HRESULT get_OriginObject(IObject** object) = 0;
  virtual HRESULT get_DestinationObject(IObject** object) = 0;
};
using IRelationshipPtr = ComPtr<IRelationship>;

struct IEnumRelationship : IUnknown {
  static constexpr GUID kId = "{4936D7A6-12D9-5E88-AD0B-777647CD129C}"_guid;

  /// S_FALSE and null after the last.
  virtual HRESULT Next(IRelationship** relationship) = 0;
  virtual HRESULT Reset() = 0;
};
using IEnumRelationshipPtr = ComPtr<IEnumRelationship>;

/// Objects, each paired with one that is related to it.
struct IRelClassEnumRowPairs : IUnknown {
  static constexpr GUID kId = "{A53A808E-13C4-11D3-A0DE-0000F8775BF9}"_guid;

  /// S_FALSE and nulls after the last pair.
  virtual HRESULT Next(IRow** source, IRow** target) = 0;
  virtual HRESULT Reset() = 0;
};
using IRelClassEnumRowPairsPtr = ComPtr<IRelClassEnumRowPairs>;

/// Sets up a kSimpleRelationshipClass object, which finds its origin through the foreign key.
struct ISimpleRelationshipInit : IUnknown {
  static constexpr GUID kId = "{A07E9CB4-9A95-11D2-891A-0000F877762D}"_guid;

  virtual HRESULT Init(IRelationshipClass* relationshipClass, IObject* destination) = 0;
};
using ISimpleRelationshipInitPtr = ComPtr<ISimpleRelationshipInit>;

/// Sets up a kRelationshipChangeClass object: the record of a relationship that was replaced or
/// deleted.
struct IRelationshipChangeInit : IUnknown {
  static constexpr GUID kId = "{9CB922F1-95C9-4346-A242-9E60DAB9610F}"_guid;

  virtual HRESULT Init(IRelationshipClass* relationshipClass, IObject* origin,
                       IObject* destination) = 0;
};
using IRelationshipChangeInitPtr = ComPtr<IRelationshipChangeInit>;

struct IRelationshipChangeKey : IUnknown {
  static constexpr GUID kId = "{8E43525A-002A-4B19-A1E2-A5FD191E3E6D}"_guid;

  virtual HRESULT put_PreviousForeignKey(const VARIANT& key) = 0;
  virtual HRESULT get_PreviousForeignKey(VARIANT* key) = 0;
};
using IRelationshipChangeKeyPtr = ComPtr<IRelationshipChangeKey>;

}  // namespace morvath
