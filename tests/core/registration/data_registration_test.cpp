// The registration of tables for versioning, read and counted.

#include <gtest/gtest.h>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/registration/data_registration.h"
#include "morvath/model/versions/version.h"
#include "morvath/model/versions/versioned_object.h"
#include "morvath/model/workspace/dataset.h"
#include "support/forwarding_table.h"
#include "support/stub_class.h"
#include "support/stub_dataset.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using enum enumDataRegistrationType;

// A workspace that shows its branching by nothing but the interface it implements. All the methods
// refuse, so the helper has to decide without a useful answer from them.
class BranchWorkspace final : public Implements<StubWorkspace, IBranchImpl> {
 public:
  HRESULT LockSession() override { return E_NOTIMPL; }
  HRESULT UnlockSession() override { return E_NOTIMPL; }
  HRESULT LockTransaction() override { return E_NOTIMPL; }
  HRESULT UnlockTransaction() override { return E_NOTIMPL; }
  HRESULT get_IsProtected(VARIANT_BOOL*) override { return E_NOTIMPL; }
};

/// What a table of a versioning database answers about itself.
struct Registration {
  // The defaults describe a table that is not versioned and answers without errors, so a case
  // names only what differs.
  bool versioned = false, archiving = false, branched = false, tracked = false;
  // These go with the flags above but are set apart from them, so a getter can deliver a value and
  // still report failure. The branched and tracked flags have no such result.
  HRESULT versionedAnswer = S_OK;
  HRESULT archivingAnswer = S_OK;
  HRESULT workspaceAnswer = S_OK;
};

