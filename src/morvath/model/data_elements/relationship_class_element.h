/*
 * Describes a relationship class: the classes on both sides, how they relate, and the key fields
 * and rules that tie them. The description grows along a chain of three interfaces, each deriving
 * from the one before, so a pointer to the last reaches the properties of all three. The split
 * policy stands outside that chain and needs a QueryInterface of its own. Keys and rules travel in
 * untyped arrays, whose element types are given by comments and not checked by the compiler.
 */
#pragma once

#include "morvath/model/enums/relationship_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

// Forward declarations are enough because the arrays appear here as pointers only; code that calls
// their methods needs the full definitions.
struct IArray;
struct IStringArray;

// The numbers combine two choices: 1 is added for the destination side and 2 for a foreign key, so
// a destination foreign key is 1 + 2 = 3. Reordering them would break that pattern and change the
// meaning of any number already kept.
enum class RelationshipKeyRole : int32_t {
  kOriginPrimary = 0,
  kDestinationPrimary = 1,
  kOriginForeign = 2,
  kDestinationForeign = 3,
};

struct IRelationshipClassKey : IUnknown {
  static constexpr GUID kId = "{2A9ED458-05A1-429B-AC9E-A05327EE8A7C}"_guid;

  /// The name of the key field.
  virtual HRESULT get_ObjectKeyName(BSTR* name) = 0;
  virtual HRESULT put_ObjectKeyName(TextView name) = 0;
  // Needed beside the field name, since the name alone doesn't tell which side the key serves or
  // whether it is primary or foreign.
  virtual HRESULT get_KeyRole(RelationshipKeyRole* role) = 0;
  virtual HRESULT put_KeyRole(RelationshipKeyRole role) = 0;
};
using IRelationshipClassKeyPtr = ComPtr<IRelationshipClassKey>;

struct IDERelationshipClass : IUnknown {
  static constexpr GUID kId = "{1CA0919C-F12C-4044-8C73-4F0D87181A14}"_guid;

  // A list of names, so readers shouldn't assume exactly one origin class; the same holds for the
  // destination.
  virtual HRESULT get_OriginClassNames(IStringArray** names) = 0;
  virtual HRESULT putref_OriginClassNames(IStringArray* names) = 0;
  virtual HRESULT get_DestinationClassNames(IStringArray** names) = 0;
  virtual HRESULT putref_DestinationClassNames(IStringArray* names) = 0;
  virtual HRESULT get_Cardinality(qeltRelCardinality* cardinality) = 0;
  virtual HRESULT put_Cardinality(qeltRelCardinality cardinality) = 0;
  virtual HRESULT get_Notification(qeltRelNotification* notification) = 0;
  virtual HRESULT put_Notification(qeltRelNotification notification) = 0;
  virtual HRESULT get_IsAttributed(VARIANT_BOOL* attributed) = 0;
  virtual HRESULT put_IsAttributed(VARIANT_BOOL attributed) = 0;
  virtual HRESULT get_IsComposite(VARIANT_BOOL* composite) = 0;
  virtual HRESULT put_IsComposite(VARIANT_BOOL composite) = 0;
  virtual HRESULT get_ForwardPathLabel(BSTR* label) = 0;
  virtual HRESULT put_ForwardPathLabel(TextView label) = 0;
  virtual HRESULT get_BackwardPathLabel(BSTR* label) = 0;
  virtual HRESULT put_BackwardPathLabel(TextView label) = 0;
};
using IDERelationshipClassPtr = ComPtr<IDERelationshipClass>;

struct IDERelationshipClassEx : Extends<IDERelationshipClass> {
  static constexpr GUID kId = "{DA5F6014-AFE5-4F1B-9E9C-BA117CD4E594}"_guid;

  /// Of `IRelationshipClassKey`.
  virtual HRESULT get_OriginClassKeys(IArray** keys) = 0;
  virtual HRESULT putref_OriginClassKeys(IArray* keys) = 0;
  // Kept apart from the origin keys, so a reader looking for all keys has to go through both
  // arrays.
  virtual HRESULT get_DestinationClassKeys(IArray** keys) = 0;
  virtual HRESULT putref_DestinationClassKeys(IArray* keys) = 0;
  /// Of `IRelationshipRule`.
  virtual HRESULT get_RelationshipRules(IArray** rules) = 0;
  virtual HRESULT putref_RelationshipRules(IArray* rules) = 0;
};
using IDERelationshipClassExPtr = ComPtr<IDERelationshipClassEx>;

struct IDERelationshipClassEx2 : Extends<IDERelationshipClassEx> {
  static constexpr GUID kId = "{AED8F280-FE0E-4B19-9C2A-1A227CD72EEC}"_guid;

  virtual HRESULT get_IsAttachmentRelationship(VARIANT_BOOL* isAttachment) = 0;
  virtual HRESULT put_IsAttachmentRelationship(VARIANT_BOOL isAttachment) = 0;
};
using IDERelationshipClassEx2Ptr = ComPtr<IDERelationshipClassEx2>;

// Derives straight from IUnknown, so a pointer to one of the relationship class interfaces doesn't
// convert to it; check the QueryInterface result before use.
struct IDERelationshipSplitPolicy : IUnknown {
  static constexpr GUID kId = "{0DAD2C92-4F9A-46C8-948E-2CA31A1BE850}"_guid;

  virtual HRESULT get_SplitPolicy(qeltRelationshipSplitPolicy* policy) = 0;
  virtual HRESULT put_SplitPolicy(qeltRelationshipSplitPolicy policy) = 0;
};
using IDERelationshipSplitPolicyPtr = ComPtr<IDERelationshipSplitPolicy>;

}  // namespace morvath
