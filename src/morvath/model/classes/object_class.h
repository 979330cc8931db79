#pragma once

#include <cstdint>

#include "morvath/model/classes/table.h"
#include "morvath/model/enums/relationship_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IEnumRelationshipClass;

/// A table whose rows are objects: they can have subtypes, rules and relationships.
struct IObjectClass : Extends<IClass> {
  static constexpr GUID kId = "{1AFCDB31-AC09-11D2-8A1E-006097AFF44E}"_guid;

  /// -1 for a table that is not registered.
  virtual HRESULT get_ObjectClassID(int32_t* id) = 0;
  virtual HRESULT get_RelationshipClasses(qeltRelRole role,
                                          IEnumRelationshipClass** relationshipClasses) = 0;
  /// The name when there is no alias.
  virtual HRESULT get_AliasName(BSTR* alias) = 0;
};
using IObjectClassPtr = ComPtr<IObjectClass>;

struct IObjectClassInfo : IUnknown {
  static constexpr GUID kId = "{7549475B-A754-4B66-9E59-8926365E1B14}"_guid;

  /// Whether rows may be written without their own `Store` being called.
  virtual HRESULT CanBypassStoreMethod(VARIANT_BOOL* canBypass) = 0;
};
using IObjectClassInfoPtr = ComPtr<IObjectClassInfo>;

struct IObjectClassInfo2 : Extends<IObjectClassInfo> {
  static constexpr GUID kId = "{8393723C-1F2E-4B1F-8EE2-F2E67A7E1D06}"_guid;

  /// Whether rows may be written outside an edit session.
  virtual HRESULT CanBypassEditSession(VARIANT_BOOL* canBypass) = 0;
};
using IObjectClassInfo2Ptr = ComPtr<IObjectClassInfo2>;

}  // namespace morvath
