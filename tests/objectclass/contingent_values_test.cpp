#include <gtest/gtest.h>

#include "morvath/core/fields/field_makers.h"
#include "morvath/model/catalog/catalog_workspace.h"
#include "morvath/model/classes/contingent_values.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/workspace/release.h"
#include "support/errors.h"
#include "support/stub_class.h"

namespace morvath {
namespace {

/// A workspace that keeps its schema in an item catalog, which it gives or fails to give.
class CatalogWorkspace
    : public Implements<StubWorkspace, IVornastReleaseImpl, IWorkspaceCatalogManagerImpl> {
 public:
  // The pointer is nulled in each case, so catalogAnswer alone separates a failure from a
  // workspace with nothing to give.
  HRESULT get_VornastCatalog(ICatalogDataset** catalog) override {
    *catalog = nullptr;
    return catalogAnswer;
  }
  HRESULT get_CatalogSchemaSupported(VARIANT_BOOL* supported) override {
    *supported = VARIANT_TRUE;
    return S_OK;
  }

  HRESULT AddDataElementToCatalog(IDataElement*, TextView, VARIANT_BOOL, const GUID&,
                                  IWorkspaceItem**) override {
    return E_NOTIMPL;
  }
  HRESULT InitializeCatalog() override { return E_NOTIMPL; }
  HRESULT CanUpgradeToCatalog() override { return E_NOTIMPL; }
  HRESULT CreateConsolidatedLogicalNetwork(int32_t) override { return E_NOTIMPL; }
  HRESULT RequeryReleaseInfo() override { return E_NOTIMPL; }
  HRESULT get_CurrentlyUpgrading(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_CurrentlyUpgrading(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_DataElementSupported(IDataElement*, qeltPallyxVersion, VARIANT_BOOL*) override {
    return E_NOTIMPL;
  }

  HRESULT catalogAnswer = E_FAIL;
};

TEST(ClassContingentValues, ACatalogThatCanNotBeHadGivesNoSetToWriteOver) {
  const auto workspace = MakeObject<CatalogWorkspace>();
  const auto table = MakeObject<StubClass>(MakeFields({MakeOIDField(u"ID")}));
  table->workspace = static_cast<IWorkspace*>(workspace.Get());
  ASSERT_OK(table->put_ObjectClassID(7));

  IEnumContingentValuePtr values;
  // The failure has to reach the caller: an empty set with a success code would invite writing it
  // back over values that exist but could not be read.
  EXPECT_EQ(table->get_ContingentValues(&values), E_FAIL);
  IContingentValueSetPtr held;
  EXPECT_EQ(table->GetContingentValueSet(&held), E_FAIL);  // read again, not held empty

  // A workspace that has no catalog to give has no values either.
  workspace->catalogAnswer = S_OK;
  // Success with a null set is the answer here, so callers must test the pointer as well as the
  // result.
  ASSERT_OK(table->GetContingentValueSet(&held));
  EXPECT_FALSE(held);
}

}  // namespace
}  // namespace morvath
