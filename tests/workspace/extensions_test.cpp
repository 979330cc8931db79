/*
 * Checks that a workspace keeps registered extensions across a reopen, drops one that fails to
 * start, and loads none twice. One listener template, registered under three class ids, plays the
 * extensions. Creating a table makes the loaded listeners append lines to the shared `heard`
 * vector, while `refusing` makes the reluctant one fail its Init. Both globals outlive a test, so
 * they have to be reset before a test relies on them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/errors/workspace.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/extension_events.h"
#include "morvath/model/workspace/extensions.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

constexpr GUID kFirstListener = "{D8E582F7-2E71-4891-88B2-231865BB2D8F}"_guid;
constexpr GUID kSecondListener = "{11E4E1CF-3D59-4B55-B984-EEA7920D7C72}"_guid;
/// Refuses to start while `refusing` is set.
constexpr GUID kReluctantListener = "{68276C71-4589-4896-832A-B93D9E9C7EA8}"_guid;

std::vector<std::string> heard;
bool refusing = false;

// The class id is a reference parameter, so Init and Name tell the instantiations apart by
// address. The argument must be one of the named constants, not a copy of equal value.
template <const GUID& kClass>
class Listener final
    : public Implements<IWorkspaceExtension, IWorkspaceExtensionControl, IWorkspaceEvents> {
 public:
  HRESULT get_Name(BSTR* name) override { return Answer(name, Name()); }
  HRESULT get_GUID(IUID** classId) override { return Answer(classId, MakeUID(kClass)); }
  HRESULT get_PrivateDatasetNames(qeltDatasetType, IEnumBSTR** names) override {
    return ClearOut(names);
  }
  HRESULT get_DataDictionaryTableNames(IEnumBSTR** names) override { return ClearOut(names); }

  HRESULT Init(IWorkspace*) override {
    return &kClass == &kReluctantListener && refusing ? E_FAIL : S_OK;
  }
  HRESULT Shutdown() override { return S_OK; }

  HRESULT OnCreateDataset(IDataset* dataset) override {
    heard.push_back(ToUtf8(Name()) + " heard " + ToUtf8(NameOf(dataset)));
    return S_OK;
  }
  HRESULT OnRenameDataset(IDataset*, TextView, TextView) override { return S_OK; }
  HRESULT OnDeleteDataset(IDataset*) override { return S_OK; }

 private:
  static String Name() {
    if (&kClass == &kFirstListener) return u"first";
    return &kClass == &kSecondListener ? u"second" : u"reluctant";
  }
};

const auto kFirstRegistered = RegisterClass<Listener<kFirstListener>>(kFirstListener);
const auto kSecondRegistered = RegisterClass<Listener<kSecondListener>>(kSecondListener);
const auto kReluctantRegistered = RegisterClass<Listener<kReluctantListener>>(kReluctantListener);

class Extensions : public testing::TestWithParam<SchemaForm> {
 protected:
  void SetUp() override {
    heard.clear();
    refusing = false;
  }

  IWorkspaceExtensionManagerImplPtr Manager() const {
    return temp_.As<IWorkspaceExtensionManagerImpl>();
  }

  int32_t Count() const {
    // Starts at -1 so that a getter that fails without writing is not mistaken for an empty list.
    int32_t count = -1;
    EXPECT_OK(Manager()->get_ExtensionCount(&count));
    return count;
  }

  TempWorkspace temp_{GetParam()};
};

TEST_P(Extensions, RegisteredOnesStayAndHearEachEventOnceInLoadOrder) {
  const int32_t required = Count();
  ASSERT_OK(Manager()->RegisterExtension(u"first", MakeUID(kFirstListener)));
  ASSERT_OK(Manager()->RegisterExtension(u"second", MakeUID(kSecondListener)));
  EXPECT_EQ(Count(), required + 2);

  temp_.Reopen();
  temp_.CreateTable(u"Parcels", {MakeOIDField(u"OBJECTID")});
  // Exact equality covers both rules of the test: a listener loaded twice would add a third line,
  // and a changed load order would swap the two.
  EXPECT_EQ(heard, (std::vector<std::string>{"first heard Parcels", "second heard Parcels"}));
  EXPECT_EQ(Count(), required + 2);
  IWorkspaceExtensionPtr found;
  EXPECT_EQ(Manager()->FindExtension(MakeUID(kSecondListener), &found), S_OK);
}

TEST_P(Extensions, ARegistrationThatCannotStartIsNotKept) {
  refusing = true;
  EXPECT_EQ(Manager()->RegisterExtension(u"reluctant", MakeUID(kReluctantListener)),
            kErrorExtensionInitFailed);
  // Else every later load of the database would fail.
  refusing = false;
  // With `refusing` cleared the listener could start now, so a stored registration would be loaded
  // and found. The S_FALSE below therefore shows that nothing was stored.
  temp_.Reopen();
  const int32_t count = Count();
  IWorkspaceExtensionPtr found;
  EXPECT_EQ(Manager()->FindExtension(MakeUID(kReluctantListener), &found), S_FALSE);
  EXPECT_EQ(Count(), count);
}

TEST(ExtensionLoading, LoadsNothingTwiceWhenItIsTriedAgain) {
  const TempWorkspace temp(SchemaForm::kPerKind);
  temp.PlainSql("INSERT INTO KIV_Extensions (Name, CLSID) VALUES ('first', '" +
                ToUtf8(GuidToText(kFirstListener)) + "'), ('reluctant', '" +
                ToUtf8(GuidToText(kReluctantListener)) + "')");
  heard.clear();
  refusing = true;
  const auto manager = temp.As<IWorkspaceExtensionManagerImpl>();
  int32_t count = 0;
  EXPECT_EQ(manager->get_ExtensionCount(&count), kErrorExtensionInitFailed);
  // Here 'first' can start and 'reluctant' cannot. Were 'first' kept from each failed attempt, the
  // successful third load would list it again.
  EXPECT_EQ(manager->get_ExtensionCount(&count), kErrorExtensionInitFailed);
  refusing = false;
  ASSERT_OK(manager->get_ExtensionCount(&count));

  std::vector<String> names;
  for (int32_t i = 0; i < count; ++i) {
    IWorkspaceExtensionPtr extension;
    ASSERT_OK(manager->get_Extension(i, &extension));
    names.push_back(NameOf(extension));
  }
  // Sorted because unique only detects neighbouring duplicates; it returns the leftover tail,
  // which is empty when nothing repeats. `names` keeps the load order for the failure message.
  std::vector<String> unique = names;
  std::ranges::sort(unique);
  EXPECT_EQ(std::ranges::unique(unique).begin(), unique.end()) << ToUtf8(Join(names, u", "));
  temp.CreateTable(u"Parcels", {MakeOIDField(u"OBJECTID")});
  EXPECT_EQ(heard, (std::vector<std::string>{"first heard Parcels", "reluctant heard Parcels"}));
}

INSTANTIATE_TEST_SUITE_P(, Extensions, testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath
