/*
 * Checks which extensions a workspace tells about edits, versions and changed datasets, in what
 * order, and how their answers affect its own result. One recording extension, instantiated four
 * times, writes the events it hears to a global journal, where a test can also tell it to fail or
 * to ask for a stop. The fixture registers two of them in a temporary workspace, closes that, and
 * connects an EventfulWorkspace to the same file. Tests then raise events directly or by real
 * edits and compare the lines taken from the journal; taking them empties the list, so each check
 * covers only what happened since the last one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/extensions.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/datasets/class_containers.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/errors/workspace.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/relationships/relationship_class_impl.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/workspace/extension_events.h"
#include "morvath/model/workspace/extensions.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/storage/sqlite/connection_properties.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// The ids are constants at namespace scope because Recorder takes its id as a reference template
// argument, which needs an object with static storage. The address then tells the recorders apart.
constexpr GUID kEarlyClass = "{00966E2D-8353-4F66-9D59-C27DB2A365DD}"_guid;
constexpr GUID kLateClass = "{B5400E7E-6028-48FE-B6BC-A106900778EE}"_guid;
/// The dataset extensions' own; they are made by the class ids of their kinds.
constexpr GUID kNobodyClass = "{F53B34C3-DED4-42C8-8609-06A9DBF2A1E2}"_guid;
// No class is registered under this one; it serves for a search that finds nothing.
constexpr GUID kMissingClass = "{243C08DC-1284-41DB-A5E4-18BAC1C0270D}"_guid;

/// What the extensions heard, as "<extension> <event>", and what they are to do.
struct Journal {
  // In the order of the calls, over all extensions together, so it shows who was told first.
  std::vector<std::string> heard;
  /// "<extension> <event>" that fail with kRefusal.
  std::set<std::string> failing;
  /// The extension that asks to stop when conflicts are found.
  std::string stopper;
  // Objects constructed, by extension. Reading an absent name through operator[] gives 0, which
  // the tests use for an extension that was not made.
  std::map<std::string, int> made;
} journal;

// Tests compare results with this exact code, to tell an extension's own failure passed on from
// one that the workspace puts in its place.
constexpr HRESULT kRefusal = E_ACCESSDENIED;

// A fixed list behind the COM enumerator interface, needed because a dataset extension has to say
// which kinds it has.
class TypeList final : public Implements<IEnumDatasetType> {
 public:
  explicit TypeList(std::vector<qeltDatasetType> types) : types_(std::move(types)) {}
  HRESULT Next(qeltDatasetType* type) override {
    // At the end, the output is left as it was and S_FALSE tells the caller to stop.
    if (next_ >= types_.size()) return S_FALSE;
    *type = types_[next_++];
    return S_OK;
  }
  HRESULT Reset() override {
    next_ = 0;
    return S_OK;
  }

 private:
  std::vector<qeltDatasetType> types_;
  size_t next_ = 0;
};

/// An extension that answers every event interface, and serves datasets of `kServes` unless that is
/// qeltDTAny.
template <const GUID& kClass, qeltDatasetType kServes = qeltDTAny>
class Recorder final : public Implements<IWorkspaceExtension, IWorkspaceExtensionControl,
                                         IWorkspaceEvents2, IWorkspaceEditEvents, IVersionEvents,
                                         IDatasetTypeExtension, IExtensionDatasetContainer> {
 public:
  // Counted here so that a test can tell an object that is reused from one that is made again.
  Recorder() { ++journal.made[Name()]; }

  HRESULT get_Name(BSTR* name) override { return Answer(name, FromUtf8(Name())); }
  // The two dataset extensions both answer kNobodyClass, although they are registered under the
  // class ids of their kinds.
  HRESULT get_GUID(IUID** classId) override { return Answer(classId, MakeUID(kClass)); }
  HRESULT get_PrivateDatasetNames(qeltDatasetType, IEnumBSTR** names) override {
    return ClearOut(names);
  }
  HRESULT get_DataDictionaryTableNames(IEnumBSTR** names) override { return ClearOut(names); }
  // Not noted, so loading an extension adds no line to the journal. Shutdown is noted.
  HRESULT Init(IWorkspace*) override { return S_OK; }
  HRESULT Shutdown() override { return Note("shutdown"); }

  HRESULT OnCreateDataset(IDataset*) override { return Note("created"); }
  HRESULT OnRenameDataset(IDataset*, TextView oldName, TextView newName) override {
    return Note("renamed " + ToUtf8(oldName) + " " + ToUtf8(newName));
  }
  HRESULT OnDeleteDataset(IDataset*) override { return Note("deleted"); }
  HRESULT OnModifyDataset(IDataset*) override { return Note("modified"); }

  // The flag is left out of the line, so a test can't tell from the journal which value was passed
  // on.
  HRESULT OnStartEditing(VARIANT_BOOL) override { return Note("start editing"); }
  HRESULT OnStopEditing(VARIANT_BOOL) override { return Note("stop editing"); }
  HRESULT OnStartEditOperation() override { return Note("start operation"); }
  HRESULT OnAbortEditOperation() override { return Note("abort operation"); }
  HRESULT OnStopEditOperation() override { return Note("stop operation"); }
  HRESULT OnUndoEditOperation() override { return Note("undo"); }
  HRESULT OnRedoEditOperation() override { return Note("redo"); }

  // Reports removed conflicts on every call but sets stop only for the chosen extension. It does
  // not write FALSE otherwise, so whatever value the caller passed in stays.
  HRESULT OnConflictsDetected(VARIANT_BOOL* removed, VARIANT_BOOL* stop, BSTR*) override {
    *removed = VARIANT_TRUE;
    if (journal.stopper == Name()) *stop = VARIANT_TRUE;
    return Note("conflicts");
  }
  HRESULT OnReconcile(TextView version, VARIANT_BOOL) override {
    return Note("reconcile " + ToUtf8(version));
  }
  HRESULT OnRefreshVersion() override { return Note("refresh"); }
  HRESULT OnRedefineVersion(TextView, TextView) override { return Note("redefine"); }
  HRESULT OnArchiveUpdated(const VARIANT&) override { return Note("archive"); }
  HRESULT OnBeginReconcile(TextView) override { return Note("begin reconcile"); }
  HRESULT OnPost(TextView version) override { return Note("post " + ToUtf8(version)); }
  HRESULT OnDeleteVersion(TextView) override { return Note("delete version"); }

  HRESULT CreateDataElement(qeltDatasetType, IDataElement**) override { return E_NOTIMPL; }
  HRESULT FillDataElement(IDataset*, IDataElement*) override { return E_NOTIMPL; }
  // True only for the extension's own kind. Early and late have no kind and say no to every
  // question, even one about qeltDTAny.
  HRESULT get_ServesDatasetType(qeltDatasetType type, VARIANT_BOOL* serves) override {
    return Answer(serves, kServes != qeltDTAny && type == kServes);
  }
  HRESULT DeleteDataset(TextView, qeltDatasetType) override { return E_NOTIMPL; }
  HRESULT GetDatasetName(IDataElement*, IDatasetName**) override { return E_NOTIMPL; }

  HRESULT CreateDataset(IDEDataset*, IDataset**) override { return E_NOTIMPL; }
  HRESULT get_Datasets(qeltDatasetType, IEnumDataset**) override { return E_NOTIMPL; }
  HRESULT get_DatasetByName(qeltDatasetType, TextView, IDataset**) override { return E_NOTIMPL; }
  HRESULT get_DatasetNames(qeltDatasetType, IEnumDatasetName**) override { return E_NOTIMPL; }
  HRESULT get_DatasetTypes(IEnumDatasetType** types) override {
    // Early and late have no list to give; the dataset extensions name their single kind.
    if (kServes == qeltDTAny) return E_NOTIMPL;
    return Answer(types, MakeObject<TypeList>(std::vector<qeltDatasetType>{kServes}));
  }

 private:
  static std::string Name() {
    // Compares addresses, not ids: kClass is a reference to one of the constants above. The
    // dataset extensions share kNobodyClass, so for them the kind decides.
    if (&kClass == &kEarlyClass) return "early";
    if (&kClass == &kLateClass) return "late";
    return kServes == qeltDTCadastralFabric ? "fabric" : "twenty";
  }

  // The event is noted before the failure is looked up, so a failing call is heard as well. The
  // entry in journal.failing has to match the whole line, arguments included: "early reconcile QA"
  // does not fail a reconcile with another version.
  static HRESULT Note(const std::string& event) {
    const std::string entry = Name() + " " + event;
    journal.heard.push_back(entry);
    return journal.failing.contains(entry) ? kRefusal : S_OK;
  }
};

// These two stay registered for the whole run, whereas the dataset extensions are registered by
// members of the fixture and go with it.
const auto kEarlyRegistered = RegisterClass<Recorder<kEarlyClass>>(kEarlyClass);
const auto kLateRegistered = RegisterClass<Recorder<kLateClass>>(kLateClass);

/// A workspace whose events a test raises, as its storage module would.
class EventfulWorkspace : public sqlite::SqliteWorkspace {
 public:
  using FdbWorkspace::OnAbortEditOperation;
  using FdbWorkspace::OnArchiveUpdated;
  using FdbWorkspace::OnBeginReconcile;
  using FdbWorkspace::OnBeginReconcile_ModifyParent;
  using FdbWorkspace::OnConflictsDetected;
  using FdbWorkspace::OnDeleteVersion;
  using FdbWorkspace::OnPost;
  using FdbWorkspace::OnReconcile;
  using FdbWorkspace::OnRedefineVersion;
  using FdbWorkspace::OnRedoEditOperation;
  using FdbWorkspace::OnRefreshVersion;
  using FdbWorkspace::OnStartEditing;
  using FdbWorkspace::OnStartEditOperation;
  using FdbWorkspace::OnStopEditing;
  using FdbWorkspace::OnStopEditOperation;
  using FdbWorkspace::OnUndoEditOperation;
};

/// Two registered workspace extensions, early and late, and, while the fixture lives, the dataset
/// extensions of kinds 20 ("twenty") and 22 ("fabric"), which load in that order.
class ExtensionEvents : public testing::TestWithParam<SchemaForm> {
 protected:
  void SetUp() override {
    // The journal is global and may still hold lines, failures and counts from the test before.
    journal = {};
    ASSERT_OK(temp_.As<IWorkspaceExtensionManagerImpl>()->RegisterExtension(u"early",
                                                                            MakeUID(kEarlyClass)));
    ASSERT_OK(temp_.As<IWorkspaceExtensionManagerImpl>()->RegisterExtension(u"late",
                                                                            MakeUID(kLateClass)));
    // The temporary workspace was needed to make the file and store the registrations in it. From
    // here on the tests work with workspace_, which opens the same path.
    temp_.Close();
    ASSERT_OK(workspace_->put_ConnectionProperties(
        MakePropertySet({{sqlite::kDatabaseProperty, temp_.Path()}})));
    workspace_->put_PathName(temp_.Path());
    ASSERT_OK(workspace_->Connect());
    // Cleared again so that nothing from the registering or connecting shows up in a test's lines
    // or counts.
    journal = {};
  }

  // Disconnects while the file and the registrations still exist, before the members are
  // destroyed.
  void TearDown() override { workspace_->Disconnect(); }

  /// What was heard since the last call.
  std::vector<std::string> Heard() { return std::exchange(journal.heard, {}); }

  // Taken from workspace_ and not from temp_, which is closed by now.
  IWorkspaceExtensionManagerImplPtr Manager() const {
    return IWorkspaceExtensionManagerImplPtr(workspace_.Get());
  }

  // Members are constructed in the order of declaration and destroyed in reverse. Standing before
  // the two workspaces, the registrations are in place before either exists and outlast both.
  const ClassRegistration twenty_ =
      RegisterClass<Recorder<kNobodyClass, qeltDTExtension20>>(kExtension20Class);
  const ClassRegistration fabric_ =
      RegisterClass<Recorder<kNobodyClass, qeltDTCadastralFabric>>(kCadastralFabricExtensionClass);
  TempWorkspace temp_{GetParam()};
  const ComPtr<EventfulWorkspace> workspace_ = MakeObject<EventfulWorkspace>();
};

using Lines = std::vector<std::string>;

TEST_P(ExtensionEvents, EditEventsReachTheWorkspaceExtensionsAloneWhateverTheyAnswer) {
  // An edit event is only an announcement: early's failure neither keeps it from late nor changes
  // the result.
  journal.failing = {"early start operation"};
  EXPECT_EQ(workspace_->OnStartEditOperation(), S_OK);
  // Loading the registered ones made the dataset extensions too, but those do not hear it.
  EXPECT_EQ(Heard(), (Lines{"early start operation", "late start operation"}));

  // These events take no arguments and share one signature, so pointers to the members let a
  // single loop cover them.
  const struct {
    HRESULT (EventfulWorkspace::*raise)();
    const char* event;
  } events[] = {
      {&EventfulWorkspace::OnAbortEditOperation, "abort operation"},
      {&EventfulWorkspace::OnStopEditOperation, "stop operation"},
      {&EventfulWorkspace::OnUndoEditOperation, "undo"},
      {&EventfulWorkspace::OnRedoEditOperation, "redo"},
  };
  for (const auto& [raise, event] : events) {
    // The inner parentheses are needed because a call binds more tightly than the .* operator.
    EXPECT_EQ(((*workspace_).*raise)(), S_OK) << event;
    EXPECT_EQ(Heard(), (Lines{std::string("early ") + event, std::string("late ") + event}));
  }
  EXPECT_OK(workspace_->OnStartEditing(VARIANT_TRUE));
  EXPECT_OK(workspace_->OnStopEditing(VARIANT_TRUE));
  // Both calls are read at once: the start reaches both extensions before either hears of the
  // stop.
  EXPECT_EQ(Heard(), (Lines{"early start editing", "late start editing", "early stop editing",
                            "late stop editing"}));
}

TEST_P(ExtensionEvents, AnEditSessionTellsEachStepOnceInItsOrder) {
  const IWorkspaceEdit2Ptr edit(workspace_.Get());
  // The failure is set for a step in the middle, to show that the real edit session goes on after
  // it.
  journal.failing = {"early stop operation"};
  // Undo and redo are asked for here, since the session uses both below.
  ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
  ASSERT_OK(edit->StartEditOperation());
  ASSERT_OK(edit->StopEditOperation());
  ASSERT_OK(edit->UndoEditOperation());
  ASSERT_OK(edit->RedoEditOperation());
  ASSERT_OK(edit->StartEditOperation());
  ASSERT_OK(edit->AbortEditOperation());
  ASSERT_OK(edit->StopEditing(VARIANT_FALSE));
  const Lines steps = {"start editing", "start operation", "stop operation",  "undo",
                       "redo",          "start operation", "abort operation", "stop editing"};
  Lines expected;
  // Every step is told to early and then to late before the next one begins, so the eight steps
  // make sixteen lines.
  for (const std::string& step : steps) {
    expected.push_back("early " + step);
    expected.push_back("late " + step);
  }
  EXPECT_EQ(Heard(), expected);
  // A step that fails tells nobody.
  EXPECT_EQ(edit->StopEditOperation(), kErrorNotEditing);
  EXPECT_EQ(Heard(), Lines{});
}

TEST_P(ExtensionEvents, AVersionEventReachesTheDatasetExtensionsTooAndStopsAtAFailure) {
  // Workspace extensions come first, then the dataset extensions in the order in which they load.
  EXPECT_OK(workspace_->OnPost(u"DEFAULT"));
  EXPECT_EQ(Heard(), (Lines{"early post DEFAULT", "late post DEFAULT", "twenty post DEFAULT",
                            "fabric post DEFAULT"}));
  EXPECT_EQ(journal.made["fabric"], 1);

  // Unlike an edit event, a version event is given up at the first failure: late and the dataset
  // extensions hear nothing, and the extension's own code is returned.
  journal.failing = {"early reconcile QA"};
  EXPECT_EQ(workspace_->OnReconcile(u"QA", VARIANT_FALSE), kRefusal);
  EXPECT_EQ(Heard(), (Lines{"early reconcile QA"}));
  // The same holds for a dataset extension: fabric, which comes after twenty, is not told.
  journal.failing = {"twenty refresh"};
  EXPECT_EQ(workspace_->OnRefreshVersion(), kRefusal);
  EXPECT_EQ(Heard(), (Lines{"early refresh", "late refresh", "twenty refresh"}));

  // Nobody answers the parent's reconcile.
  EXPECT_EQ(workspace_->OnBeginReconcile_ModifyParent(u"QA"), S_OK);
  EXPECT_TRUE(Heard().empty());
}

TEST_P(ExtensionEvents, FindingConflictsEndsWhereAnExtensionAsksToStop) {
  VARIANT_BOOL removed = VARIANT_FALSE, stop = VARIANT_FALSE;
  BString reason;
  // The first extension in line asks to stop, so the others are not asked and the result is
  // S_FALSE, which is no failure.
  journal.stopper = "early";
  EXPECT_EQ(workspace_->OnConflictsDetected(&removed, &stop, &reason), S_FALSE);
  EXPECT_EQ(Heard(), (Lines{"early conflicts"}));

  // The stop may come from a dataset extension too; only fabric, the one after it, is left out.
  journal.stopper = "twenty";
  // The recorders do not write FALSE to stop, so the test clears it between calls.
  stop = VARIANT_FALSE;
  EXPECT_EQ(workspace_->OnConflictsDetected(&removed, &stop, &reason), S_FALSE);
  EXPECT_EQ(Heard(), (Lines{"early conflicts", "late conflicts", "twenty conflicts"}));
  EXPECT_EQ(removed, VARIANT_TRUE);

  journal.stopper.clear();
  stop = VARIANT_FALSE;
  EXPECT_EQ(workspace_->OnConflictsDetected(&removed, &stop, &reason), S_OK);
  // With nobody asking to stop, all four are asked and the result is S_OK.
  EXPECT_EQ(Heard().size(), 4u);
}

TEST_P(ExtensionEvents, ABroadcastTellsEveryoneAndOnlyADatasetExtensionsFailureCounts) {
  const IDatasetPtr dataset(workspace_.Get());

  journal.failing = {"early created"};
  // Drops descriptions left from earlier, so that the list read below holds only what this
  // broadcast reported.
  TakeErrorDescriptions();
  EXPECT_EQ(workspace_->BroadcastDatasetCreated(dataset), S_OK);
  EXPECT_EQ(Heard(), (Lines{"early created", "late created", "twenty created", "fabric created"}));
  // The result hides the failure of a workspace extension; the description that names it is what
  // remains.
  EXPECT_EQ(TakeErrorDescriptions(), (std::vector<std::string>{"early"}));

  journal.failing = {"twenty modified"};
  // Fabric is still told after twenty has failed, so a broadcast is not cut short. The result is
  // the broadcast's own error code and not the one the extension gave.
  EXPECT_EQ(workspace_->BroadcastDatasetModified(dataset), kErrorExtensionDatasetModifiedFailed);
  EXPECT_EQ(Heard(),
            (Lines{"early modified", "late modified", "twenty modified", "fabric modified"}));
  // The description of this failure was expected; it is taken away so that it doesn't outlive the
  // check.
  TakeErrorDescriptions();

  journal.failing.clear();
  EXPECT_EQ(workspace_->BroadcastDatasetRenamed(dataset, u"Old", u"New"), S_OK);
  EXPECT_EQ(Heard(), (Lines{"early renamed Old New", "late renamed Old New",
                            "twenty renamed Old New", "fabric renamed Old New"}));
}

// A class made inside a feature dataset is news once, when it is there to stay.
TEST_P(ExtensionEvents, ADatasetMadeInsideAFeatureDatasetIsToldOnce) {
  IFeatureDatasetPtr grid;
  ASSERT_OK(IFeatureWorkspacePtr(workspace_.Get())
                ->CreateFeatureDataset(u"Grid", MakeSpatialReference(3857), &grid));
  // A failure is recorded and gives a null class, which the test checks before it uses one.
  const auto makeClass = [&](TextView name) {
    IFeatureClassPtr made;
    EXPECT_OK(grid->CreateFeatureClass(
        name,
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"TAG", qeltFieldTypeString),
                    MakeGeometryField(u"Shape", qeltGeometryPoint, nullptr)}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, &made));
    return made;
  };
  // Counts the lines of one extension, which is enough to tell one announcement from two. Taking
  // the lines also empties the journal, so each call covers only the step before it.
  const auto toldEarly = [&] {
    const Lines heard = Heard();
    return std::ranges::count(heard, std::string("early created"));
  };
  // Throws away the news of the feature dataset itself.
  toldEarly();

  const IFeatureClassPtr poles = makeClass(u"Poles");
  ASSERT_TRUE(poles);
  EXPECT_EQ(toldEarly(), 1);
  const IFeatureClassPtr lines = makeClass(u"Lines");
  EXPECT_EQ(toldEarly(), 1);
  // A relationship class made through the dataset's container has to be announced just once as
  // well.
  IRelationshipClassPtr carries;
  ASSERT_OK(IRelationshipClassContainerPtr(grid)->CreateRelationshipClass(
      u"Carries", IObjectClassPtr(poles), IObjectClassPtr(lines), u"carries", u"hangs from",
      qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr,
      u"TAG", u"", u"TAG", u"", &carries));
  EXPECT_EQ(toldEarly(), 1);
}

// Each stored change of a relationship class's schema is news once; one that changes nothing is
// not.
TEST_P(ExtensionEvents, ARelationshipClassTellsEachChangeOfItsSchema) {
  const IFeatureWorkspacePtr features(workspace_.Get());
  const auto makeTable = [&](TextView name) {
    ITablePtr made;
    EXPECT_OK(features->CreateTable(
        name,
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"TAG", qeltFieldTypeString),
                    MakeField(u"CODE", qeltFieldTypeString)}),
        MakeUID(kObjectClass), nullptr, {}, &made));
    return IObjectClassPtr(made);
  };
  IRelationshipClassPtr carries;
  // The two tables are made while the arguments are evaluated, in an order that C++ leaves open.
  // Nothing below depends on which comes first.
  ASSERT_OK(features->CreateRelationshipClass(
      u"Carries", makeTable(u"Poles"), makeTable(u"Lines"), u"carries", u"hangs from",
      qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr,
      u"TAG", u"", u"TAG", u"", &carries));
  const auto toldEarly = [&] {
    const Lines heard = Heard();
    return std::ranges::count(heard, std::string("early modified"));
  };
  // Throws away what was heard while the tables and the relationship class were made.
  toldEarly();

  const IRelClassSchemaEditPtr edit(carries);
  const auto rule = CreateObject<IRelationshipRule>(kRelationshipRuleClass);
  ASSERT_TRUE(rule);
  rule->put_OriginMaximumCardinality(2);
  rule->put_DestinationMaximumCardinality(1);
  // The order of the rows matters: the second sets the label that the first has just stored, so it
  // changes nothing and is not told, and the last removes the rule added before it.
  const struct {
    const char* edit;
    std::function<HRESULT()> run;
    int told;
  } edits[] = {
      {"label", [&] { return edit->AlterForwardPathLabel(u"holds"); }, 1},
      {"same label", [&] { return edit->AlterForwardPathLabel(u"holds"); }, 0},
      {"composite", [&] { return edit->AlterIsComposite(VARIANT_TRUE); }, 1},
      {"rule", [&] { return carries->AddRelationshipRule(rule); }, 1},
      {"rule gone", [&] { return carries->DeleteRelationshipRule(rule); }, 1},
  };
  for (const auto& [name, run, told] : edits) {
    EXPECT_OK(run()) << name;
    EXPECT_EQ(toldEarly(), told) << name;
  }
  if (GetParam() != SchemaForm::kCatalog) return;  // keys change only in the catalog
  const IRelationshipClassImpl2Ptr keys(carries);
  // Moves the keys from TAG to CODE, which is a change. The same call once more finds them already
  // there, answers S_FALSE and is not told.
  ASSERT_OK(keys->AlterKeys(u"CODE", u"CODE", {}, {}));
  EXPECT_EQ(toldEarly(), 1) << "keys";
  EXPECT_EQ(keys->AlterKeys(u"CODE", u"CODE", {}, {}), S_FALSE);
  EXPECT_EQ(toldEarly(), 0) << "the same keys";
}

// A workspace without registered extensions, which would load every dataset extension with them.
TEST_P(ExtensionEvents, ADatasetExtensionIsMadeOncePerKindAndOnlyWhenItsDatasetsAreThere) {
  // The fixture's own workspace has not loaded its extensions at this point, so the counts in
  // journal.made come from this one alone.
  const TempWorkspace plain(GetParam());
  const auto manager = plain.As<IWorkspaceExtensionManagerImpl>();
  IWorkspaceExtensionPtr first, second, none;
  // With FALSE the extension is given even though the workspace has no dataset of its kind. The
  // second request gets the same object, and the count stays at one.
  ASSERT_OK(manager->get_ExtensionDatasetByType(qeltDTCadastralFabric, VARIANT_FALSE, &first));
  ASSERT_OK(manager->get_ExtensionDatasetByType(qeltDTCadastralFabric, VARIANT_FALSE, &second));
  EXPECT_TRUE(first);
  EXPECT_EQ(first.Get(), second.Get());
  EXPECT_EQ(journal.made["fabric"], 1);

  // No kind is present in a new workspace.
  VARIANT_BOOL present = VARIANT_TRUE;
  ASSERT_OK(manager->get_ExtensionDatasetTypePresent(qeltDTExtension20, &present));
  EXPECT_EQ(present, VARIANT_FALSE);
  // With TRUE the kind has to be present. It is not, so the answer is S_FALSE, and no object is
  // made just to find that out.
  EXPECT_EQ(manager->get_ExtensionDatasetByType(qeltDTExtension20, VARIANT_TRUE, &none), S_FALSE);
  EXPECT_FALSE(none);
  EXPECT_EQ(journal.made["twenty"], 0);
  // Asking about the presence of a kind that is no extension kind is an invalid argument, whereas
  // looking for its extension below simply finds none.
  EXPECT_EQ(manager->get_ExtensionDatasetTypePresent(qeltDTFeatureClass, &present), E_INVALIDARG);
  // A kind that no extension serves.
  EXPECT_EQ(manager->get_ExtensionDatasetByType(qeltDTFeatureClass, VARIANT_FALSE, &none), S_FALSE);

  // The rest writes a row into a table of the per-kind form by hand, so it doesn't apply to the
  // other form.
  if (GetParam() != SchemaForm::kPerKind) return;
  plain.PlainSql(
      "INSERT INTO KIV_ExtensionDatasets (DatasetType, Name, DatasetID) VALUES (20, 'Streets', 5)");
  // What is present was settled before; a refresh reads the table again.
  ASSERT_OK(manager->get_ExtensionDatasetTypePresent(qeltDTExtension20, &present));
  // The earlier answer is remembered, so the new row goes unnoticed until the cache is refreshed.
  EXPECT_EQ(present, VARIANT_FALSE);
  ASSERT_OK(manager->RefreshCache(qeltDTExtension20, {}, {}));
  ASSERT_OK(manager->get_ExtensionDatasetTypePresent(qeltDTExtension20, &present));
  EXPECT_EQ(present, VARIANT_TRUE);
  // By now one object has been made for the kind, and the request below is served by that one, as
  // the unchanged count shows.
  EXPECT_EQ(journal.made["twenty"], 1);
  ASSERT_OK(manager->get_ExtensionDatasetByType(qeltDTExtension20, VARIANT_TRUE, &first));
  EXPECT_EQ(NameOf(first), u"twenty");
  EXPECT_EQ(journal.made["twenty"], 1);
}

TEST_P(ExtensionEvents, CountAndFindTheExtensionsAndTellWhichAreRegistered) {
  const auto manager = Manager();
  VARIANT_BOOL persisted = VARIANT_TRUE;
  // It answers for the list as it stands, and nothing is loaded yet.
  EXPECT_EQ(manager->get_IsPersistedWorkspaceExtension(0, &persisted), E_INVALIDARG);

  // Counting loads the extensions, so from here on the indexes are valid.
  int32_t all = 0, ofWorkspace = 0, ofDatasets = 0;
  ASSERT_OK(manager->get_ExtensionCount(&all));
  ASSERT_OK(manager->get_ExtensionCountEx(VARIANT_FALSE, VARIANT_TRUE, &ofDatasets));
  // The list has the workspace extensions first and the dataset extensions after them, so this
  // difference is also the index of the first dataset extension.
  ofWorkspace = all - ofDatasets;
  // The required one, then early and late; among the dataset ones, twenty before fabric.
  ASSERT_EQ(ofWorkspace, 3);
  // A failed lookup is recorded, and the loop below goes on to the next index.
  const auto nameAt = [&](int32_t index) {
    IWorkspaceExtensionPtr extension;
    EXPECT_OK(manager->get_Extension(index, &extension));
    return ToUtf8(NameOf(extension));
  };
  EXPECT_EQ(nameAt(1), "early");
  EXPECT_EQ(nameAt(2), "late");
  std::vector<std::string> datasetNames;
  for (int32_t i = ofWorkspace; i < all; ++i) datasetNames.push_back(nameAt(i));
  // A missing twenty would be at the end and fail this check, but a missing fabric would pass it,
  // since the end comes after everything. The next line rules that out.
  EXPECT_LT(std::ranges::find(datasetNames, "twenty"), std::ranges::find(datasetNames, "fabric"));
  EXPECT_NE(std::ranges::find(datasetNames, "fabric"), datasetNames.end());

  // Index 0 is the required extension, which was not registered in the file; index 2 is late,
  // which was.
  for (const auto& [index, expected] :
       std::vector<std::pair<int32_t, VARIANT_BOOL>>{{0, VARIANT_FALSE}, {2, VARIANT_TRUE}}) {
    ASSERT_OK(manager->get_IsPersistedWorkspaceExtension(index, &persisted));
    EXPECT_EQ(persisted, expected) << index;
  }
  IWorkspaceExtensionPtr extension;
  // Valid indexes run from 0 to all - 1, so the count itself is already out of range.
  EXPECT_EQ(manager->get_Extension(-1, &extension), E_INVALIDARG);
  EXPECT_EQ(manager->get_Extension(all, &extension), E_INVALIDARG);
  EXPECT_EQ(manager->FindExtension(MakeUID(kMissingClass), &extension), S_FALSE);
  EXPECT_FALSE(extension);

  // Taken away, it is shut down, and not loaded again.
  ASSERT_OK(manager->UnRegisterExtension(MakeUID(kEarlyClass)));
  EXPECT_EQ(Heard(), (Lines{"early shutdown"}));
  EXPECT_EQ(manager->FindExtension(MakeUID(kEarlyClass), &extension), S_FALSE);
  // A new connection reads the registrations from the file again; one fewer extension there means
  // that the removal was stored and not just made in memory.
  workspace_->Disconnect();
  ASSERT_OK(workspace_->Connect());
  int32_t after = 0;
  ASSERT_OK(manager->get_ExtensionCount(&after));
  EXPECT_EQ(after, all - 1);
}

INSTANTIATE_TEST_SUITE_P(Forms, ExtensionEvents, testing::ValuesIn(kBothSchemaForms));

// Stands apart from the fixture because it needs no extensions, only the workspace object itself.
TEST(EditControl, KeepsItsTwoFlagsAsTheyAreSet) {
  const TempWorkspace temp;
  auto& workspace = static_cast<FdbWorkspace&>(*temp.Get());
  // Starts as the opposite of the expected answer, so the check fails if the call doesn't write
  // it.
  VARIANT_BOOL flag = VARIANT_TRUE;
  ASSERT_OK(workspace.GetStoreEventsRequired(&flag));
  EXPECT_EQ(flag, VARIANT_FALSE);
  ASSERT_OK(workspace.SetStoreEventsRequired());
  ASSERT_OK(workspace.GetStoreEventsRequired(&flag));
  EXPECT_EQ(flag, VARIANT_TRUE);
  // The form without an argument can only set the flag; this one takes the value, so it can clear
  // it too.
  ASSERT_OK(workspace.SetStoreEventsRequiredEx(VARIANT_FALSE));
  ASSERT_OK(workspace.GetStoreEventsRequired(&flag));
  EXPECT_EQ(flag, VARIANT_FALSE);

  // Suspending and resuming are a plain switch here: one resume after one suspend gives FALSE
  // again.
  ASSERT_OK(workspace.SuspendEditorTracking());
  ASSERT_OK(workspace.get_IsEditorTrackingSuspended(&flag));
  EXPECT_EQ(flag, VARIANT_TRUE);
  ASSERT_OK(workspace.ResumeEditorTracking());
  ASSERT_OK(workspace.get_IsEditorTrackingSuspended(&flag));
  EXPECT_EQ(flag, VARIANT_FALSE);
  // Both getters report a missing output pointer and don't write through it.
  EXPECT_EQ(workspace.GetStoreEventsRequired(nullptr), E_POINTER);
  EXPECT_EQ(workspace.get_IsEditorTrackingSuspended(nullptr), E_POINTER);
}

}  // namespace
}  // namespace morvath
