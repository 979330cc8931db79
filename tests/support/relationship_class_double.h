/*
 * Refuses each operation on its own with E_NOTIMPL: no method here calls another, so overriding
 * one changes the answer of that one alone. A double has to override each method that the code
 * under test reaches.
 */
#pragma once

#include "morvath/model/relationships/relationship_class.h"
#include "morvath/platform/com/implements.h"

namespace morvath {

/// A relationship class that can do nothing: a test overrides what it needs.
class RelationshipClassDouble : public Implements<IRelationshipClass> {
 public:
  HRESULT get_OriginPrimaryKey(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_OriginForeignKey(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_DestinationPrimaryKey(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_DestinationForeignKey(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_OriginClass(IObjectClass**) override { return E_NOTIMPL; }
  HRESULT get_DestinationClass(IObjectClass**) override { return E_NOTIMPL; }
  HRESULT get_RelationshipClassID(int32_t*) override { return E_NOTIMPL; }
  HRESULT get_FeatureDataset(IFeatureDataset**) override { return E_NOTIMPL; }
  HRESULT get_ForwardPathLabel(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_BackwardPathLabel(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Cardinality(qeltRelCardinality*) override { return E_NOTIMPL; }
  HRESULT get_Notification(qeltRelNotification*) override { return E_NOTIMPL; }
  // The flag is left as the caller set it: one that starts as VARIANT_FALSE still reads
  // VARIANT_FALSE, which looks like a real "no" unless the result is checked.
  HRESULT get_IsAttributed(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_IsComposite(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT CreateRelationship(IObject*, IObject*, IRelationship**) override { return E_NOTIMPL; }
  HRESULT GetRelationship(IObject*, IObject*, IRelationship**) override { return E_NOTIMPL; }
  HRESULT DeleteRelationship(IObject*, IObject*) override { return E_NOTIMPL; }
  // A refusal is not the same as finding nothing, which a double must report itself with a success
  // code.
  HRESULT GetObjectsRelatedToObject(IObject*, ISet**) override { return E_NOTIMPL; }
  HRESULT GetRelationshipsForObject(IObject*, IEnumRelationship**) override { return E_NOTIMPL; }
  HRESULT DeleteRelationshipsForObject(IObject*) override { return E_NOTIMPL; }
  // The forms that take a set don't fall back on those for a single object, so a double that
  // answers GetObjectsRelatedToObject still refuses here.
  HRESULT GetObjectsRelatedToObjectSet(ISet*, ISet**) override { return E_NOTIMPL; }
  HRESULT GetRelationshipsForObjectSet(ISet*, IEnumRelationship**) override { return E_NOTIMPL; }
  HRESULT GetObjectsMatchingObjectSet(ISet*, IRelClassEnumRowPairs**) override { return E_NOTIMPL; }
  // With no out parameter, the result is the caller's one sign that nothing was deleted.
  HRESULT DeleteRelationshipsForObjectSet(ISet*) override { return E_NOTIMPL; }
  HRESULT get_RelationshipRules(IEnumRule**) override { return E_NOTIMPL; }
  HRESULT AddRelationshipRule(IRule*) override { return E_NOTIMPL; }
  HRESULT DeleteRelationshipRule(IRule*) override { return E_NOTIMPL; }
};

}  // namespace morvath
