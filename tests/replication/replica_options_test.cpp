/*
 * Checks the word of sync option bits and the replica options that hold such a word beside a
 * reference replica and its layer generations. The first tests drive the word alone and through a
 * shared object, which takes each change while copies of the word keep their own value. The later
 * ones set options, write them as JSON and read them back, also from texts that are incomplete, of
 * the wrong kind or broken. Reading goes over what the options already hold, so those tests first
 * fill them with old values and then look at which ones survived.
 */
#include "morvath/replication/options/replica_options.h"

#include "morvath/platform/com/implements.h"
#include "support/errors.h"

namespace morvath {
namespace {

using namespace KIVSyncReplicationUtil;

/// The word as an object of the model keeps it.
class SharedWord final : public Implements<ISyncDataOptionsImpl> {
 public:
  explicit SharedWord(int64_t word) : word_(word) {}
  // Keeps what it is given without a mask, so the tests see exactly the word that the options
  // wrote.
  HRESULT put_SyncDataOptions(int64_t options) override {
    word_ = options;
    return S_OK;
  }
  HRESULT get_SyncDataOptions(int64_t* options) override {
    *options = word_;
    return S_OK;
  }
  int64_t word_;
};

TEST(SyncDataOptions, KeepOnlyAllowedBitsWhenSetButClearAnyBit) {
  // All 64 bits go in; bits 0 to 13 without bit 3, and bit 62, come out.
  EXPECT_EQ(SyncDataOptions(int64_t(-1)).GetBitFlags(), 0x4000000000003FF7);
  SyncDataOptions empty;
  // The flag is bit 3, which the mask drops, so the new word that SetFlag returns is still 0.
  EXPECT_EQ(empty.SetFlag(syncDataOptionIncludeAttributeRules), 0);
  EXPECT_FALSE(empty.IsFlagSet(syncDataOptionIncludeAttributeRules));

  // A word loaded from a shared object is not masked.
  const auto shared = MakeObject<SharedWord>(0x8 | 0x1 | 0x10000);
  SyncDataOptions loaded{ISyncDataOptionsImplPtr(shared)};
  EXPECT_EQ(loaded.GetBitFlags(), 0x10009);
  // Clearing takes away only 0x8 and leaves 0x10000, although that bit could not be set this way.
  EXPECT_EQ(loaded.ClearFlag(syncDataOptionIncludeAttributeRules), 0x10001);
  EXPECT_EQ(shared->word_, 0x10001);
  // Setting masks the whole word, not just the new bit: 0x10001 with 0x2 is 0x10003, and the mask
  // leaves 0x3.
  EXPECT_EQ(loaded.SetFlag(syncDataOptionIncludeDimensions), 0x3);
  EXPECT_EQ(shared->word_, 0x3);

  SyncDataOptions annotations(syncDataOptionIncludeAnnotations);
  // The value 3 joins bits 0 and 1 while only bit 0 is set, so one common bit is enough for
  // IsFlagSet.
  EXPECT_TRUE(annotations.IsFlagSet(syncDataOptionEnum(3)));
  EXPECT_EQ(SyncDataOptions(ISyncDataOptionsImplPtr()).GetBitFlags(), 0);
}

TEST(SyncDataOptions, ShareTheirObjectBetweenCopiesButNotTheirWord) {
  const auto shared = MakeObject<SharedWord>(0x1);
  SyncDataOptions first{ISyncDataOptionsImplPtr(shared)};
  SyncDataOptions second = first;
  // Adds 0x100 to the second copy's own 0x1 and writes 0x101 to the shared object; the first copy
  // is not told.
  second.SetFlag(syncDataOptionPreserveTrueCurves);
  EXPECT_EQ(shared->word_, 0x101);
  EXPECT_EQ(first.GetBitFlags(), 0x1);
  // Reset writes 0 to the shared object, yet the second copy goes on answering from the word it
  // holds.
  first.Reset();
  EXPECT_EQ(shared->word_, 0);
  EXPECT_EQ(second.GetBitFlags(), 0x101);
}

TEST(SyncDataOptions, AllowFeatureTypesByTheirOptions) {
  SyncDataOptions options;
  // These types need no option; those of the next loop are refused while the word is 0.
  for (const int32_t type : {1, 15, 16})
    EXPECT_TRUE(options.IsFeatureTypeAllowed(qeltFeatureType(type)));
  for (const int32_t type : {0, 7, 11, 13, 14})
    EXPECT_FALSE(options.IsFeatureTypeAllowed(qeltFeatureType(type))) << type;
  options.SetFlag(syncDataOptionIncludeAnnotations);
  EXPECT_TRUE(options.IsFeatureTypeAllowed(qeltFTAnnotation));
  // Type 13 hangs on the dimensions option, so the annotations option must not let it in.
  EXPECT_FALSE(options.IsFeatureTypeAllowed(qeltFeatureType(13)));
  options.SetFlag(syncDataOptionIncludeDimensions);
  EXPECT_TRUE(options.IsFeatureTypeAllowed(qeltFeatureType(13)));
}

TEST(SyncDataOptions, ListTheirFlagsByName) {
  // The number is printed in decimal whatever its bits are. Bit 13 (8192) may be set but has no
  // name, so its list is empty, and names follow the order of their bits.
  const struct {
    int64_t word;
    const char16_t* text;
  } cases[] = {
      {0, u"SyncDataOptions = 0. Options = {}."},
      {3, u"SyncDataOptions = 3. Options = {includeAnnotations, includeDimensions}."},
      {0x2000, u"SyncDataOptions = 8192. Options = {}."},
      {0x4000000000000001,
       u"SyncDataOptions = 4611686018427387905. Options = {includeAnnotations, "
       u"resolveBrannockDatasetNameConflicts}."},
      {0x1008,
       u"SyncDataOptions = 4104. Options = {includeAttributeRules, "
       u"includeNetworkDiagrams}."},
  };
  for (const auto& [word, text] : cases) {
    const auto shared = MakeObject<SharedWord>(word);  // loading keeps bit 3
    EXPECT_EQ(SyncDataOptions(ISyncDataOptionsImplPtr(shared)).ToString(), String(text));
  }
}

TEST(ReplicaOptions, WriteWhatTheyHoldAndReadItBack) {
  ReplicaOptions options;
  EXPECT_EQ(options.GetJson(), u"{}");

  options.GetSyncDataOptions().SetBitFlags(0x4000000000000003);
  options.SetRefReplicaId(u"{0AB}");
  options.SetRefReplicaServerGen(4);
  // The return value is the index of the new pair, which the getters below take.
  EXPECT_EQ(options.AddRefLayerServerGen(0, u"7"), 0u);
  EXPECT_EQ(options.AddRefLayerServerGen(3, u"9"), 1u);
  const String json = options.GetJson();
  EXPECT_EQ(json,
            u"{\"registerExistingData\":{\"refReplicaId\":\"{0AB}\",\"refReplicaServerGen\":4},"
            u"\"refLayerServerGens\":[{\"id\":0,\"serverGen\":\"7\"},{\"id\":3,\"serverGen\":"
            u"\"9\"}],\"syncDataOptions\":4611686018427387907}");

  // The layers written at the top level come back too.
  ReplicaOptions read;
  ASSERT_TRUE(read.SetFromJson(json));
  EXPECT_EQ(read.GetSyncDataOptions().GetBitFlags(), 0x4000000000000003);
  EXPECT_EQ(read.GetRefReplicaId(), u"{0AB}");
  EXPECT_EQ(read.GetRefReplicaServerGen(), 4);
  ASSERT_EQ(read.GetRefLayerServerGensCount(), 2u);
  EXPECT_EQ(read.GetRefLayerServerGenLayerId(1), 3);
  EXPECT_EQ(read.GetRefLayerServerGenServerGen(1), u"9");
  EXPECT_EQ(read.GetJson(), json);
  // An index past the last pair is answered with -1 and an empty text, not with a failure.
  EXPECT_EQ(read.GetRefLayerServerGenLayerId(2), -1);
  EXPECT_EQ(read.GetRefLayerServerGenServerGen(2), u"");
}

TEST(ReplicaOptions, ReadWhatATextHoldsOverWhatTheyHold) {
  // The result is true as soon as one part was taken. An id counts only together with a
  // generation, and a wrong type drops that part: the text "3" is no word. The word 8 is masked to
  // 0. Layers inside "registerExistingData" win over those at the top level, and a pair without
  // "serverGen" is left out, so {5} grows to {5, 8}.
  const struct {
    const char* json;
    bool read;
    int64_t word;
    const char16_t* id;
    int32_t gen;
    std::vector<int32_t> layers;
  } cases[] = {
      {"not json", false, 1, u"old", 2, {5}},
      {"{\"syncDataOptions\":8}", true, 0, u"old", 2, {5}},
      {"{\"registerExistingData\":{\"refReplicaId\":\"new\"}}", false, 1, u"old", 2, {5}},
      {"{\"syncDataOptions\":2,\"registerExistingData\":{\"refReplicaId\":\"new\"}}",
       true,
       2,
       u"old",
       2,
       {5}},
      {"{\"registerExistingData\":{\"refReplicaId\":\"new\",\"refReplicaServerGen\":0,"
       "\"refLayerServerGens\":[{\"id\":8,\"serverGen\":\"1\"},{\"id\":9}]},"
       "\"refLayerServerGens\":[{\"id\":10,\"serverGen\":\"1\"}]}",
       true,
       1,
       u"new",
       0,
       {5, 8}},
      {"{\"registerExistingData\":{\"refReplicaId\":7,\"refReplicaServerGen\":0}}",
       false,
       1,
       u"old",
       2,
       {5}},
      {"{\"registerExistingData\":[],\"syncDataOptions\":\"3\"}", false, 1, u"old", 2, {5}},
      {"{\"registerExistingData\":{\"refReplicaId\":\"new\",\"refReplicaServerGen\":1},"
       "\"refLayerServerGens\":{\"id\":1}}",
       true,
       1,
       u"new",
       1,
       {5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    ReplicaOptions options;
    options.GetSyncDataOptions().SetBitFlags(1);
    options.SetRefReplicaId(u"old");
    options.SetRefReplicaServerGen(2);
    options.AddRefLayerServerGen(5, u"3");
    EXPECT_EQ(options.SetFromJson(FromUtf8(c.json)), c.read);
    EXPECT_EQ(options.GetSyncDataOptions().GetBitFlags(), c.word);
    EXPECT_EQ(options.GetRefReplicaId(), c.id);
    EXPECT_EQ(options.GetRefReplicaServerGen(), c.gen);
    std::vector<int32_t> layers;
    for (uint64_t index = 0; index < options.GetRefLayerServerGensCount(); ++index)
      layers.push_back(options.GetRefLayerServerGenLayerId(index));
    EXPECT_EQ(layers, c.layers);
  }
}

TEST(ReplicaOptions, RefuseATextTheyCannotReadAndSayWhy) {
  // Ahead of the brackets stand 89 characters, so position 188, counted from 1, is the 99th "[".
  // With the two objects around it that is level 101.
  std::string deep =
      "{\"registerExistingData\":{\"refReplicaId\":\"r\",\"refReplicaServerGen\":1,"
      "\"refLayerServerGens\":";
  for (int i = 0; i < 5000; ++i) deep += "[";
  for (int i = 0; i < 5000; ++i) deep += "]";
  deep += "}}";
  const struct {
    std::string json;
    const char* why;
  } cases[] = {
      {deep, "The JSON is nested too deeply at line 1, position 188.\n"},
      {"{\"syncDataOptions\":3,", "The JSON is not valid at line 1, position 22.\n"},
  };
  // Empties the error text first, because the comparisons below are exact and would fail on
  // anything left from before.
  TakeErrorText();
  for (const auto& [json, why] : cases) {
    ReplicaOptions options;
    options.SetRefReplicaId(u"old");
    EXPECT_FALSE(options.SetFromJson(FromUtf8(json)));
    EXPECT_EQ(TakeErrorText(), why);
    EXPECT_EQ(options.GetRefReplicaId(), u"old");
    // The generation was not set, and -1 is its unset value; a refused text must not have put its
    // 1 there.
    EXPECT_EQ(options.GetRefReplicaServerGen(), -1);
    EXPECT_EQ(options.GetSyncDataOptions().GetBitFlags(), 0);
  }
}

TEST(ReplicaOptions, ForgetTheServerGenerationOnResetButKeepTheId) {
  ReplicaOptions options;
  options.SetRefReplicaId(u"r");
  options.SetRefReplicaServerGen(3);
  options.AddRefLayerServerGen(1, u"2");
  options.GetSyncDataOptions().SetBitFlags(1);
  options.Reset();
  EXPECT_EQ(options.GetRefReplicaId(), u"r");
  EXPECT_EQ(options.GetJson(), u"{}");
  // Setting a generation brings the kept id back into the text. No layers appear with it, so Reset
  // dropped those.
  options.SetRefReplicaServerGen(0);
  EXPECT_EQ(options.GetJson(),
            u"{\"registerExistingData\":{\"refReplicaId\":\"r\",\"refReplicaServerGen\":0}}");

  // Pairs without a reference replica are not written.
  ReplicaOptions orphan;
  // The generation and the layer are both set here, and only the missing id keeps them out.
  orphan.SetRefReplicaServerGen(0);
  orphan.AddRefLayerServerGen(1, u"2");
  EXPECT_EQ(orphan.GetJson(), u"{}");
}

}  // namespace
}  // namespace morvath
