/*
 * Builds spatial bin indexes on disk and checks them against brute force, against exact bytes and
 * after damage. The fixture's Build writes one index file with a BinIndexBuilder, and Search opens
 * that path afresh, so a test sees just what reached the disk. Feature numbers start at 1 while
 * the vectors start at 0, hence the i + 1 throughout.
 */
#include "morvath/formats/shapefile/bin_index.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/idsets/rec_num_set.h"
#include "morvath/formats/shapefile/bin_index_builder.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/values/progress.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/bytes/byte_writer.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

class SpatialBins : public testing::Test {
 protected:
  bool Build(const std::vector<WKSEnvelope>& features, ITrackCancel* tracker = nullptr) {
    BinIndexBuilder builder;
    EXPECT_TRUE(builder.Create(path_, std::ssize(features), MakeEnvelope({0, 0, 255, 255})));
    for (int32_t i = 0; i < std::ssize(features); ++i) {
      EXPECT_TRUE(builder.AddFeature(i + 1, MakeEnvelope(features[i])));
    }
    return builder.FinishWithCancel(tracker);
  }

  int32_t Search(const WKSEnvelope& query) {
    // The set is shared by all searches of a test, so it is emptied first. The result is the
    // number of hits, or -1 if the index can't be read.
    found_.ClearAll();
    return BinIndex(path_).Search(MakeEnvelope(query), found_);
  }

  TempFolder folder_;
  const String path_ = folder_ / u"roads.sbn";
  RecNumSet found_{0};
};

TEST_F(SpatialBins, SearchesCoverEveryHitAndLittleElse) {
  std::mt19937 random(2);
  // Corners fall on half units from 0 to 255 and sides are whole numbers below `largest`, so 1
  // gives points and 40 gives sides up to 39.
  const auto box = [&](int largest) {
    const double x = random() % 511 / 2.0, y = random() % 511 / 2.0;
    return WKSEnvelope{x, y, x + random() % largest, y + random() % largest};
  };
  for (const int count : {1, 25, 300, 5000}) {
    std::vector<WKSEnvelope> features;
    for (int i = 0; i < count; ++i) features.push_back(box(i % 10 == 0 ? 40 : 1));
    ASSERT_TRUE(Build(features));

    for (int round = 0; round < 100; ++round) {
      const WKSEnvelope query = box(20);
      // The index stores rounded boxes, so a hit may miss the query by a little; three units is
      // the slack allowed. A miss must not meet the query at all.
      const WKSEnvelope near{query.XMin - 3, query.YMin - 3, query.XMax + 3, query.YMax + 3};
      const int32_t matches = Search(query);
      ASSERT_EQ(matches, found_.GetCount());
      for (int i = 0; i < count; ++i) {
        ASSERT_TRUE(found_.IsMember(i + 1) ? near.Intersects(features[i])
                                           : !query.Intersects(features[i]));
      }
    }
    EXPECT_EQ(Search({-1, -1, 256, 256}), count);
    // No box reaches beyond 255 + 39 = 294, so nothing can be found here.
    EXPECT_EQ(Search({300, 300, 301, 301}), 0);
  }
}

TEST_F(SpatialBins, ALargeBinTakesSeveralRecordsAndACutFileIsAnError) {
  ASSERT_TRUE(Build(std::vector<WKSEnvelope>(250, {127, 1, 129, 2})));
  VFile file(path_);
  ASSERT_TRUE(file.Open(VFile::kReadOnly, VFile::kRandom, true));
  EXPECT_EQ(file.GetUserType(), -400);
  std::vector<int32_t> lengths;
  for (int32_t i = 0; i < file.GetNumRecs(); ++i) lengths.push_back(file.GetRecordLength(i));
  // A feature takes 8 bytes and a record holds 100 of them, so 250 features give 800, 800 and 400
  // bytes after the 8-byte first record.
  EXPECT_EQ(lengths, (std::vector{8, 800, 800, 400}));
  ByteWriter header;
  for (const int32_t number : {9994, -400, 0, 0, 0, 0}) header.WriteBigEndian<int32_t>(number);
  header.WriteBigEndian<int32_t>(static_cast<int32_t>(FileBytes(path_).size() / 2));
  header.WriteBigEndian<int32_t>(250);
  for (const double bound : {0, 0, 255, 255}) header.WriteBigEndian<double>(bound);
  header.Fill(36, 0);
  EXPECT_EQ(FileBytes(path_).substr(0, 100),
            std::string(header.Bytes().begin(), header.Bytes().end()));
  // The length is passed because the bytes contain zeros. The box 127, 1, 129, 2 is stored as 7F
  // 01 82 03: its maxima go up by one.
  EXPECT_EQ(FileBytes(path_).substr(108, 24),
            std::string("\0\0\0\2\0\0\0\xFA\0\0\0\2\0\0\1\x90\x7F\1\x82\3\0\0\0\1", 24));

  // The cut falls inside the second record of features, and the search must fail instead of giving
  // a partial count.
  PutFileBytes(path_, FileBytes(path_).substr(0, 1000));
  EXPECT_EQ(Search({128, 0, 128, 9}), -1);
}

TEST_F(SpatialBins, ACancelledBuildLeavesNoIndex) {
  const auto tracker = CreateObject<ITrackCancel>(kCancelTrackerClass);
  tracker->Cancel();
  EXPECT_FALSE(Build({{1, 1, 2, 2}}, tracker));
  EXPECT_TRUE(folder_.Names().empty());
  EXPECT_EQ(Search({0, 0, 9, 9}), -1);

  PutFileBytes(folder_ / u"roads.sbx", "x");  // its .sbn is gone
  EXPECT_TRUE(BinIndex::DeleteIndex(path_));
  EXPECT_TRUE(folder_.Names().empty());
}

}  // namespace
}  // namespace morvath
