/*
 * Tests how a feature dataset leads its member classes through an edit session: start, operations,
 * stop, and what happens when a member refuses. The members are EditRecorders that write each call
 * to one shared log, so a test can compare the order of calls across members as well as the calls
 * themselves. The dataset counts as being edited once its members have entered the session; if one
 * does not, those already started are stopped again. Tests that look at a later phase clear the
 * log once the session has been set up.
 */
#include <gmock/gmock.h>

#include "datasets/feature_dataset/dataset_double.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/errors/object_classes.h"
#include "support/errors.h"
#include "support/stub_class.h"

namespace morvath {
namespace {

// A failure that the dataset has to pass on unchanged; if it answered with a code of its own, the
// comparison would show it.
constexpr HRESULT kRefused = AsResult(0x80040999);

/// A member class that writes down what the dataset asks of its edit session, in one log that all
/// members share, as "A:StartEditing(-1)".
class EditRecorder : public StubClass {
 public:
  EditRecorder(TextView name, std::vector<std::string>& log)
      : StubClass(MakeFields(
            {MakeOIDField(u"OBJECTID"),
             MakeGeometryField(u"Shape", qeltGeometryPoint, MakeUnknownSpatialReference())})),
        log_(log),
        name_(ToUtf8(name)) {
    SetName(name);
  }

  HRESULT IsBeingEdited(VARIANT_BOOL* editing) override { return Answer(editing, editing_); }
  // Logs before it may fail, so a refused start shows up too. A member can stay out in two ways:
  // startResult makes the call fail, while a false entersSession lets it succeed and leaves
  // IsBeingEdited false, which the dataset learns by asking afterwards. The flag is logged as a
  // number, so VARIANT_TRUE appears as -1.
  HRESULT StartEditing(VARIANT_BOOL withUndoRedo) override {
    Write("StartEditing(" + std::to_string(withUndoRedo) + ")");
    if (FAILED(startResult)) return startResult;
    editing_ = entersSession;
    return S_OK;
  }
  HRESULT StopEditing(VARIANT_BOOL saveEdits) override {
    Write("StopEditing(" + std::to_string(saveEdits) + ")");
    editing_ = false;
    return S_OK;
  }
  HRESULT StartEditOperation() override { return Write("StartEditOperation"); }
  HRESULT StopEditOperation() override { return Write("StopEditOperation"); }
  HRESULT AbortEditOperation() override { return Write("AbortEditOperation"); }
  HRESULT UndoEditOperation() override { return Write("UndoEditOperation"); }
  HRESULT FlushEdits() override { return Write("FlushEdits"); }
  // Kept in a field and not in the log, so the expected sequences of calls do not mention it.
  HRESULT put_ReasonNotEditable(HRESULT reason) override {
    reasonGiven = reason;
    return S_OK;
  }
  HRESULT InvalidateCursors(qeltCursorValidationState) override {
    return Write("InvalidateCursors");
  }
  HRESULT get_IsDirtyAreaClass(VARIANT_BOOL* value) override { return Answer(value, dirtyAreas); }
  HRESULT DatabaseStateChanged() override { return Write("DatabaseStateChanged"); }

  HRESULT startResult = S_OK;
  bool entersSession = true;
  bool dirtyAreas = false;
  HRESULT reasonGiven = S_OK;

 private:
  HRESULT Write(const std::string& what) {
    log_.push_back(name_ + ":" + what);
    return S_OK;
  }

  std::vector<std::string>& log_;
  std::string name_;
  bool editing_ = false;
};

class DatasetEditing : public testing::Test {
 protected:
  ComPtr<EditRecorder> Add(TextView name) {
    auto member = MakeObject<EditRecorder>(name, log);
    dataset->AddMember(name, member);
    return member;
  }

  bool Editing() { return FlagOf(IDatasetEditPtr(dataset), &IDatasetEdit::IsBeingEdited); }

