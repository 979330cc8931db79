#pragma once

#include "morvath/model/enums/network_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

/// A logical network: the elements and connectivity beneath a geometric network. What is needed of
/// it is reached through the interfaces below.
struct INetwork : IUnknown {
  static constexpr GUID kId = "{5FD23602-56AE-55B8-8D18-A560263CCF34}"_guid;
};
using INetworkPtr = ComPtr<INetwork>;

struct INetSchema : IUnknown {
  static constexpr GUID kId = "{5DB91DBB-AFB4-11D0-9CCD-00805F74D243}"_guid;

  virtual HRESULT GetAncillaryRole(int32_t classId, qeltNetworkClassAncillaryRole* role,
                                   BSTR* fieldName) = 0;
  virtual HRESULT GetEnabledFieldName(int32_t classId, BSTR* fieldName) = 0;
};
using INetSchemaPtr = ComPtr<INetSchema>;

/// Brackets a change of the network's schema.
struct INetSchemaUpdate : IUnknown {
  static constexpr GUID kId = "{051C9860-1880-11D2-B289-0000F878229E}"_guid;

  virtual HRESULT StartSchemaUpdating() = 0;
  virtual HRESULT StopSchemaUpdating() = 0;
};
using INetSchemaUpdatePtr = ComPtr<INetSchemaUpdate>;

struct INetSchemaAddClass : IUnknown {
  static constexpr GUID kId = "{5DB91DB1-AFB4-11D0-9CCD-00805F74D243}"_guid;

  virtual HRESULT AddUserClass(int32_t classId, IUnknown** added) = 0;
};
using INetSchemaAddClassPtr = ComPtr<INetSchemaAddClass>;

struct INetSchemaDeleteClass : IUnknown {
  static constexpr GUID kId = "{DD6BDFD8-DD18-11D4-9FE6-00C04F68E627}"_guid;

  virtual HRESULT DeleteUserClass(int32_t classId) = 0;
};
using INetSchemaDeleteClassPtr = ComPtr<INetSchemaDeleteClass>;

/// A value that a logical network keeps for its elements.
struct INetWeight : IUnknown {
  static constexpr GUID kId = "{027E7415-981B-11D1-B264-0000F878229E}"_guid;

  virtual HRESULT get_WeightID(int32_t* id) = 0;
  virtual HRESULT get_WeightName(BSTR* name) = 0;
  virtual HRESULT get_WeightType(int32_t* type) = 0;
  /// The kinds of element that carry it, as bits.
  virtual HRESULT get_ElementTypes(int32_t* types) = 0;
  virtual HRESULT get_BitGateSize(int32_t* size) = 0;
};
using INetWeightPtr = ComPtr<INetWeight>;

struct INetWeightEdit : Extends<INetWeight> {
  static constexpr GUID kId = "{B9AE4650-8307-11D2-B2AA-0000F878229E}"_guid;

  virtual HRESULT put_WeightID(int32_t id) = 0;
  virtual HRESULT put_WeightName(TextView name) = 0;
  virtual HRESULT put_WeightType(int32_t type) = 0;
  virtual HRESULT put_ElementTypes(int32_t types) = 0;
  virtual HRESULT put_BitGateSize(int32_t size) = 0;
};
using INetWeightEditPtr = ComPtr<INetWeightEdit>;

/// The field from which a class's features take a weight.
struct INetWeightAssociation : IUnknown {
  static constexpr GUID kId = "{19BDC490-6201-11D1-B255-0000F878229E}"_guid;

  virtual HRESULT get_FieldName(BSTR* name) = 0;
};
using INetWeightAssociationPtr = ComPtr<INetWeightAssociation>;

}  // namespace morvath
