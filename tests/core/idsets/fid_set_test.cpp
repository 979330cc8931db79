/*
 * Tests the set of object ids: its members, cursors, algebra, copying, aggregation, and its stream
 * and XML forms. ForeignSet, a second make of set behind the same interface, forces the code
 * through the public calls, and can be told to fail while it is read. Results are mostly compared
 * as ascending lists of ids. The tests of the saved forms choose a document version first, because
 * it decides whether ids are written with 32 or 64 bits.
 */
#include "morvath/core/idsets/fid_set.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <set>
#include <vector>

#include "morvath/core/idsets/fid_set_value.h"
#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/persistence/blobs.h"
#include "morvath/core/persistence/xml_form.h"
#include "morvath/core/values/cloning.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/rows.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/bytes/persistence.h"
#include "morvath/platform/services/event_log.h"
#include "support/errors.h"

namespace morvath {
namespace {

using testing::ElementsAre;
using Ids = std::vector<int64_t>;

// 4294967296, the first id that needs more than 32 bits.
constexpr int64_t kBig = int64_t{1} << 32;

Ids IdsOf(IFIDSet* set) {
  Ids ids;
  EXPECT_OK(ReadAll(set, ids));
  return ids;
}

// Takes anything with a Next method, so a set and a separate enumerator are read alike. It also
// checks the rule for the end: -1 comes with S_FALSE, and any other id with S_OK.
int64_t NextOf(auto&& cursor) {
  int64_t id = 0;
  const HRESULT result = cursor->Next(&id);
  EXPECT_EQ(result, id == -1 ? S_FALSE : S_OK);
  return id;
}

/// An id set of another make.
class ForeignSet final : public Implements<IFIDSet, IClone> {
 public:
  // Keeps its members in an ordinary set but doesn't offer IFIDSetOperator, so other sets have to
  // read it id by id.
  explicit ForeignSet(const Ids& ids) : ids_(MakeFIDSet(ids)) {}

  HRESULT Add(int64_t id) override { return ids_->Add(id); }
  HRESULT AddSafeArray(const VARIANT& ids) override { return ids_->AddSafeArray(ids); }
  HRESULT Delete(int64_t id) override { return ids_->Delete(id); }
  HRESULT Find(int64_t id, VARIANT_BOOL* found) override { return ids_->Find(id, found); }
  // `broken` fails both ways of reading the members, this one and get_IDs, so a reader meets the
  // error whichever it uses.
  HRESULT Next(int64_t* id) override { return broken ? E_ABORT : ids_->Next(id); }
  HRESULT Reset() override { return ids_->Reset(); }
  HRESULT Count(int64_t* count) override { return ids_->Count(count); }
  HRESULT SetEmpty() override { return ids_->SetEmpty(); }
  HRESULT get_IDs(IEnumIDs** ids) override { return broken ? E_ABORT : ids_->get_IDs(ids); }

