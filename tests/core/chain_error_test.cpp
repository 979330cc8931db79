/*
 * Checks how failures are chained into the error information that each thread holds. ChainError
 * adds a description to what the thread already has and returns the code it was given, so it can
 * stand in a return statement. TakeErrorDescriptions gives the descriptions with the newest first
 * and empties the thread's slot. The later tests replace or disable the chaining object through
 * the class registry, and check when error information is released.
 */
#include "morvath/core/errors/chain_error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "morvath/core/fields/required_fields.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/rows/feature.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/com/error_texts.h"
#include "morvath/platform/framework/errors/not_built_yet.h"
#include "morvath/platform/framework/text/string.h"
#include "support/errors.h"
#include "support/stub_class.h"

namespace morvath {
namespace {

using FdaCoreUtil::ChainError;
using FdaCoreUtil::ChainErrorWithClassNameOID;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class ErrorChaining : public testing::Test {
  // Clears what an earlier test may have left on this thread, since the descriptions would
  // otherwise pile up across tests.
  void SetUp() override { SetErrorInfo(0, nullptr); }
};

TEST_F(ErrorChaining, AFailureThreeCallsDeepIsReadBackWholeAndOnce) {
  const auto read = [] {
    return ChainError(E_ACCESSDENIED, IUnknown::kId, u"The file is locked.");
  };
  // The inner call is an argument, so it has chained its description before this one is added.
  const auto open = [&] { return ChainError(read(), IUnknown::kId, u"The table did not open."); };
  // The comma runs open first and drops its code. Only its description stays in the chain, and the
  // caller sees E_FAIL.
  const auto search = [&] { return open(), ChainError(E_FAIL, IUnknown::kId, u"No search."); };

  EXPECT_EQ(search(), E_FAIL);
  // This must run before the chain is taken below, as an empty answer would otherwise prove
  // nothing about threads.
  std::thread([] { EXPECT_THAT(TakeErrorDescriptions(), IsEmpty()); }).join();
  EXPECT_THAT(TakeErrorDescriptions(),
              ElementsAre("No search.", "The table did not open.", "The file is locked."));
  EXPECT_THAT(TakeErrorDescriptions(), IsEmpty());
}

TEST_F(ErrorChaining, AFeatureIsNamedByItsClassAndItsWholeObjectId) {
  IFieldsPtr fields;
  ASSERT_EQ(FdaCoreUtil::GetRequiredFields(qeltGeometryPoint, &fields), S_OK);
  // The id needs more than 32 bits, so a narrowed one would show up in the text.
  const IFeaturePtr feature(MakeObject<StubClass>(fields)->Fetch(5'000'000'000));
  ASSERT_TRUE(feature);

  EXPECT_EQ(ChainErrorWithClassNameOID(E_FAIL, IUnknown::kId, feature), E_FAIL);
  // Without a feature the code is still returned and some text is still recorded, here the first
  // entry because it is the newest.
  EXPECT_EQ(ChainErrorWithClassNameOID(E_ABORT, IUnknown::kId, nullptr), E_ABORT);
  EXPECT_THAT(TakeErrorDescriptions(),
              ElementsAre(testing::Not(IsEmpty()), "class name = Things, object id = 5000000000"));
}

TEST_F(ErrorChaining, EveryCodeHasAText) {
  // A code without a known text is described by its number in hexadecimal. It is chained first and
  // so comes last below.
  ChainError(AsResult(0x81234567), IUnknown::kId);
  ChainError(kErrorObjectIdOverflow, IUnknown::kId);
  EXPECT_EQ(NotBuiltYet(u"time travel"), E_NOTIMPL);
  EXPECT_THAT(TakeErrorDescriptions(),
              ElementsAre(HasSubstr("time travel"), ToUtf8(FindErrorText(kErrorObjectIdOverflow)),
                          HasSubstr("0x81234567")));
}

TEST_F(ErrorChaining, UnreadFailuresDoNotPileUp) {
  for (int i = 0; i < 1000; ++i) ChainError(E_FAIL, IUnknown::kId, u"Again.");
  EXPECT_LE(TakeErrorDescriptions().size(), 16u);
}

/// Stands in for the chaining object, to show what reaches it and that its answer is returned.
class RecordingChain final : public Implements<IErrorChain> {
 public:
  // Static because the object is created through its class id and the test never holds it.
  static inline std::vector<bool> nullDescriptions;

  HRESULT GetDescription(HRESULT, BSTR* description) override { return Answer(description, u""); }
  HRESULT ChainError(HRESULT, const GUID&, TextView description) override {
    // A null pointer is told apart from an empty text here, since both have length zero.
    nullDescriptions.push_back(description.data() == nullptr);
    return E_UNEXPECTED;
  }
};

TEST_F(ErrorChaining, ReturnsTheChainingObjectsAnswerAndPassesNoDescriptionAsNull) {
  // The list is static and would keep entries from an earlier run in the same process.
  RecordingChain::nullDescriptions.clear();
  const auto substitute = RegisterClass<RecordingChain>(kErrorChainClass);
  // E_UNEXPECTED differs from the code passed in, so it can only have come from the substitute.
  EXPECT_EQ(ChainError(E_FAIL, IUnknown::kId), E_UNEXPECTED);
  EXPECT_EQ(ChainError(E_FAIL, IUnknown::kId, u"Described."), E_UNEXPECTED);
  EXPECT_THAT(RecordingChain::nullDescriptions, ElementsAre(true, false));
}

TEST_F(ErrorChaining, WithoutTheChainingObjectTheCodeComesBackAndTheThreadKeepsItsError) {
  ChainError(E_ACCESSDENIED, IUnknown::kId, u"Earlier.");
  {
    // Registering no implementation makes creating the chaining object fail until the end of the
    // scope.
    const ClassRegistration unavailable(kErrorChainClass, nullptr);
    EXPECT_EQ(ChainError(E_FAIL, IUnknown::kId, u"Lost."), E_FAIL);
    EXPECT_EQ(ChainError(kErrorObjectIdOverflow, IUnknown::kId), kErrorObjectIdOverflow);
  }
  EXPECT_THAT(TakeErrorDescriptions(), ElementsAre("Earlier."));
  {
    const ClassRegistration unavailable(kErrorChainClass, nullptr);
    // This time the thread has no earlier error, and "Lost." must not appear as one.
    EXPECT_EQ(ChainError(E_FAIL, IUnknown::kId, u"Lost."), E_FAIL);
  }
  EXPECT_THAT(TakeErrorDescriptions(), IsEmpty());
}

// Each thread has its own error information, which it lets go of when it is replaced, read or the
// thread ends.
TEST_F(ErrorChaining, EachThreadHoldsItsOwnInformationUntilItEnds) {
  const auto make = [](TextView description) {
    ICreateErrorInfoPtr made;
    EXPECT_OK(CreateErrorInfo(&made));
    if (made) made->SetDescription(description);
    return IErrorInfoPtr(made);
  };
  // Counts the references other than the test's own. With only the test holding the object, AddRef
  // makes 2, Release returns 1, and the result is 0. The parameter is a reference because a copy
  // would add one more.
  const auto holders = [](const IErrorInfoPtr& error) {
    error->AddRef();
    return error->Release() - 1;  // beside the test's own reference
  };
  const IErrorInfoPtr kept = make(u"Kept by the test.");
  SetErrorInfo(0, kept);
  std::vector<IErrorInfoPtr> left;
  std::vector<IErrorInfoPtr> replaced;
  for (int i = 0; i < 6; ++i) {
    left.push_back(make(u"Left."));
    replaced.push_back(make(u"Replaced."));
  }
  std::vector<std::thread> threads;
  // Sized before the threads start, so each thread writes only its own element and nothing is
  // reallocated.
  std::vector<std::string> seen(6);
  for (int i = 0; i < 6; ++i) {
    // The index is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&, i] {
      EXPECT_FALSE(HasErrorInfo());
      SetErrorInfo(0, replaced[i]);
      SetErrorInfo(0, left[i]);
      // Even threads take their information before they end. Odd ones end with left[i] still in
      // place, and it must be released all the same.
      if (i % 2 == 0) {
        ChainError(E_FAIL, IUnknown::kId, u"Own.");
        seen[i] = TakeErrorDescriptions().front();
      }
    });
  }
  // The counts below mean something only once every thread has ended.
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(holders(replaced[i]), 0) << i;
    EXPECT_EQ(holders(left[i]), 0) << i;
    EXPECT_EQ(seen[i], i % 2 == 0 ? "Own." : "") << i;
  }
  // The one other holder is this thread's own slot, which the six threads did not touch.
  EXPECT_EQ(holders(kept), 1);
  IErrorInfoPtr mine;
  // Reading hands the information over and empties the slot.
  ASSERT_OK(GetErrorInfo(0, &mine));
  EXPECT_EQ(mine, kept);
  EXPECT_FALSE(HasErrorInfo());
}

}  // namespace
}  // namespace morvath
