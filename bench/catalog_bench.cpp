/*
 * Measures whether finding a catalog item by name slows down as the catalog grows. Two workspaces
 * are filled with 10,000 and 100 table elements, and the same number of lookups then runs against
 * each, the small catalog serving as the yardstick. Both fill and lookup derive their names from
 * NameAt, so a lookup asks for names that exist.
 */
#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_placement.h"
#include "morvath/core/guards/transactions.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/names/item_types.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "support/comparison.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

constexpr int32_t kLookups = 10'000;

String NameAt(int32_t number) { return Format(u"Table%05d", number); }

void AddTables(const TempWorkspace& workspace, int32_t count) {
  KivCoreUtil::AutoTransaction transaction{workspace.As<ITransactions>()};
  RequireOk(transaction.Start());
  for (int32_t i = 0; i < count; ++i) {
    const auto element = CreateObject<IDataElement>(kDETableClass);
    element->put_Name(NameAt(i));
    element->put_CatalogPath(u"\\" + NameAt(i));
    RequireOk(KivCatalogUtil::AddDataElementToCatalog(workspace, element, NameAt(i), VARIANT_TRUE,
                                                      GUID_NULL, nullptr));
  }
  RequireOk(transaction.Commit());
}

/// Asks for 100 names, spread over all, so that both sides reuse their statements alike.
uint64_t LookUp(const TempWorkspace& workspace, int32_t count) {
  ICatalogSearchPtr catalog;
  RequireOk(KivCatalogUtil::GetCatalog(workspace, &catalog));
  uint64_t found = 0;
  for (int32_t i = 0; i < kLookups; ++i) {
    // Evaluated from left to right: lookup 101 asks for Table00100 among 10,000 tables and for
    // Table00001 among 100. A count below 100 would make the step 0 and ask for Table00000 each
    // time.
    const String name = NameAt(i % 100 * (count / 100));
    ICatalogItemPtr item;
    RequireOk(catalog->GetItemByName(kTableItemType, name, &item));
    // Counts a hit when the item carries the name asked for, so both sides should reach 10,000
    // despite their different sizes.
    found += NameOf(item) == name;
  }
  return found;
}

const bool kGrowth = RegisterComparison("catalog-lookup-growth", 1.5, [](Comparison& run) {
  const TempWorkspace large(SchemaForm::kCatalog);
  const TempWorkspace small(SchemaForm::kCatalog);
  AddTables(large, 10'000);
  AddTables(small, 100);
  for (int round = 0; round < 3; ++round) {
    run.Ours([&] { return LookUp(large, 10'000); });
    run.Yardstick([&] { return LookUp(small, 100); });
  }
});

}  // namespace
}  // namespace morvath