/// A table of a database that versions its tables, in front of a real one.
class RegisteredTable final
    : public RefusesDataset<
          Implements<ForwardsTable<Implements<ITable>>, IDataset, IVersionedObject,
                     IArchivableObject, IBranchTable, IReplicaTrackedTable>> {
 public:
  RegisteredTable(ITable* inner, IWorkspace* workspace, Registration registration)
      : inner_(inner), workspace_(workspace), registration_(registration) {}

  HRESULT get_IsRegisteredAsVersioned(VARIANT_BOOL* value) override {
    *value = ToVariantBool(registration_.versioned);
    // The value is written even when the answer is a failure. A helper that read the flag without
    // looking at the result would take the table for versioned, which the failure cases would
    // catch.
    return registration_.versionedAnswer;
  }
  HRESULT get_IsArchiving(VARIANT_BOOL* value) override {
    *value = ToVariantBool(registration_.archiving);
    return registration_.archivingAnswer;
  }
  HRESULT get_IsBranchVersioned(VARIANT_BOOL* value) override {
    return Answer(value, registration_.branched);
  }
  HRESULT get_IsReplicaTracked(VARIANT_BOOL* value) override {
    return Answer(value, registration_.tracked);
  }
  HRESULT get_Workspace(IWorkspace** workspace) override {
    // Unlike the flags, a failing workspace question leaves the caller's pointer untouched.
    if (FAILED(registration_.workspaceAnswer)) return registration_.workspaceAnswer;
    return Answer(workspace, workspace_);
  }

  // From here on the methods refuse. Reading a registration has to work without them, and a call
  // that tried to change it would get E_NOTIMPL.
  HRESULT get_Version(IVersion**) override { return E_NOTIMPL; }
  HRESULT RegisterAsVersioned(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT StartVersioning(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT StopVersioning(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT GetRegistrationInfo(VARIANT_BOOL*, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT EnableArchiving(const VARIANT&, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT DisableArchiving(VARIANT_BOOL, VARIANT_BOOL) override { return E_NOTIMPL; }

 private:
  // Names the real table to which the base class passes the ITable calls that this class does not
  // answer itself.
  ITable* Inner() override { return inner_; }

  ITablePtr inner_;
  IWorkspacePtr workspace_;
  Registration registration_;
};

/// A table that is no dataset, so has no workspace to ask.
class DetachedTable final : public ForwardsTable<Implements<ITable>> {
 public:
  explicit DetachedTable(ITable* inner) : inner_(inner) {}

 private:
  ITable* Inner() override { return inner_; }

  ITablePtr inner_;
};

class DataRegistrationTest : public testing::Test {
 protected:
  // Puts a RegisteredTable with the given flags in front of the real table and returns the helper
  // made from it. The table object is local, so tests see its answers only through the helper.
  // Unless a branch workspace is asked for, the table reports the real temporary one.
  DataRegistrationHelper Read(Registration registration, bool branchWorkspace = false) {
    IWorkspacePtr workspace = branchWorkspace ? IWorkspacePtr(MakeObject<BranchWorkspace>())
                                              : IWorkspacePtr(workspace_.Get());
    const auto table = MakeObject<RegisteredTable>(table_, workspace, registration);
    return DataRegistrationHelper(ITablePtr(table));
  }

  // Declared before the table, whose initializer creates it in this workspace.
  TempWorkspace workspace_;
  ITablePtr table_ = workspace_.CreateTable(u"parcels", {MakeOIDField(u"OBJECTID")});
};

TEST_F(DataRegistrationTest, ReadsTheTypeFromTheFlags) {
  const struct {
    Registration registration;
    enumDataRegistrationType type;
  } cases[] = {
      {{}, NonVersioned},
      {{.versioned = true}, Versioned},
      {{.versioned = true, .archiving = true}, VersionedWithArchiving},
      {{.archiving = true}, NonVersionedArchiving},
      {{.branched = true}, BranchVersioned},  // also when neither versioned nor archiving
  };
  for (const auto& [registration, type] : cases) {
    const DataRegistrationHelper helper = Read(registration);
    EXPECT_EQ(helper.GetRegistrationType(), type);
    EXPECT_EQ(helper.GetStatus(), S_OK);
    // A branch versioned table counts as versioned and, on the next line, as archived, even with
    // both of those flags false. It is not versioned in the traditional sense, which the last
    // expectation limits to the two Versioned types.
    EXPECT_EQ(helper.IsVersioned(), type != NonVersioned && type != NonVersionedArchiving);
    EXPECT_EQ(helper.IsArchived(), registration.archiving || registration.branched);
    EXPECT_EQ(helper.GetIsBranched(), ToVariantBool(registration.branched));
    EXPECT_EQ(helper.IsTraditionalVersioned(), type == Versioned || type == VersionedWithArchiving);
  }

  // Tracking and the branching of the workspace are reported apart from the type: no versioning
  // flag is set here.
  const DataRegistrationHelper tracked = Read({.tracked = true}, true);
  EXPECT_TRUE(tracked.IsReplicaTracked());
  EXPECT_EQ(tracked.GetIsWorkspaceBranched(), VARIANT_TRUE);
  EXPECT_FALSE(Read({}).IsWorkspaceBranched());
}

TEST_F(DataRegistrationTest, APlainTableIsNotVersioned) {
  // The real table is asked directly, without the RegisteredTable in front. That must count as a
  // plain answer, not as an error.
  const DataRegistrationHelper helper(table_);
  EXPECT_EQ(helper.GetRegistrationType(), NonVersioned);
  EXPECT_EQ(helper.GetStatus(), S_OK);
  EXPECT_TRUE(helper.GetLastError().empty());
}

TEST_F(DataRegistrationTest, KeepsWhatFailed) {
  // The first two rows set the flag to true along with the failure, so the value must be thrown
  // away. The text names the question that failed, and the status is the code it returned,
  // unchanged.
  const struct {
    Registration registration;
    HRESULT status;
    TextView text;
  } cases[] = {
      {{.versioned = true, .versionedAnswer = E_FAIL},
       E_FAIL,
       u"IVersionedObject::get_IsRegisteredAsVersioned(..) failed."},
      {{.archiving = true, .archivingAnswer = E_UNEXPECTED},
       E_UNEXPECTED,
       u"IArchivableObject::get_IsArchiving(..) failed."},
      {{.workspaceAnswer = E_ACCESSDENIED},
       E_ACCESSDENIED,
       u"IWorkspace::get_Workspace(..) failed."},
  };
  for (const auto& [registration, status, text] : cases) {
    const DataRegistrationHelper helper = Read(registration);
    EXPECT_EQ(helper.GetRegistrationType(), Undefined);
    // False here does not mean that the table is known to be unversioned. Only the type Undefined
    // or the status tells a failed reading from a real no.
    EXPECT_FALSE(helper.IsVersioned());
    EXPECT_EQ(helper.GetStatus(), status);
    EXPECT_EQ(helper.GetLastError(), text);
  }
  // This table fails one step earlier than the last row above: it cannot be asked for a workspace
  // at all, because it does not implement IDataset.
  const DataRegistrationHelper detached(ITablePtr(MakeObject<DetachedTable>(table_)));
  EXPECT_EQ(detached.GetRegistrationType(), Undefined);
  EXPECT_EQ(detached.GetStatus(), E_POINTER);
  EXPECT_EQ(detached.GetLastError(), u"QI to IDataset failed.");

  const DataRegistrationHelper none(nullptr);
  EXPECT_EQ(none.GetStatus(), E_POINTER);
  EXPECT_EQ(none.GetLastError(), u"NULL ITable parameter");
}

TEST(DataRegistrationType, TextsAndBack) {
  EXPECT_EQ(DataRegistrationHelper::EnumToString(VersionedWithArchiving),
            u"VersionedWithArchiving");
  // A number that belongs to no type gets the text of Undefined instead of failing.
  EXPECT_EQ(DataRegistrationHelper::EnumToString(static_cast<enumDataRegistrationType>(7)),
            u"Undefined");
  EXPECT_EQ(DataRegistrationHelper::EnumToString(Undefined), u"Undefined");
  // Reading ignores case but does not trim, so the trailing space below makes the text unknown.
  // Unknown text and the word undefined give the same answer, and a caller cannot tell them apart.
  EXPECT_EQ(DataRegistrationHelper::StringToEnum(u"branchversioned"), BranchVersioned);
  EXPECT_EQ(DataRegistrationHelper::StringToEnum(u"NONVERSIONED"), NonVersioned);
  EXPECT_EQ(DataRegistrationHelper::StringToEnum(u"undefined"), Undefined);
  EXPECT_EQ(DataRegistrationHelper::StringToEnum(u"Versioned "), Undefined);
}

TEST(DataRegistrationType, AccumulatesCounts) {
  DataRegistrationTypeAccumulator accumulator;
  // With nothing added there is no type to report, yet the empty set counts as consistent.
  EXPECT_EQ(accumulator.GetDataRegistrationType(), Undefined);
  EXPECT_TRUE(accumulator.IsDataRegistrationTypeConsistent());
  EXPECT_EQ(accumulator.GetSummary(), u"");

  // Two of each, added in mixed order, make a tie.
  for (const auto type : {Versioned, VersionedWithArchiving, VersionedWithArchiving, Versioned})
    accumulator.AddDataRegistrationType(type);
  EXPECT_EQ(accumulator.GetDataRegistrationType(), Versioned);  // a tie goes to the smaller
  EXPECT_FALSE(accumulator.IsDataRegistrationTypeConsistent());
  // This counts the different types, not the four additions.
  EXPECT_EQ(accumulator.GetTypesCount(), 2u);
  EXPECT_EQ(accumulator.GetCountForDataRegistrationType(VersionedWithArchiving), 2u);
  // Asking for a type that was never added gives zero.
  EXPECT_EQ(accumulator.GetCountForDataRegistrationType(BranchVersioned), 0u);

  // Without the reset the two Versioned from above would be counted as well, and the summary would
  // say 4.
  accumulator.Reset();
  for (const auto type : {BranchVersioned, Versioned, Versioned})
    accumulator.AddDataRegistrationType(type);
  // The summary does not follow the order of adding, in which BranchVersioned came first.
  EXPECT_EQ(accumulator.GetSummary(), u"Versioned = 2, BranchVersioned = 1");
  EXPECT_EQ(accumulator.GetDataRegistrationType(), Versioned);
  // One more would only make a tie of 2 to 2, which Versioned wins; the second brings
  // BranchVersioned to 3 and ahead.
  accumulator.AddDataRegistrationType(BranchVersioned);
  accumulator.AddDataRegistrationType(BranchVersioned);
  EXPECT_EQ(accumulator.GetDataRegistrationType(), BranchVersioned);
}

}  // namespace
}  // namespace morvath
