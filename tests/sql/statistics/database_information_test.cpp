/*
 * Checks how a workspace is turned into a database id and into the text pieces that wrap date and
 * time literals, along with the matching format patterns. Mock workspaces supply what the lookup
 * goes by: RemoteWorkspace answers with a DBMS code and FactoryWorkspace with a workspace type and
 * a factory class, while TempWorkspace is a real SQLite one. Formats gathers the sixteen outputs
 * of one call into a vector, so the tests pick them out by position. A null workspace is accepted
 * for the formats and gives defaults.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/values/uid.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/sql/statistics/database_information.h"
#include "support/mock_workspace.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using testing::DoAll;
using testing::Return;
using testing::SetArgPointee;

/// A remote database that reports a DBMS code.
class RemoteWorkspace : public Implements<MockWorkspace, IDatabaseConnectionInfo> {
 public:
  explicit RemoteWorkspace(int32_t code) : code_(code) {
    ON_CALL(*this, get_Type)
        .WillByDefault(DoAll(SetArgPointee<0>(qeltRemoteDatabaseWorkspace), Return(S_OK)));
    // Without a factory, the DBMS code is what tells one database from another.
    ON_CALL(*this, get_WorkspaceFactory).WillByDefault(Return(E_NOTIMPL));
  }

  HRESULT get_ConnectedDatabase(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_ConnectedUser(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_ConnectionDBMS(int32_t* code) override {
    *code = code_;
    return S_OK;
  }

 private:
  const int32_t code_;
};

/// The sixteen outputs, the last one only when `withLast`.
std::vector<String> Formats(IWorkspace* workspace, bool letters, bool withLast = true) {
  std::array<BString, 16> out;
  // With withLast false the sixteenth pointer is null, so out[15] keeps its empty text.
  GetDateFormatInformation(workspace, letters, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5],
                           &out[6], &out[7], &out[8], &out[9], &out[10], &out[11], &out[12],
                           &out[13], &out[14], withLast ? &out[15] : nullptr);
  std::vector<String> texts;
  for (const BString& text : out) texts.emplace_back(text.View());
  return texts;
}

TEST(DatabaseInformation, TellsTheDatabaseIdOfAConnection) {
  // Codes and ids are separate numberings: code 3 has id 5. Code 6 has no id, yet the call still
  // succeeds and reports -1.
  const struct {
    int32_t code;
    int32_t id;
  } cases[] = {{1, 1}, {3, 5}, {6, -1}, {8, 15}, {9, 16}, {14, 21}};
  for (const auto& [code, id] : cases) {
    const auto workspace = MakeObject<testing::NiceMock<RemoteWorkspace>>(code);
    int32_t found = 0;
    EXPECT_TRUE(GetWyxDatabaseId(workspace, found));
    EXPECT_EQ(found, id) << code;
  }
  int32_t found = 0;
  // A null workspace makes the call fail, and found is still overwritten, from 0 to -1.
  EXPECT_FALSE(GetWyxDatabaseId(nullptr, found));
  EXPECT_EQ(found, -1);
  // Both start with values other than the expected ones, so the test sees that a null workspace
  // resets them.
  GUID factory{1};
  qeltWorkspaceType type = qeltRemoteDatabaseWorkspace;
  GetDbInformation(nullptr, factory, type, found);
  EXPECT_EQ(factory, GUID{});
  EXPECT_EQ(type, qeltFileSystemWorkspace);
}

TEST(DatabaseInformation, GivesTheLiteralsOfEachDatabase) {
  // timestamp, with milliseconds, date and time prefixes; timestamp, with milliseconds, date and
  // time suffixes
  const struct {
    int32_t code;
    std::vector<String> texts;
  } cases[] = {
      {4 /* id 4 */,
       {u"TO_DATE('", u"TO_TIMESTAMP('", u"TO_DATE('", u"time '", u"', 'YYYY-MM-DD HH24:MI:SS')",
        u"', 'YYYY-MM-DD HH24:MI:SS.FF')", u"')", u"'"}},
      {2 /* id 2 */, {u"'", u"'", u"date '", u"DATETIME (", u"'", u"'", u"'", u") HOUR TO SECOND"}},
      {9 /* id 16 */,
       {u"TO_TIMESTAMP('", u"TO_TIMESTAMP('", u"TO_DATE('", u"'",
        u"', 'YYYY-MM-DD HH24:MI:SS.FF3')", u"', 'YYYY-MM-DD HH24:MI:SS.FF3')", u"')", u"'"}},
      {8 /* SQLite */,
       {u"JULIANDAY('", u"JULIANDAY('", u"JULIANDAY('", u"'", u"')", u"')", u"')", u"'"}},
      {6 /* unknown */,
       {u"timestamp '", u"timestamp '", u"date '", u"time '", u"'", u"'", u"'", u"'"}},
  };
  for (const auto& [code, texts] : cases) {
    const auto workspace = MakeObject<testing::NiceMock<RemoteWorkspace>>(code);
    const std::vector<String> found = Formats(workspace, true);
    // Outputs 0 to 3 are the prefixes and 5 to 8 the suffixes. Output 4 lies between them and is
    // not compared here.
    const std::vector<String> pieces = {found[0], found[1], found[2], found[3],
                                        found[5], found[6], found[7], found[8]};
    EXPECT_EQ(pieces, texts) << code;
  }
}

