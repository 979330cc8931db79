/*
 * Rewrites the names of tables and relationship classes inside script expressions: to catalog ids,
 * back from ids to names, or to the names of another workspace. The three public functions differ
 * only in the conversion they hand to ConvertTableNames, which finds the calls and replaces the
 * names in them. Without the services a conversion needs, the expression comes back unchanged.
 */
#include "morvath/core/scripts/class_monikers.h"

#include <functional>

#include "morvath/core/scripts/table_name_scanner.h"
#include "morvath/model/catalog/catalog_workspace.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"

namespace morvath::TamzoKivUtils {
namespace {

/// Converts the names of one call with the conversion for its function.
using CallConversion = std::function<String(const String& name, const GUID& itemType)>;

/// A scan that stops leaves its text as it was.
String ConvertTableNames(const char16_t* expression, const CallConversion& convert) {
  String text = expression;
  // Pairs each script function with the item type that its names stand for, as the catalog looks
  // up names by type. The relationship function is scanned without a required first argument.
  const struct {
    TextView function;
    TextView firstArgument;
    const GUID& itemType;
  } scans[] = {
      {kFeatureSetByName, kDatastore, kAbstractTableItemType},
      {kFeatureSetByRelationshipClass, {}, kRelationshipClassItemType},
  };
  // The scans run one after the other on the same text, so the second sees what the first
  // replaced. They look for different functions, and one that replaces nothing does not undo the
  // other.
  for (const auto& [function, firstArgument, itemType] : scans) {
    const NameConversion forCall = [&](const String& name) { return convert(name, itemType); };
    auto [converted, result] = ReplaceTableNames(text, function, firstArgument, true, forCall);
    if (result == Replaced) text = std::move(converted);
  }
  return text;
}

// Null when the workspace is null, keeps no catalog, or has one that can't be queried; callers
// take these cases alike.
ICatalogQueryPtr CatalogOf(IWorkspace* workspace) {
  const IWorkspaceCatalogManagerImplPtr manager(workspace);
  ICatalogDatasetPtr catalog;
  if (manager) manager->get_VornastCatalog(&catalog);
  return ICatalogQueryPtr(catalog);
}

}  // namespace

String ConvertFeatureSetNamesToMonikers(const char16_t* expression, IWorkspace* workspace) {
  const ICatalogQueryPtr catalog = CatalogOf(workspace);
  if (!catalog) return expression;
  // The item type matters in this direction, because a name is looked up among the items of its
  // type.
  return ConvertTableNames(expression, [&](const String& name, const GUID& itemType) {
    GUID id{};
    if (FAILED(catalog->GetItemIDs(itemType, name, nullptr, &id, nullptr))) return String();
    return GuidToText(id);
  });
}

String ConvertMonikersToFeatureSetNames(const char16_t* expression, IWorkspace* workspace) {
  const ICatalogQueryPtr catalog = CatalogOf(workspace);
  if (!catalog) return expression;
  // The item type is not needed on the way back, as the id alone identifies the item.
  return ConvertTableNames(expression, [&](const String& moniker, const GUID&) {
    GUID id{};
    QELT_CLSIDFromString(moniker, &id);
    BString name;
    catalog->GetItemName(id, &name);
    return String(name.View());
  });
}

// Drops the qualification that the name came with and asks the target workspace for its own. The
// workspace is used for its naming alone, and the catalog is not involved.
String ConvertFeatureSetNamesToTargetWorkspace(const char16_t* expression, IWorkspace* workspace) {
  const IWorkspaceSchemaImplPtr schema(workspace);
  const auto parser = CreateObject<IDatasetNameParser>(kServerNameParserClass);
  if (!schema || !parser) return expression;
  return ConvertTableNames(expression, [&](const String& name, const GUID&) {
    BString unqualified;
    if (FAILED(parser->GetUnqualifiedName(name, &unqualified))) return String();
    // A name that had no qualification is returned as written: Roads stays Roads, while
    // owner.Roads is cut to Roads and then qualified for the target.
    if (CompareNoCase(unqualified, name) == 0) return name;
    BString qualified;
    schema->GetFullyQualifiedName(unqualified, &qualified);
    return String(qualified.View());
  });
}

}  // namespace morvath::TamzoKivUtils
