#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IClass;
struct IClassExtensionHost;
struct ILine;
struct IObject;
struct IPoint;
struct IPropertySet;
struct IQueryFilter;
struct IRelationshipClass;
struct ISet;
struct IStringArray;

/// Application code that is loaded with a class. It takes part in editing by also answering
/// `IObjectClassEvents`, `IObjectClassInfo2` or the interfaces below.
struct IClassExtension : IUnknown {
  static constexpr GUID kId = "{1C014E3D-A1E1-11D3-9F97-00C04F6BDF0C}"_guid;

  /// The extension may hold the host, but not the class, which holds the extension.
  virtual HRESULT Init(IClassExtensionHost* host, IPropertySet* properties) = 0;
  virtual HRESULT Shutdown() = 0;
};
using IClassExtensionPtr = ComPtr<IClassExtension>;

/// An extension's way to its class.
struct IClassExtensionHost : IUnknown {
  static constexpr GUID kId = "{65DED622-A14E-11D3-9F97-00C04F6BDF0C}"_guid;

  /// Null once the extension has been shut down.
  virtual HRESULT get_Class(IClass** owner) = 0;
};
using IClassExtensionHostPtr = ComPtr<IClassExtensionHost>;

struct IClassExtensionHostInit : IUnknown {
  static constexpr GUID kId = "{65DED623-A14E-11D3-9F97-00C04F6BDF0C}"_guid;

  virtual HRESULT InitExtension(IClass* owner, IClassExtension* extension,
                                IPropertySet* properties) = 0;
  virtual HRESULT ShutdownExtension() = 0;
};
using IClassExtensionHostInitPtr = ComPtr<IClassExtensionHostInit>;

/// Lets an extension replace the filter of each search.
struct IQueryFilterExtension : IUnknown {
  static constexpr GUID kId = "{5DA04415-13F2-4D34-AA90-FCD4FEA2E835}"_guid;

  /// A null replacement keeps the filter.
  virtual HRESULT PrepareQueryFilter(IQueryFilter* filter, VARIANT_BOOL recycling,
                                     IQueryFilter** replacement) = 0;
};
using IQueryFilterExtensionPtr = ComPtr<IQueryFilterExtension>;

/// How an extension treats features that are split.
struct ISplitPolicyExtension : IUnknown {
  static constexpr GUID kId = "{A5D5E364-FEA9-11D3-A052-00C04F6BDD84}"_guid;

  /// Whether storage may project a shape that is stored in another spatial reference.
  virtual HRESULT get_CanProjectOnStore(VARIANT_BOOL* canProject) = 0;
  virtual HRESULT get_HasCustomSplitPolicy(VARIANT_BOOL* hasPolicy) = 0;
};
using ISplitPolicyExtensionPtr = ComPtr<ISplitPolicyExtension>;

/// Hears of new objects in the classes that the extension's class is related to.
struct IRelatedObjectCreationSink : IUnknown {
  static constexpr GUID kId = "{58684A4F-7205-41AD-9478-8BFADD793244}"_guid;

  virtual HRESULT OnRelatedObjectCreated(IRelationshipClass* relationshipClass,
                                         IObject* created) = 0;
};
using IRelatedObjectCreationSinkPtr = ComPtr<IRelatedObjectCreationSink>;

/// Lets an extension keep messages from its class's objects. `send` comes in true.
struct IRelatedMessageFilter : IUnknown {
  static constexpr GUID kId = "{C38A30CD-70DF-41CE-93B1-92CF1F1C2E59}"_guid;

  virtual HRESULT ConfirmChange(IRelationshipClass* relationshipClass, IObject* changed,
                                VARIANT_BOOL* send) = 0;
  virtual HRESULT ConfirmMove(IRelationshipClass* relationshipClass, IObject* moved,
                              ILine* moveVector, VARIANT_BOOL* send) = 0;
  virtual HRESULT ConfirmSetMove(IRelationshipClass* relationshipClass, ISet* moved,
                                 ILine* moveVector, VARIANT_BOOL* send) = 0;
  virtual HRESULT ConfirmRotate(IRelationshipClass* relationshipClass, IObject* rotated,
                                IPoint* origin, double angle, VARIANT_BOOL* send) = 0;
  virtual HRESULT ConfirmSetRotate(IRelationshipClass* relationshipClass, ISet* rotated,
                                   IPoint* origin, double angle, VARIANT_BOOL* send) = 0;
};
using IRelatedMessageFilterPtr = ComPtr<IRelatedMessageFilter>;

/// Hears each message that an object of the extension's class has just been sent.
struct IRelatedClassMessageSink : IUnknown {
  static constexpr GUID kId = "{CB168647-2A01-466C-97E5-B6B39CD23D51}"_guid;

  virtual HRESULT OnRelatedChanged(IRelationshipClass* relationshipClass, IObject* changed,
                                   IObject* related) = 0;
  virtual HRESULT OnRelatedMoved(IRelationshipClass* relationshipClass, IObject* moved,
                                 ILine* moveVector, IObject* related) = 0;
  virtual HRESULT OnRelatedSetMoved(IRelationshipClass* relationshipClass, ISet* related,
                                    ISet* moved, ILine* moveVector) = 0;
  virtual HRESULT OnRelatedRotated(IRelationshipClass* relationshipClass, IObject* rotated,
                                   IPoint* origin, double angle, IObject* related) = 0;
  virtual HRESULT OnRelatedSetRotated(IRelationshipClass* relationshipClass, ISet* related,
                                      ISet* rotated, IPoint* origin, double angle) = 0;
};
using IRelatedClassMessageSinkPtr = ComPtr<IRelatedClassMessageSink>;

/// The class ids of the extensions that a class's definition asks its clients to activate.
struct IActivationExtensions : IUnknown {
  static constexpr GUID kId = "{881B5328-C5CD-4D43-A6C0-AD39B94ECA80}"_guid;

  virtual HRESULT AddActivationExtension(const GUID& classId) = 0;
  virtual HRESULT RemoveActivationExtension(const GUID& classId) = 0;
  virtual HRESULT HasActivationExtension(const GUID& classId, VARIANT_BOOL* has) = 0;
  virtual HRESULT GetActivationExtensions(IStringArray** classIds) = 0;
};
using IActivationExtensionsPtr = ComPtr<IActivationExtensions>;

}  // namespace morvath