  // Declared before the dataset, because the recorders hold a reference to it. Fields are
  // destroyed in reverse order, so the dataset lets go of its members while the log still exists.
  std::vector<std::string> log;
  ComPtr<DatasetDouble> dataset = MakeObject<DatasetDouble>();
};

using testing::ElementsAre;
using testing::IsEmpty;

// Each step reaches A and then B before the next step begins. The second start and the second stop
// add no entries; the start answers with success, the stop with S_FALSE.
TEST_F(DatasetEditing, LeadsEveryMemberThroughTheSessionInOrder) {
  Add(u"A");
  Add(u"B");
  ASSERT_OK(dataset->StartEditing(VARIANT_TRUE));
  EXPECT_TRUE(Editing());
  EXPECT_OK(dataset->StartEditing(VARIANT_TRUE)) << "a second start is answered at once";
  ASSERT_OK(dataset->StartEditOperation());
  EXPECT_TRUE(dataset->EditState().editOperationOpen);
  ASSERT_OK(dataset->StopEditOperation());
  EXPECT_FALSE(dataset->EditState().editOperationOpen);
  ASSERT_OK(dataset->UndoEditOperation());
  ASSERT_OK(dataset->StopEditing(VARIANT_TRUE));
  EXPECT_FALSE(Editing());
  EXPECT_EQ(dataset->StopEditing(VARIANT_TRUE), S_FALSE);

  EXPECT_THAT(log, ElementsAre("A:StartEditing(-1)", "B:StartEditing(-1)", "A:StartEditOperation",
                               "B:StartEditOperation", "A:StopEditOperation", "B:StopEditOperation",
                               "A:UndoEditOperation", "B:UndoEditOperation", "A:StopEditing(-1)",
                               "B:StopEditing(-1)"));
}

TEST_F(DatasetEditing, OutsideASessionOperationsReachNoMember) {
  Add(u"A");
  ASSERT_OK(dataset->StartEditing(VARIANT_FALSE));
  ASSERT_OK(dataset->StopEditing(VARIANT_FALSE));
  // Drops the entries of the finished session, so what follows shows just the calls made outside
  // one.
  log.clear();

  EXPECT_EQ(dataset->StartEditOperation(), S_FALSE);
  EXPECT_FALSE(dataset->EditState().editOperationOpen);
  EXPECT_EQ(dataset->FlushEdits(), S_FALSE);
  EXPECT_THAT(log, IsEmpty());
  // Abort answers S_FALSE like the others, yet it still reaches the members to invalidate their
  // cursors.
  EXPECT_EQ(dataset->AbortEditOperation(), S_FALSE);
  EXPECT_THAT(log, ElementsAre("A:InvalidateCursors")) << "cursors of the aborted operation";
}

// B refuses, so A is stopped with 0, which is VARIANT_FALSE: its edits are not saved. B gets no
// stop because its start failed, and C is not asked at all.
TEST_F(DatasetEditing, AMemberThatFailsToStartStopsThoseStartedBeforeIt) {
  Add(u"A");
  const auto b = Add(u"B");
  Add(u"C");
  b->startResult = kRefused;

  EXPECT_EQ(dataset->StartEditing(VARIANT_TRUE), kRefused);
  EXPECT_FALSE(Editing());
  EXPECT_THAT(log, ElementsAre("A:StartEditing(-1)", "B:StartEditing(-1)", "A:StopEditing(0)"));
}

TEST_F(DatasetEditing, AMemberThatStaysOutKeepsTheDatasetOutAndTellsEveryMemberWhy) {
  const auto a = Add(u"A");
  const auto b = Add(u"B");
  b->entersSession = false;

  // Succeeds although no session results, so a caller has to ask IsBeingEdited to know. Unlike
  // after a failed start, B is stopped here too, since its StartEditing returned success.
  EXPECT_OK(dataset->StartEditing(VARIANT_TRUE));
  EXPECT_FALSE(Editing());
  EXPECT_EQ(a->reasonGiven, kErrorClassNotEditable);
  EXPECT_EQ(b->reasonGiven, kErrorClassNotEditable);
  EXPECT_THAT(log, ElementsAre("A:StartEditing(-1)", "B:StartEditing(-1)", "A:StopEditing(0)",
                               "B:StopEditing(0)"));
}

// A is marked as a dirty area class and hears of the start but not of the abort or the undo, while
// B beside it hears of all three.
TEST_F(DatasetEditing, TheDirtyAreasOfATopologyHearOnlyOfTheStartAndStopOfAnOperation) {
  Add(u"A")->dirtyAreas = true;
  Add(u"B");
  ASSERT_OK(dataset->StartEditing(VARIANT_TRUE));
  log.clear();
  ASSERT_OK(dataset->StartEditOperation());
  ASSERT_OK(dataset->AbortEditOperation());
  ASSERT_OK(dataset->UndoEditOperation());
  EXPECT_THAT(log, ElementsAre("A:StartEditOperation", "B:StartEditOperation",
                               "B:AbortEditOperation", "B:UndoEditOperation"));
}

TEST_F(DatasetEditing, AClassOpenedDuringAnOperationJoinsIt) {
  Add(u"A");
  ASSERT_OK(dataset->StartEditing(VARIANT_FALSE));
  ASSERT_OK(dataset->StartEditOperation());
  log.clear();
  auto late = MakeObject<EditRecorder>(u"L", log);
  // Put in the map without being listed, so AddDatabaseClass can open it by name while the
  // operation is open. L is then brought level in order: first the session, with the same 0 for
  // undo and redo, then the operation.
  dataset->objects[u"L"] = late;
  IObjectClassPtr added;
  ASSERT_OK(dataset->AddDatabaseClass(9, u"L", &added));
  EXPECT_THAT(log, ElementsAre("L:StartEditing(0)", "L:StartEditOperation"));
}

TEST_F(DatasetEditing, TellsTheLoadedMembersOfANewDatabaseState) {
  Add(u"A");
  Add(u"B");
  Add(u"C");
  IObjectClassPtr opened;
  // Opens positions 0 and 2, which are A and C. B stays listed but not loaded, and so gets no
  // call.
  ASSERT_OK(dataset->OpenClassAt(0, &opened));
  ASSERT_OK(dataset->OpenClassAt(2, &opened));
  ASSERT_OK(dataset->DatabaseStateChanged());
  EXPECT_THAT(log, ElementsAre("A:DatabaseStateChanged", "C:DatabaseStateChanged"));
}

}  // namespace
}  // namespace morvath
