#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "morvath/core/values/getters.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/workspace.h"
#include "morvath/model/workspace/sequence.h"
#include "morvath/workspace/sequences/sequence.h"
#include "support/child_process.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

struct Values {
  String name;
  int32_t start, increment, current;
  bool operator==(const Values&) const = default;
};

Values ValuesOf(ISequence* sequence) {
  Values values{TextOf(sequence, &ISequence::get_Name), 0, 0, 0};
  sequence->get_StartValue(&values.start);
  sequence->get_IncrementValue(&values.increment);
  sequence->get_CurrentValue(&values.current);
  return values;
}

std::vector<String> NamesIn(IEnumSequence* sequences) {
  std::vector<String> names;
  for (ISequencePtr each; sequences->Next(&each) == S_OK;) {
    names.push_back(TextOf(each, &ISequence::get_Name));
  }
  return names;
}

TEST(Sequence, HoldsWhatItWasLastGiven) {
  const auto sequence = MakeObject<Sequence>();
  EXPECT_EQ(ValuesOf(sequence), (Values{u"", 1, 1, 1}));
  ASSERT_OK(sequence->Initialize(u"first", 5, 2, 9));
  ASSERT_OK(sequence->Initialize(u"second", 10, 3, 16));
  EXPECT_EQ(ValuesOf(sequence), (Values{u"second", 10, 3, 16}));
  EXPECT_EQ(sequence->get_StartValue(nullptr), E_POINTER);
}

TEST(SequenceEnum, GivesItsSequencesInOrderAgainAfterAReset) {
  auto list = MakeObject<SequenceEnum>();
  ISequencePtr none;
  EXPECT_EQ(list->Next(&none), S_FALSE);
  EXPECT_FALSE(none);
  for (const char16_t* name : {u"a", u"b", u"c"}) {
    auto sequence = MakeObject<Sequence>();
    sequence->Initialize(name, 1, 1, 1);
    ASSERT_OK(list->Insert(sequence));
  }
  EXPECT_EQ(list->Insert(nullptr), E_POINTER);
  EXPECT_EQ(NamesIn(list), (std::vector<String>{u"a", u"b", u"c"}));
  EXPECT_EQ(list->Next(&none), S_FALSE);
  ASSERT_OK(list->Reset());
  ISequencePtr first;
  ASSERT_OK(list->Next(&first));
  list = nullptr;
  EXPECT_EQ(TextOf(first, &ISequence::get_Name), u"a");
}

class DatabaseSequences : public testing::Test {
 protected:
  IDatabaseSequencesPtr Sequences() const { return temp_.As<IDatabaseSequences>(); }

  TempWorkspace temp_;
};

TEST_F(DatabaseSequences, DrawOneValueAfterAnother) {
  const auto sequences = Sequences();
  ASSERT_OK(sequences->CreateSequence(u"Parcels", 100, 5));
  EXPECT_EQ(sequences->CreateSequence(u"PARCELS", 1, 1), kErrorDatasetAlreadyExists);
  int32_t value = 0;
  ASSERT_OK(sequences->NextSequenceValue(u"parcels", &value));
  EXPECT_EQ(value, 100);
  ASSERT_OK(sequences->NextSequenceValue(u"Parcels", &value));
  EXPECT_EQ(value, 105);

  ISequencePtr read;
  ASSERT_OK(sequences->GetSequence(u"Parcels", &read));
  EXPECT_EQ(ValuesOf(read), (Values{u"Parcels", 100, 5, 110}));
  VARIANT_BOOL exists = VARIANT_FALSE;
  ASSERT_OK(sequences->SequenceExists(u"pArcels", &exists));
  EXPECT_EQ(exists, VARIANT_TRUE);

  ASSERT_OK(sequences->CreateSequence(u"Lots", 1, 1));
  IEnumSequencePtr all;
  ASSERT_OK(sequences->get_Sequences(&all));
  EXPECT_EQ(NamesIn(all), (std::vector<String>{u"Lots", u"Parcels"}));

  ASSERT_OK(sequences->DeleteSequence(u"Lots"));
  EXPECT_EQ(sequences->NextSequenceValue(u"Lots", &value), kErrorSequenceNotFound);
  EXPECT_EQ(sequences->GetSequence(u"Lots", &read), kErrorSequenceNotFound);
  EXPECT_EQ(sequences->DeleteSequence(u"Lots"), kErrorSequenceNotFound);
}

TEST_F(DatabaseSequences, AreNoneInANewDatabase) {
  IEnumSequencePtr all;
  ASSERT_OK(Sequences()->get_Sequences(&all));
  EXPECT_TRUE(NamesIn(all).empty());
  int32_t value = 0;
  EXPECT_EQ(Sequences()->NextSequenceValue(u"Any", &value), kErrorSequenceNotFound);
}

TEST_F(DatabaseSequences, NeverGiveTwoProcessesTheSameValue) {
  ASSERT_OK(Sequences()->CreateSequence(u"Ids", 1, 1));
  temp_.Close();
  constexpr int kDraws = 200;
  const auto drawInto = [&](const String& file) {
    return [&, file](ChildProcess::Parent&) {
      const IDatabaseSequencesPtr sequences(temp_.OpenAnother(60000));
      std::ofstream out(ToUtf8(file));
      for (int i = 0; i < kDraws; ++i) {
        int32_t value = 0;
        ASSERT_OK(sequences->NextSequenceValue(u"Ids", &value));
        out << value << "\n";
      }
    };
  };
  const String first = temp_.Folder() / u"first.txt";
  const String second = temp_.Folder() / u"second.txt";
  ChildProcess one(drawInto(first));
  ChildProcess two(drawInto(second));
  ASSERT_TRUE(one.Join());
  ASSERT_TRUE(two.Join());

  std::set<int32_t> drawn;
  for (const String& file : {first, second}) {
    std::ifstream in(ToUtf8(file));
    for (int32_t value = 0; in >> value;) EXPECT_TRUE(drawn.insert(value).second) << value;
  }
  EXPECT_EQ(drawn.size(), size_t{2 * kDraws});
  EXPECT_EQ(*drawn.rbegin(), 2 * kDraws);
}

}  // namespace
}  // namespace morvath