  HRESULT Clone(IClone**) override { return E_NOTIMPL; }
  HRESULT Assign(IClone*) override { return E_NOTIMPL; }
  HRESULT IsEqual(IClone*, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT IsIdentical(IClone*, VARIANT_BOOL*) override { return E_NOTIMPL; }

  bool broken = false;

 private:
  IFIDSetPtr ids_;
};

TEST(FIDSet, HoldsEachIdOnceAndRefusesNegativeOnes) {
  const IFIDSetPtr set = MakeFIDSet({kBig, 0});
  EXPECT_EQ(set->Add(kBig), S_FALSE);
  EXPECT_EQ(set->Delete(-1), S_FALSE);
  EXPECT_EQ(set->Add(-1), kErrorNegativeObjectId);
  IErrorInfoPtr error;
  GUID source{};
  ASSERT_EQ(GetErrorInfo(0, &error), S_OK);
  error->GetGUID(&source);
  // The error names the interface as its source, not the class.
  EXPECT_EQ(source, IFIDSet::kId);

  // In an array the negative -5 is passed over without an error, unlike in Add, and the second 3
  // adds nothing. Arrays of 32-bit and 64-bit integers are accepted, and one of doubles is
  // refused.
  EXPECT_OK(set->AddSafeArray(Variant::Array(std::vector<int32_t>{3, -5, 3, 7})));
  EXPECT_OK(set->AddSafeArray(Variant::Array(Ids{2 * kBig})));
  EXPECT_EQ(set->AddSafeArray(Variant::Array(std::vector<double>{1})), E_INVALIDARG);
  EXPECT_THAT(IdsOf(set), ElementsAre(0, 3, 7, kBig, 2 * kBig));
}

TEST(FIDSet, CursorsAreIndependentAndSeeLaterChanges) {
  IFIDSetPtr set = MakeFIDSet({5, 6});
  IEnumIDsPtr walk;
  ASSERT_OK(set->get_IDs(&walk));
  EXPECT_EQ(NextOf(set), 5);
  set->Add(1);
  set->Add(kBig);
  set->Delete(6);
  // The set's own cursor stands on 5. The 1 added behind it is not seen, the deleted 6 is gone,
  // and kBig, added ahead, is found. The end can be asked for repeatedly.
  EXPECT_THAT((Ids{NextOf(set), NextOf(set), NextOf(set)}), ElementsAre(kBig, -1, -1));
  // This lets go of the test's pointer and doesn't rewind the cursor. The enumerator has to keep
  // the members alive by itself.
  set.Reset();
  EXPECT_THAT((Ids{NextOf(walk), NextOf(walk), NextOf(walk)}), ElementsAre(1, 5, kBig));
}

TEST(FIDSet, AlgebraAgreesWithTheStandardLibraryForEitherMakeOfOperand) {
  // The fixed seed gives the same ids on each run.
  std::mt19937_64 random(1);
  std::set<int64_t> a, b;
  for (int i = 0; i < 1500; ++i) {
    // A shift of 1 to 60 bits clears the top bit, so no id is negative, and spreads the ids from
    // very small to very large.
    const int64_t id = random() >> (1 + random() % 60);
    // By the remainder of i, 0 goes to b alone, 1 to a alone and 2 to both, so each operation has
    // something to keep and something to drop.
    if (i % 3 != 0) a.insert(id);
    if (i % 3 != 1) b.insert(id);
  }
  Ids either, both, onlyA, one;
  std::ranges::set_union(a, b, std::back_inserter(either));
  std::ranges::set_intersection(a, b, std::back_inserter(both));
  std::ranges::set_difference(a, b, std::back_inserter(onlyA));
  std::ranges::set_symmetric_difference(a, b, std::back_inserter(one));

  const IFIDSetOperatorPtr receiver(MakeFIDSet(a));
  const auto foreign = MakeObject<ForeignSet>(Ids(b.begin(), b.end()));
  for (const IFIDSetPtr& operand : {MakeFIDSet(b), IFIDSetPtr(foreign)}) {
    const auto apply = [&](auto operation) {
      IFIDSetPtr result;
      EXPECT_OK((receiver.Get()->*operation)(operand, &result));
      return IdsOf(result);
    };
    EXPECT_EQ(apply(&IFIDSetOperator::Union), either);
    EXPECT_EQ(apply(&IFIDSetOperator::Intersect), both);
    EXPECT_EQ(apply(&IFIDSetOperator::Difference), onlyA);
    EXPECT_EQ(apply(&IFIDSetOperator::SymmetricDifference), one);
  }
  foreign->broken = true;
  IFIDSetPtr result;
  EXPECT_EQ(receiver->Union(foreign, &result), E_ABORT);
  // An operand that fails while it is read must not leave a half-made set as the result.
  EXPECT_FALSE(result);
}

TEST(FIDSet, AssignsAndComparesAcrossMakes) {
  const IFIDSetPtr set = MakeFIDSet({5}), source = MakeFIDSet({1, 2});
  const IClonePtr value(set);
  ASSERT_OK(value->Assign(IClonePtr(source)));
  // Assign reads the source with the source's own cursor and leaves it at the end.
  EXPECT_EQ(NextOf(source), -1);
  // Assigning a set to itself must not empty it before it is read.
  ASSERT_OK(value->Assign(value));
  EXPECT_THAT(IdsOf(set), ElementsAre(1, 2));

  const auto foreign = MakeObject<ForeignSet>(Ids{1, 3});
  EXPECT_FALSE(AreEqualObjects(set, foreign));
  ASSERT_OK(value->Assign(foreign));
  EXPECT_TRUE(AreEqualObjects(set, foreign));
  foreign->broken = true;
  // A source that can't be read passes its error on, while an object that is no id set at all is
  // an invalid argument.
  EXPECT_EQ(value->Assign(foreign), E_ABORT);
  EXPECT_EQ(value->Assign(CreateObject<IClone>(kGUIDSetClass)), E_INVALIDARG);

  IClonePtr copy;
  VARIANT_BOOL identical = VARIANT_TRUE;
  ASSERT_OK(value->Clone(&copy));
  EXPECT_THAT(IdsOf(IFIDSetPtr(copy)), ElementsAre(1, 3));
  EXPECT_EQ(value->IsIdentical(copy, &identical), S_FALSE);
}

TEST(FIDSet, CountsOnItsOuterObjectWhenAggregated) {
  const auto outer = MakeObject<ForeignSet>(Ids{});
  IUnknownPtr inner;
  // Aggregation requires that the inner object is asked for as IUnknown, since only that pointer
  // has a count of its own.
  ASSERT_OK(PumCreateInstance(kFIDSetClass, outer->AsUnknown(), CLSCTX_ALL, IUnknown::kId,
                              inner.PutVoid()));
  const ComPtr<FIDSet> set(inner);
  IEnumIDsPtr walk;
  ASSERT_OK(set->get_IDs(&walk));
  EXPECT_TRUE(IsSameObject(set, outer));
  outer->AddRef();
  // Three references remain: the test's pointer to the outer object, and `set` and `walk`, whose
  // references are counted on the outer object.
  EXPECT_EQ(outer->Release(), 3u);
}

IMemoryBlobStreamPtr BlobForRelease(int32_t documentVersion) {
  const auto blob = NewBlob();
  // Save looks at the version carried by the stream to choose the form, so it is set before
  // anything is written.
  IDocumentVersionPtr(blob)->put_DocumentVersion(documentVersion);
  return blob;
}

TEST(FIDSetForms, TheOldStreamFormHoldsThirtyTwoBitIds) {
  auto blob = BlobForRelease(qeltPallyxVersion10);
  ASSERT_OK(IPersistStreamPtr(MakeFIDSet({7, 5}))->Save(blob, true));
  // The ids were given as 7, 5 and are written in ascending order, four bytes each with the lowest
  // byte first.
  EXPECT_THAT(BlobBytes(blob), ElementsAre(1, 0, 2, 0, 0, 0, 5, 0, 0, 0, 7, 0, 0, 0));

  String logged;
  const EventLog::Listener listener(EventLog::kError, [&](auto& event) { logged = event.message; });
  // 2147483648 is one more than a signed 32-bit number holds. The log names the id that didn't
  // fit.
  const IPersistStreamPtr wide(MakeFIDSet({1, 2147483648}));
  EXPECT_EQ(wide->Save(BlobForRelease(qeltPallyxVersion10), true), kErrorObjectIdOverflow);
  EXPECT_TRUE(Contains(logged, u"2147483648"));

  blob = BlobForRelease(kNewerLineDocumentVersion);
  EXPECT_EQ(wide->Save(blob, true), S_OK);
  // For this version Save succeeds but writes nothing. The set therefore stays dirty, although the
  // call asked for the flag to be cleared.
  EXPECT_TRUE(BlobBytes(blob).empty());
  EXPECT_EQ(wide->IsDirty(), S_OK);
}

TEST(FIDSetForms, SetsComeBackWholeAndCutStreamsFail) {
  Ids narrow, wide = {0, kBig, INT64_MAX};
  // Squares give gaps that keep growing, up to 2499 * 2499 = 6245001, which still fits the 32-bit
  // form.
  for (int64_t id = 0; id < 2500; ++id) narrow.push_back(id * id);
  const std::pair<Ids, int32_t> cases[] = {{{}, qeltPallyxVersion10},
                                           {narrow, qeltPallyxVersion10},
                                           {{}, kCurrentDocumentVersion},
                                           {wide, kCurrentDocumentVersion}};
  for (const auto& [ids, release] : cases) {
    // The copy starts with a member of its own, so a Load that added to the old members would be
    // noticed.
    const IPersistStreamPtr original(MakeFIDSet(ids)), copy(MakeFIDSet({9}));
    const auto blob = BlobForRelease(release);
    ASSERT_OK(original->Save(blob, false));
    const auto form = BlobBytes(blob);
    ASSERT_OK(copy->Load(NewBlob(form)));
    EXPECT_EQ(IdsOf(IFIDSetPtr(copy)), ids);
    // Cuts inside the first bytes, in the middle and just before the last byte must all be
    // reported, not read as a shorter set.
    for (size_t size : {size_t{1}, size_t{3}, form.size() / 2, form.size() - 1}) {
      EXPECT_EQ(copy->Load(NewBlob(form.first(size))), E_FAIL) << size;
    }

    BString xml;
    IUnknownPtr read;
    ASSERT_OK(ObjectToXml(original, &xml));
    ASSERT_OK(ObjectFromXml(Variant(xml), &read));
    EXPECT_EQ(IdsOf(IFIDSetPtr(read)), ids);
  }
  TakeErrorText();
}

/// The element of a document written for a release before 64-bit ids. It notes what is added.
struct OlderDocument final : Implements<IXMLSerializeData> {
  HRESULT put_TypeName(TextView) override { return Note(); }
  HRESULT put_TypeNamespaceURI(TextView) override { return Note(); }
  // The namespace is what tells the set that the document is an older one.
  HRESULT get_DocumentNamespace(BSTR* uri) override { return Answer(uri, kXmlNamespace94); }
  HRESULT AddString(TextView, TextView) override { return Note(); }
  HRESULT AddBoolean(TextView, VARIANT_BOOL) override { return Note(); }
  HRESULT AddInteger(TextView, int32_t) override { return Note(); }
  HRESULT AddInt64(TextView, int64_t) override { return Note(); }
  HRESULT AddDouble(TextView, double) override { return Note(); }
  HRESULT AddVariant(TextView, const VARIANT&) override { return Note(); }
  HRESULT AddObject(TextView, IUnknown*) override { return Note(); }
  HRESULT Find(TextView, int32_t*) override { return E_NOTIMPL; }
  HRESULT FindNext(int32_t, int32_t*) override { return E_NOTIMPL; }
  HRESULT GetString(int32_t, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetBoolean(int32_t, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT GetInteger(int32_t, int32_t*) override { return E_NOTIMPL; }
  HRESULT GetInt64(int32_t, int64_t*) override { return E_NOTIMPL; }
  HRESULT GetDouble(int32_t, double*) override { return E_NOTIMPL; }
  HRESULT GetVariant(int32_t, VARIANT*) override { return E_NOTIMPL; }
  HRESULT GetObject(int32_t, TextView, TextView, IUnknown**) override { return E_NOTIMPL; }

  // Counts each write without looking at it, which is enough to tell a full form from none at all.
  HRESULT Note() {
    ++written;
    return S_OK;
  }
  int written = 0;
};

TEST(FIDSetForms, WideIdsHaveNoXmlFormInAnOlderDocument) {
  // The text is compared whole at the end, so anything left by earlier tests is taken away first.
  TakeErrorText();
  const auto older = MakeObject<OlderDocument>();
  EXPECT_OK(IXMLSerializePtr(MakeFIDSet({1, INT32_MAX}))->Serialize(older));
  EXPECT_EQ(older->written, 3) << "the type, its namespace and the array";

  older->written = 0;
  EXPECT_EQ(IXMLSerializePtr(MakeFIDSet({1, kBig}))->Serialize(older), kErrorObjectIdOverflow);
  // The ids are checked before the first write, so the refused set leaves no half-written element.
  EXPECT_EQ(older->written, 0);
  EXPECT_EQ(TakeErrorText(), "4294967296\n");
}

TEST(FIDSetForms, AnUnknownVersionChangesNothingAndVersionZeroIsEmpty) {
  const IFIDSetPtr set = MakeFIDSet({9});
  const IPersistStreamPtr persistent(set);
  // The version is judged before the members are touched, so the 9 is still there after the
  // failure.
  EXPECT_EQ(persistent->Load(NewBlob(std::vector<uint8_t>{3, 0})), E_FAIL);
  EXPECT_THAT(IdsOf(set), ElementsAre(9));
  EXPECT_OK(persistent->Load(NewBlob(std::vector<uint8_t>{0, 0})));
  EXPECT_THAT(IdsOf(set), ElementsAre());
}

TEST(FIDSetForms, EveryChangeOfTheMembersMakesASetDirty) {
  using Set = ComPtr<FIDSet>;
  // IsDirty answers S_OK for dirty and S_FALSE for clean. Starting from the set {1}, adding 1
  // again, deleting the absent 2 or adding all of {1} changes no member and leaves it clean.
  // DeleteAll is given the set itself, so it has to cope with members that vanish while it reads
  // them.
  const std::pair<void (*)(Set), HRESULT> cases[] = {
      {[](Set set) { set->Add(1); }, S_FALSE},
      {[](Set set) { set->Delete(2); }, S_FALSE},
      {[](Set set) { set->AddAll(*MakeFIDSet({1})); }, S_FALSE},
      {[](Set set) { set->Add(2); }, S_OK},
      {[](Set set) { set->Delete(1); }, S_OK},
      {[](Set set) { set->SetEmpty(); }, S_OK},
      {[](Set set) { set->Assign(IClonePtr(MakeFIDSet())); }, S_OK},
      {[](Set set) { set->DeleteAll(*set); }, S_OK},
  };
  for (const auto& [change, dirty] : cases) {
    const Set set(MakeFIDSet({1}));
    // Saving with `true` clears the dirty flag, so what IsDirty says afterwards comes from the
    // change alone.
    ASSERT_OK(set->Save(NewBlob(), true));
    change(set);
    EXPECT_EQ(set->IsDirty(), dirty);
  }
}

TEST(CFidSet, ChangesTheWrappedSetInPlaceAndCopiesMembers) {
  IFIDSetPtr held, threeFour = MakeFIDSet({3, 4}), foreign = MakeObject<ForeignSet>(Ids{3, 9});
  // `held` is null here. The wrapper works on that very pointer, and asking it for the set creates
  // one there, which `sameObject` then picks up.
  CFidSet a(held);
  a.GetIFIDSet()->Add(1);
  const IFIDSetPtr sameObject = held;

  a += CFidSet(threeFour);
  a += a;
  // At this point a is {1, 3, 4}, since adding a to itself changes nothing. The copy gets a set of
  // its own and keeps the 3 that the next line takes from a.
  CFidSet copy = a;
  a -= CFidSet(foreign);
  EXPECT_THAT(IdsOf(sameObject), ElementsAre(1, 4));
  EXPECT_THAT(IdsOf(copy.GetIFIDSet()), ElementsAre(1, 3, 4));

  CFidSet{foreign} += a;
  EXPECT_THAT(IdsOf(foreign), ElementsAre(3, 9)) << "it offers no algebra";
}

}  // namespace
}  // namespace morvath
