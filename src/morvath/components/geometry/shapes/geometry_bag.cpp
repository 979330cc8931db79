/*
 * Keeps an ordered list of geometries that is itself a geometry, with a spatial reference of its
 * own, and finds the pairs of members of two bags that stand in a given relation. `AddGeometry`
 * stores the caller's object itself, while `Assign`, `Load` and `Deserialize` build a separate
 * list and hand it to `Become`, which checks it before it replaces the old one. `FindPairs`
 * collects the member indexes in a `RelationResult`. `Next` and `Reset` move a single cursor that
 * belongs to the bag, so a bag has one enumeration at a time.
 */
#include <algorithm>
#include <utility>
#include <vector>

#include "morvath/components/geometry/copyable_object.h"
#include "morvath/components/geometry/shapes/vertex_object.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/geometry/spatial_relations.h"
#include "morvath/core/persistence/xml_form.h"
#include "morvath/core/values/cloning.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/platform/framework/bytes/persistence.h"

namespace morvath {
namespace {

constexpr int16_t kStreamVersion = 1;
constexpr char16_t kTypeName[] = u"GeometryBag";

using Members = std::vector<IGeometryPtr>;

// Holds pairs of member indexes, the first from the bag that was asked and the second from the
// other bag. They stand in the order in which they were added until `SortByOther` is called.
class RelationResult final : public Implements<IRelationResult> {
 public:
  HRESULT get_PairCount(int32_t* count) override { return Answer(count, pairs_.size()); }

  HRESULT QueryPair(int32_t index, int32_t* own, int32_t* other) override {
    RETURN_IF_FAILED(ClearOut(own, other));
    if (!IsWithin(index, 1, pairs_.size())) return E_INVALIDARG;
    std::tie(*own, *other) = pairs_[index];
    return S_OK;
  }

  HRESULT SortByOther() override {
    // The key is the pair turned round, so the other index decides and the own index breaks ties:
    // (0, 2), (1, 0), (2, 0) becomes (1, 0), (2, 0), (0, 2).
    std::ranges::sort(pairs_, {}, [](const Pair& pair) { return Pair(pair.second, pair.first); });
    return S_OK;
  }

  void Add(int32_t own, int32_t other) { pairs_.emplace_back(own, other); }