/// A local database or a folder made by a factory of the given class.
class FactoryWorkspace : public MockWorkspace {
 public:
  FactoryWorkspace(qeltWorkspaceType type, const GUID& factoryClass) {
    const auto factory = MakeObject<testing::NiceMock<MockWorkspaceFactory>>();
    ON_CALL(*factory, GetClassID).WillByDefault([factoryClass](IUID** classId) {
      return Answer(classId, MakeUID(factoryClass));
    });
    // The lambda holds the factory by value, so the factory lives on past the end of this
    // constructor, as long as the mock keeps this default action.
    ON_CALL(*this, get_WorkspaceFactory).WillByDefault([factory](IWorkspaceFactory** answer) {
      return Answer(answer, factory);
    });
    ON_CALL(*this, get_Type).WillByDefault(DoAll(SetArgPointee<0>(type), Return(S_OK)));
  }
};

TEST(DatabaseInformation, GivesTheLiteralsOfEachFactory) {
  const auto hashes = MakeObject<testing::NiceMock<FactoryWorkspace>>(qeltLocalDatabaseWorkspace,
                                                                      kJetWorkspaceFactoryClass);
  GUID factory{};
  qeltWorkspaceType type = qeltFileSystemWorkspace;
  int32_t id = 0;
  GetDbInformation(hashes, factory, type, id);
  EXPECT_EQ(factory, kJetWorkspaceFactoryClass);
  EXPECT_EQ(type, qeltLocalDatabaseWorkspace);
  const std::vector<String> letters = Formats(hashes, true);
  // A # stands on both sides of the literal. Outputs 1 and 6, the forms with milliseconds, are not
  // checked here.
  for (const size_t output : {0, 2, 3, 4, 5, 7, 8, 9}) EXPECT_EQ(letters[output], u"#") << output;
  EXPECT_EQ(letters[12], u"MM-dd-yy");
  // The letters flag picks the pattern's notation: letter runs when true, percent codes when
  // false.
  EXPECT_EQ(Formats(hashes, false)[12], u"%m-%d-%Y");

  // This workspace and the next are both file-system ones, so the factory class alone decides that
  // the text file has a time pattern and the shapefile none.
  const auto text = MakeObject<testing::NiceMock<FactoryWorkspace>>(qeltFileSystemWorkspace,
                                                                    kTextFileWorkspaceFactoryClass);
  EXPECT_EQ(Formats(text, true)[13], u"HH:mm:ss");
  const auto folder = MakeObject<testing::NiceMock<FactoryWorkspace>>(
      qeltFileSystemWorkspace, kShapefileWorkspaceFactoryClass);
  EXPECT_EQ(Formats(folder, true)[13], u"");
}

TEST(DatabaseInformation, WritesSqliteDatesAsJulianDaysWithMilliseconds) {
  TempWorkspace workspace;
  const std::vector<String> letters = Formats(workspace, true);
  EXPECT_EQ(letters[0], u"JULIANDAY('");
  EXPECT_EQ(letters[13], u"HH:mm:ss.fff");
  EXPECT_EQ(letters[14], u"yyyy-MM-ddTHH:mm:ss.fff K");
  // In percent notation the time is filled from whole numbers: 9:05:07 and 40 milliseconds would
  // print as 09:05:07.040.
  const std::vector<String> printf = Formats(workspace, false);
  EXPECT_EQ(printf[13], u"%02d:%02d:%02d.%03d");
  EXPECT_EQ(printf[14], u"%Y-%m-%d %H:%M:%S.%03d +%02d:%02d");
}

TEST(DatabaseInformation, WritesAllOutputsOrNone) {
  // Leaving out the last output does not stop the other fifteen from being written.
  const std::vector<String> defaults = Formats(nullptr, false, false);
  EXPECT_EQ(defaults[0], u"timestamp '");
  EXPECT_EQ(defaults[13], u"");  // no time without a factory that keeps it
  EXPECT_EQ(defaults[12], u"%Y-%m-%d");
  EXPECT_EQ(defaults[15], u"");
  BString first;
  // Here the outputs after the first are null, so even the one that could be written stays empty.
  GetDateFormatInformation(nullptr, true, &first, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr);
  EXPECT_TRUE(first.empty());
}

}  // namespace
}  // namespace morvath
