#pragma once

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct ILine;
struct IObject;
struct IPoint;
struct IRelationshipClass;
struct ISet;
struct ITransformation;

/// What a row hears from its class just before it is written or deleted.
struct IRowMessageSink : IUnknown {
  static constexpr GUID kId = "{8C387320-12C6-11D2-AAD1-00C04FA37B81}"_guid;

  virtual HRESULT OnRowChanged() = 0;
  virtual HRESULT OnRowDeleted() = 0;
};
using IRowMessageSinkPtr = ComPtr<IRowMessageSink>;

/// What an object hears about the objects that it is related to. A set message goes to one member
/// of `related` on behalf of them all.
struct IRelatedObjectMessageSink : IUnknown {
  static constexpr GUID kId = "{F55A72EC-804A-412C-95B4-DF245AA1F26E}"_guid;

  virtual HRESULT OnRelatedChanged(IRelationshipClass* relationshipClass, IObject* changed) = 0;
  virtual HRESULT OnRelatedMoved(IRelationshipClass* relationshipClass, IObject* moved,
                                 ILine* moveVector) = 0;
  virtual HRESULT OnRelatedSetMoved(IRelationshipClass* relationshipClass, ISet* related,
                                    ISet* moved, ILine* moveVector) = 0;
  virtual HRESULT OnRelatedRotated(IRelationshipClass* relationshipClass, IObject* rotated,
                                   IPoint* origin, double angle) = 0;
  virtual HRESULT OnRelatedSetRotated(IRelationshipClass* relationshipClass, ISet* related,
                                      ISet* rotated, IPoint* origin, double angle) = 0;
};
using IRelatedObjectMessageSinkPtr = ComPtr<IRelatedObjectMessageSink>;

struct IRelatedObjectTransformSink : IUnknown {
  static constexpr GUID kId = "{84934AF8-F77C-483E-9FB7-D724F6E9D608}"_guid;

  virtual HRESULT OnRelatedTransformed(IRelationshipClass* relationshipClass, IObject* transformed,
                                       ITransformation* transformation) = 0;
  virtual HRESULT OnRelatedSetTransformed(IRelationshipClass* relationshipClass, ISet* related,
                                          ISet* transformed, ITransformation* transformation) = 0;
};
using IRelatedObjectTransformSinkPtr = ComPtr<IRelatedObjectTransformSink>;

/// Lets a changed row spare its related annotation the news of the change.
struct IChangedRowInfo : IUnknown {
  static constexpr GUID kId = "{87E39257-4966-4213-9A1D-2A2F95A7BE43}"_guid;

  virtual HRESULT get_ChangeFlag(VARIANT_BOOL* changed) = 0;
};
using IChangedRowInfoPtr = ComPtr<IChangedRowInfo>;

/// Answered by the features of a geometric network.
struct INetworkFeatureInternal : IUnknown {
  static constexpr GUID kId = "{BF8E6F94-B753-438B-8519-A85B6981DF17}"_guid;

  virtual HRESULT NotifyChanged() = 0;
};
using INetworkFeatureInternalPtr = ComPtr<INetworkFeatureInternal>;

/// Hands a network feature's values on to its elements in the logical network.
struct INetworkElementAttributes : IUnknown {
  static constexpr GUID kId = "{C495A0D6-1584-11D4-A068-00C04F6BDD84}"_guid;

  virtual HRESULT PushEnabledValue(IUnknown* networkSchema, int32_t enabledFieldIndex) = 0;
  virtual HRESULT PushWeightValue(IUnknown* networkSchema, int32_t classId,
                                  int32_t lengthFieldIndex, int32_t weightFieldIndex,
                                  int32_t weightId) = 0;
};
using INetworkElementAttributesPtr = ComPtr<INetworkElementAttributes>;

}  // namespace morvath