 private:
  using Pair = std::pair<int32_t, int32_t>;
  std::vector<Pair> pairs_;
};

/// A bag holds no bags, so it can't come to hold itself.
bool CanBeMember(IGeometry* geometry) { return KernelOf(geometry) != nullptr; }

// Stops at the first failure with `clones` partly filled, so callers pass a local list and use it
// only after success.
HRESULT CloneAll(const Members& members, Members& clones) {
  for (const IGeometryPtr& member : members) {
    RETURN_IF_FAILED(CloneObject(member, &clones.emplace_back()));
  }
  return S_OK;
}

class GeometryBag final
    : public Implements<CopyableObject, IGeometryBag, IGeometryCollection, IEnumGeometry,
                        IManyToManyRelation, IPrepareForRelations> {
 public:
  HRESULT GetCLSID(GUID* classId) override { return Answer(classId, kGeometryBagClass); }

  HRESULT get_GeometryType(qeltGeometryType* type) override {
    return Answer(type, qeltGeometryBag);
  }

  HRESULT get_Dimension(int32_t* dimension) override {
    // This is also the answer for an empty bag. `dimension` holds each member's value in turn
    // before it gets the highest: members of 0 and 2 give 2.
    int32_t highest = -1;
    for (const IGeometryPtr& member : members_) {
      RETURN_IF_FAILED(member->get_Dimension(dimension));
      highest = std::max(highest, *dimension);
    }
    return Answer(dimension, highest);
  }

  HRESULT get_SpatialReference(ISpatialReference** reference) override {
    return Answer(reference, reference_);
  }

  HRESULT putref_SpatialReference(ISpatialReference* reference) override {
    // Set before the loop because `Label` hands out `reference_`. Members that already have a
    // reference keep it, including one that an earlier call gave them.
    reference_ = reference;
    for (const IGeometryPtr& member : members_) RETURN_IF_FAILED(Label(*member));
    return S_OK;
  }

  HRESULT get_IsEmpty(VARIANT_BOOL* empty) override { return Answer(empty, members_.empty()); }
  HRESULT SetEmpty() override { return RemoveGeometries(0, members_.size()); }

  HRESULT get_Envelope(IEnvelope** envelope) override {
    RETURN_IF_FAILED(ClearOut(envelope));
    IGeometryPtr made;
    RETURN_IF_FAILED(WrapKernel(qeltGeometryEnvelope, Ranges(), reference_, &made));
    return Answer(envelope, made);
  }

  HRESULT QueryEnvelope(IEnvelope* envelope) override {
    IEnvelopePtr own;
    RETURN_IF_FAILED(get_Envelope(&own));
    return own->QueryEnvelope(envelope);
  }

  HRESULT QueryWKSEnvelope(WKSEnvelope* extent) override {
    const auto [xMin, yMin, xMax, yMax] = Ranges().get_extent();
    return Answer(extent, {xMin, yMin, xMax, yMax});
  }

  HRESULT Project(ISpatialReference* target) override {
    return ProjectEx(target, qeltTransformForward, nullptr);
  }

  HRESULT ProjectEx(ISpatialReference* target, qeltTransformDirection direction,
                    IGeoTransformation* transformation) override {
    // On copies first, so that a failure changes no member.
    Members projected;
    RETURN_IF_FAILED(CloneAll(members_, projected));
    for (const IGeometryPtr& copy : projected) {
      RETURN_IF_FAILED(copy->ProjectEx(target, direction, transformation));
    }
    for (size_t i = 0; i < members_.size(); ++i) {
      // Assigning into the existing members keeps the objects themselves, so a caller who holds
      // one sees it projected.
      RETURN_IF_FAILED(IClonePtr(members_[i])->Assign(IClonePtr(projected[i])));
    }
    // Changed only after all the members have been taken over.
    reference_ = target;
    return S_OK;
  }

  HRESULT get_GeometryCount(int32_t* count) override { return Answer(count, members_.size()); }

  HRESULT get_Geometry(int32_t index, IGeometry** part) override {
    RETURN_IF_FAILED(ClearOut(part));
    return IsWithin(index, 1, members_.size()) ? Answer(part, members_[index]) : E_INVALIDARG;
  }

  HRESULT AddGeometry(IGeometry* part) override {
    // Null and a geometry that can't be a member both fail the test, and the error tells them
    // apart.
    if (!CanBeMember(part)) return part ? E_INVALIDARG : E_POINTER;
    // Comes before the insertion, so a failure leaves the list as it was. The caller's object may
    // be changed here: without a reference, it gets the bag's.
    RETURN_IF_FAILED(Label(*part));
    members_.emplace_back(part);
    return S_OK;
  }

  HRESULT RemoveGeometries(int32_t index, int32_t count) override {
    // The whole run has to fit: of 3 members, index 1 with count 2 can go, while index 2 with
    // count 2 would make `erase` run past the end.
    if (!IsWithin(index, count, members_.size())) return E_INVALIDARG;
    members_.erase(members_.begin() + index, members_.begin() + index + count);
    return S_OK;
  }

  HRESULT Next(IGeometry** geometry) override {
    RETURN_IF_FAILED(ClearOut(geometry));
    // The cursor may lie beyond the end once members have been removed. That ends the enumeration
    // too, with a null geometry and `S_FALSE`.
    return next_ < members_.size() ? Answer(geometry, members_[next_++]) : S_FALSE;
  }

  HRESULT Reset() override {
    next_ = 0;
    return S_OK;
  }

  HRESULT FindPairs(qeltSpatialRelEnum relation, IGeometryBag* others,
                    IRelationResult** pairs) override {
    RETURN_IF_FAILED(ClearOut(pairs));
    // A relation of a pattern has none here.
    const bool answered = SpatialRelationTestOf(relation) != nullptr;
    const auto* candidates = ImplementationOf<GeometryBag>(others);
    // A null bag is reported as `E_POINTER` even when the relation is one that can't be answered.
    if (!answered || !candidates) return others ? E_INVALIDARG : E_POINTER;

    const auto found = MakeObject<RelationResult>();
    // Tests each member against each candidate, 12 tests for bags of 3 and 4, so the pairs come
    // out ordered by own index and then by other.
    for (int32_t own = 0; own < std::ssize(members_); ++own) {
      const IRelationalOperatorPtr subject(members_[own]);
      for (int32_t other = 0; other < std::ssize(candidates->members_); ++other) {
        bool holds = false;
        // A failed test ends the search, and the pairs found so far are dropped, not handed out.
        RETURN_IF_FAILED(
            TestSpatialRelation(*subject, relation, candidates->members_[other], {}, holds));
        if (holds) found->Add(own, other);
      }
    }
    return Answer(pairs, found);
  }

  HRESULT Prepare() override {
    for (const IGeometryPtr& member : members_) {
      RETURN_IF_FAILED(IPrepareForRelationsPtr(member)->Prepare());
    }
    return S_OK;
  }

  HRESULT Assign(IClone* source) override {
    const auto* other = ImplementationOf<GeometryBag>(source);
    if (!other) return source ? E_INVALIDARG : E_POINTER;
    Members clones;
    // Cloning before anything changes means that a failure leaves this bag alone, and that a bag
    // can be assigned to itself.
    RETURN_IF_FAILED(CloneAll(other->members_, clones));
    return Become(other->reference_, std::move(clones));
  }

  HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override {
    const auto* bag = ImplementationOf<GeometryBag>(other);
    // Order counts: the same members in another order make an unequal bag. The references of the
    // two bags are not compared.
    return Answer(equal, bag && std::ranges::equal(members_, bag->members_,
                                                   AreEqualObjects<IGeometryPtr, IGeometryPtr>));
  }

  HRESULT Save(IStream* stream, bool clearDirty) override {
    // `Load` has to read the same things in the same order: version, reference, members.
    return StreamWriter(stream, clearDirty).Write(kStreamVersion, reference_, members_).Result();
  }

  HRESULT Load(IStream* stream) override {
    StreamReader in(stream);
    in.ReadVersion(kStreamVersion);
    ISpatialReferencePtr reference;
    Members members;
    // Read into locals, so a stream that fails halfway leaves the bag unchanged.
    RETURN_IF_FAILED(in.Read(reference, members).Result());
    return Become(reference, std::move(members));
  }

  HRESULT Serialize(IXMLSerializeData* data) override {
    XmlFormWriter out(data, kTypeName);
    return out.Write(u"SpatialReference", reference_).Write(u"Geometry", members_).Result();
  }

  HRESULT Deserialize(IXMLSerializeData* data) override {
    ISpatialReferencePtr reference;
    Members members;
    RETURN_IF_FAILED(XmlFormReader(data)
                         .Read(u"SpatialReference", reference)
                         .Read(u"Geometry", members)
                         .Result());
    return Become(reference, std::move(members));
  }

 private:
  // Takes over a complete list or nothing: one null or one nested bag among the members refuses it
  // all. Unlike `AddGeometry` it labels no member. The cursor starts again, as its old place means
  // nothing in the new list.
  HRESULT Become(ISpatialReference* reference, Members members) {
    if (!std::ranges::all_of(members, CanBeMember)) return E_INVALIDARG;
    reference_ = reference;
    members_ = std::move(members);
    return Reset();
  }

  /// Gives a member that has no spatial reference the bag's.
  HRESULT Label(IGeometry& member) const {
    ISpatialReferencePtr own;
    RETURN_IF_FAILED(member.get_SpatialReference(&own));
    return own ? S_OK : member.putref_SpatialReference(reference_);
  }

  // Both ways into `members_` demand a kernel, so `KernelOf` needs no check here. Extents of (0,
  // 0, 2, 2) and (1, 1, 5, 3) merge to (0, 0, 5, 3), and the description grows along with them.
  Frondel::Envelope Ranges() const {
    Frondel::Envelope all;
    Frondel::Envelope one;
    for (const IGeometryPtr& member : members_) {
      KernelOf(member)->query_envelope(one);
      all.merge(one);
      all.set_description(merged(all.get_description(), one.get_description()));
    }
    return all;
  }

  ISpatialReferencePtr reference_;
  Members members_;
  size_t next_ = 0;
};

const auto kRegistered = RegisterClass<GeometryBag>(kGeometryBagClass);
// The same name is written by `Serialize`, so the two must stay alike for the class to be found
// again from XML.
const bool kNamed = RegisterTypeName(kTypeName, kGeometryBagClass);

}  // namespace
}  // namespace morvath
