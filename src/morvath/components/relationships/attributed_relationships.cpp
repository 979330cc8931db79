// The objects of an attributed relationship class: each row of its intermediate table is a
// relationship, and the pairs of objects that its rows relate.

#include <utility>
#include <vector>

#include "morvath/components/relationships/row_pairs.h"
#include "morvath/components/rows/row.h"
#include "morvath/model/class_ids/relationships.h"
#include "morvath/model/relationships/related_queries.h"
#include "morvath/model/relationships/relationship.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/relationships/relationship_class_impl.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/out_params.h"

namespace morvath {
namespace {

/// A row of the intermediate table. Its table is the relationship class, which finds the two
/// objects by the row's foreign keys.
class AttributedRelationshipRow final : public Implements<ObjectRow, IRelationship> {
 public:
  HRESULT GetCLSID(GUID* classId) override { return Answer(classId, kAttributedRelationshipClass); }

  HRESULT get_RelationshipClass(IRelationshipClass** relationshipClass) override {
    RETURN_IF_FAILED(ClearOut(relationshipClass));
    const IRelationshipClassPtr owner{Table()};
    return owner ? Answer(relationshipClass, owner) : E_UNEXPECTED;
  }

  HRESULT get_OriginObject(IObject** origin) override {
    RETURN_IF_FAILED(ClearOut(origin));
    const IRelationshipClassImplPtr owner{Table()};
    return owner ? owner->get_OriginObject(this, u"", origin) : E_UNEXPECTED;
  }

  HRESULT get_DestinationObject(IObject** destination) override {
    RETURN_IF_FAILED(ClearOut(destination));
    const IRelationshipClassImplPtr owner{Table()};
    return owner ? owner->get_DestinationObject(this, u"", destination) : E_UNEXPECTED;
  }

  const char16_t* GetClassNameW() const override { return u"AttributedRelationshipRow"; }
};

/// The pairs in the order they were added; the same object may take part in several.
class AttributedRowPairs final : public RowPairs<IAttributedRelClassEnumRowPairsImpl> {
 public:
  HRESULT Add(IObject* source, IObject* target) override {
    if (!source || !target) return E_INVALIDARG;
    pairs_.emplace_back(source, target);
    return S_OK;
  }

  const char16_t* GetClassNameW() const override { return u"AttributedRowPairs"; }
};

const auto kRowRegistered = RegisterClass<AttributedRelationshipRow>(kAttributedRelationshipClass);
const auto kPairsRegistered = RegisterClass<AttributedRowPairs>(kAttributedRowPairEnumeratorClass);

}  // namespace
}  // namespace morvath
