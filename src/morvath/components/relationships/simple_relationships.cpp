// The relationship objects of a simple relationship class, whose relationships are the destination
// rows themselves.

#include "morvath/model/class_ids/relationships.h"
#include "morvath/model/relationships/relationship.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/relationships/relationship_class_impl.h"
#include "morvath/model/rows/row.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/variant.h"

namespace morvath {
namespace {

/// A destination object and the relationship class. The origin is found again, on each request,
/// through the foreign key that the destination holds then.
class SimpleRelationship final : public Implements<IRelationship, ISimpleRelationshipInit> {
 public:
  HRESULT Init(IRelationshipClass* relationshipClass, IObject* destination) override {
    if (!relationshipClass || !destination) return E_INVALIDARG;
    relationshipClass_ = relationshipClass;
    destination_ = destination;
    return S_OK;
  }

  HRESULT get_RelationshipClass(IRelationshipClass** relationshipClass) override {
    return Answer(relationshipClass, relationshipClass_);
  }

  HRESULT get_DestinationObject(IObject** object) override { return Answer(object, destination_); }

  /// Null with S_OK when the destination's foreign key is null or names no origin row.
  HRESULT get_OriginObject(IObject** object) override {
    RETURN_IF_FAILED(ClearOut(object));
    IRelationshipClassImplPtr keys(relationshipClass_);
    if (!keys) return E_UNEXPECTED;
    BString originKey, destinationKey;
    RETURN_IF_FAILED(keys->get_RelationshipKeys(destination_.Get(), &originKey, &destinationKey));
    return keys->get_OriginObject(this, originKey, object);
  }

  const char16_t* GetClassNameW() const override { return u"SimpleRelationship"; }

 private:
  IRelationshipClassPtr relationshipClass_;
  IObjectPtr destination_;
};

/// What a relationship was before a change to it: both objects, and the foreign key that the
/// destination held.
class RelationshipChange final
    : public Implements<IRelationship, IRelationshipChangeInit, IRelationshipChangeKey> {
 public:
  HRESULT Init(IRelationshipClass* relationshipClass, IObject* origin,
               IObject* destination) override {
    if (!relationshipClass) return E_INVALIDARG;
    relationshipClass_ = relationshipClass;
    origin_ = origin;
    destination_ = destination;
    return S_OK;
  }

  HRESULT put_PreviousForeignKey(const VARIANT& key) override {
    previousKey_ = Variant(key);
    return S_OK;
  }
  HRESULT get_PreviousForeignKey(VARIANT* key) override { return Answer(key, previousKey_); }

  HRESULT get_RelationshipClass(IRelationshipClass** relationshipClass) override {
    return Answer(relationshipClass, relationshipClass_);
  }
  HRESULT get_OriginObject(IObject** object) override { return Answer(object, origin_); }
  HRESULT get_DestinationObject(IObject** object) override { return Answer(object, destination_); }

  const char16_t* GetClassNameW() const override { return u"RelationshipChange"; }

 private:
  IRelationshipClassPtr relationshipClass_;
  IObjectPtr origin_;
  IObjectPtr destination_;
  Variant previousKey_;
};

const auto kRegisteredRelationship = RegisterClass<SimpleRelationship>(kSimpleRelationshipClass);
const auto kRegisteredChange = RegisterClass<RelationshipChange>(kRelationshipChangeClass);

}  // namespace
}  // namespace morvath
