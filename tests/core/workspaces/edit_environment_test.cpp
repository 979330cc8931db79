/*
 * Checks that preparing a workspace for an edit does nothing when an argument is null or no edit
 * session is open. A mocked workspace stands in for a real one, so that each call made on it is
 * noticed.
 */
#include "morvath/core/workspaces/edit_environment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "morvath/core/fields/field_makers.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/implements.h"
#include "support/stub_class.h"

namespace morvath {
namespace {

using testing::_;
using testing::DoAll;
using testing::Return;
using testing::SetArgPointee;

// All of these must be mocked, even those no test expects, since a class with a pure virtual
// method left over cannot be created.
class EditedWorkspace : public Implements<IWorkspaceEdit2> {
 public:
  MOCK_METHOD(HRESULT, StartEditing, (VARIANT_BOOL), (override));
  MOCK_METHOD(HRESULT, StopEditing, (VARIANT_BOOL), (override));
  MOCK_METHOD(HRESULT, IsBeingEdited, (VARIANT_BOOL*), (override));
  MOCK_METHOD(HRESULT, StartEditOperation, (), (override));
  MOCK_METHOD(HRESULT, StopEditOperation, (), (override));
  MOCK_METHOD(HRESULT, AbortEditOperation, (), (override));
  MOCK_METHOD(HRESULT, HasUndos, (VARIANT_BOOL*), (override));
  MOCK_METHOD(HRESULT, UndoEditOperation, (), (override));
  MOCK_METHOD(HRESULT, HasRedos, (VARIANT_BOOL*), (override));
  MOCK_METHOD(HRESULT, RedoEditOperation, (), (override));
  MOCK_METHOD(HRESULT, EnableUndoRedo, (), (override));
  MOCK_METHOD(HRESULT, DisableUndoRedo, (), (override));
  MOCK_METHOD(HRESULT, HasEdits, (VARIANT_BOOL*), (override));
  MOCK_METHOD(HRESULT, get_RunsStatisticsAsQueryDefinitions, (VARIANT_BOOL*), (override));
  MOCK_METHOD(HRESULT, get_IsInEditOperation, (VARIANT_BOOL*), (override));
};

TEST(EditEnvironment, IsLeftAloneOutsideAnEditSession) {
  const IDatasetPtr dataset(MakeObject<StubClass>(MakeFields({MakeOIDField(u"OBJECTID")})));
  // A missing workspace gives S_OK, while a missing dataset gives S_FALSE below.
  EXPECT_EQ(KivCoreUtil::InitializeEditEnvironment(nullptr, dataset, VARIANT_TRUE), S_OK);

  // StrictMock fails the test on any call without an expectation, so the null dataset must be
  // noticed before the workspace is asked anything.
  const auto workspace = MakeObject<testing::StrictMock<EditedWorkspace>>();
  EXPECT_EQ(KivCoreUtil::InitializeEditEnvironment(workspace, nullptr, VARIANT_TRUE), S_FALSE);
  // This is the one call allowed. After the answer no, starting an edit operation or enabling undo
  // would fail the test.
  EXPECT_CALL(*workspace, IsBeingEdited(_))
      .WillOnce(DoAll(SetArgPointee<0>(VARIANT_FALSE), Return(S_OK)));
  EXPECT_EQ(KivCoreUtil::InitializeEditEnvironment(workspace, dataset, VARIANT_TRUE), S_OK);
}

}  // namespace
}  // namespace morvath
