/*
 * Answers questions about dataset names from the item catalog: whether a name puts its dataset in
 * the right feature dataset, which datasets a feature dataset holds, and which classes a
 * relationship class joins. The first two follow the same relationship from opposite ends, from
 * member to holder and from holder to members. The third reads the relationship class's
 * definition.
 */
#include "morvath/catalog/items/contents/dataset_names.h"

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_lookups.h"
#include "morvath/catalog/items/item_types.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/data_elements/relationship_class_element.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/workspace/dataset.h"

namespace morvath::KivCatalogUtil {
namespace {

/// Empty when there is none, and for the kinds of dataset whose place is not checked.
String FeatureDatasetNamedBy(IDatasetName* name, qeltDatasetType type) {
  if (type != qeltDTFeatureClass && type != qeltDTGeometricNetwork && type != qeltDTTopology &&
      type != qeltDTRelationshipClass) {
    return {};
  }
  return NameOf(ObjectOf(IFeatureDatasetMemberNamePtr(name),
                         &IFeatureDatasetMemberName::get_FeatureDatasetName));
}

// A relationship class needs a table of its own when it has attributes or is many-to-many; a plain
// one-to-many class has none. A definition of another kind answers false, so such an item stays in
// a list that asks for tables.
bool IsRelationshipClassWithoutTable(ICatalogItem* item) {
  const IDERelationshipClassPtr definition(ObjectOf(item, &ICatalogItem::get_Definition));
  return definition && !FlagOf(definition, &IDERelationshipClass::get_IsAttributed) &&
         ValueOf(definition, &IDERelationshipClass::get_Cardinality) !=
             qeltRelCardinalityManyToMany;
}

HRESULT ReadFirst(IStringArray* names, String& first) {
  // A definition without the list counts as invalid. Of a list that is there, only the first name
  // is used.
  if (!names) return kErrorItemDefinitionInvalid;
  BString name;
  RETURN_IF_FAILED(names->get_Element(0, &name));
  first = name;
  return S_OK;
}

}  // namespace

HRESULT IsValidName(IWorkspace* workspace, IDatasetName* name) {
  if (!name) return E_POINTER;
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(GetCatalog(workspace, &search));
  const qeltDatasetType type = ValueOf(name, &IDatasetName::get_Type);
  const String featureDataset = FeatureDatasetNamedBy(name, type);
  if (featureDataset.empty()) return S_OK;

  GUID id{};
  // Without an id there is no stored place to hold against the name, so the name is accepted; a
  // lookup that fails ends the same way.
  if (GetDatasetIDs(workspace, CatalogTypeGUID(type), NameOf(name), nullptr, &id, nullptr) !=
      S_OK) {
    return S_OK;
  }
  CatalogItems holders;
  RETURN_IF_FAILED(search->GetRelatedItems(
      id, qeltWIRRDestination, kDatasetInFeatureDatasetRelationship, nullptr, &holders));
  // No holder means that the dataset stands outside any feature dataset although its name puts it
  // in one, which is a mismatch. If the name says Roads, a holder shown as ROADS gives S_OK, and
  // one shown as Water gives S_FALSE.
  const bool agrees =
      !holders.empty() &&
      EqualsNoCase(TextOf(holders.front(), &ICatalogItem::get_DisplayName), featureDataset);
  return agrees ? S_OK : S_FALSE;
}

HRESULT GetDatasetNamesInFeatureDataset(IWorkspace* workspace, const GUID& itemType,
                                        int32_t featureDatasetId, StringArray& names,
                                        std::vector<int32_t>* datasetIds, bool onlyWithTable,
                                        bool includeHidden) {
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(GetCatalog(workspace, &search));
  ICatalogItemPtr featureDataset;
  // Not-found becomes a success with a null item, so that the next line can report it as a chained
  // error. Other failures return unchanged.
  RETURN_IF_FAILED(FalseIfNotFound(search->GetItemByDatasetID(featureDatasetId, &featureDataset)));
  if (!featureDataset) return FdaCoreUtil::ChainError(kErrorItemNotFound, IDatasetContainer::kId);

  const GUID id = ValueOf(featureDataset, &ICatalogItem::get_UUID);
  const GUID& contains = kDatasetInFeatureDatasetRelationship;
  CatalogItems members;
  // Both queries take the same arguments; the choice between them decides whether hidden items are
  // among the members.
  if (includeHidden) {
    ICatalogQueryPtr query;
    RETURN_IF_FAILED(GetCatalog(workspace, &query));
    RETURN_IF_FAILED(query->GetAllRelatedItems(id, qeltWIRROrigin, contains, &itemType, &members));
  } else {
    RETURN_IF_FAILED(search->GetRelatedItems(id, qeltWIRROrigin, contains, &itemType, &members));
  }

  for (const ICatalogItemPtr& member : members) {
    // Skips before either list grows, so that names and ids stay in step: the third name added
    // belongs to the third id added.
    if (onlyWithTable && IsRelationshipClassWithoutTable(member)) continue;
    names.push_back(TextOf(member, &ICatalogItem::get_DisplayName));
    // An id that can't be read is added as -1, since leaving it out would shift the ids after it.
    if (datasetIds) datasetIds->push_back(ValueOf(member, &ICatalogItem::get_DatasetID, -1));
  }
  return S_OK;
}

HRESULT GetOrigAndDestClassNames(IWorkspace* workspace, TextView relationshipClassName,
                                 String& destination, String& origin) {
  IDERelationshipClassPtr definition;
  RETURN_IF_FAILED(
      ReadDefinition(workspace, kRelationshipClassItemType, relationshipClassName, &definition));
  // The origin is read first although `destination` is the first parameter. Both are plain
  // strings, so a caller that swaps them still compiles. When only the destination fails, `origin`
  // is already filled.
  RETURN_IF_FAILED(
      ReadFirst(ObjectOf(definition, &IDERelationshipClass::get_OriginClassNames), origin));
  return ReadFirst(ObjectOf(definition, &IDERelationshipClass::get_DestinationClassNames),
                   destination);
}

}  // namespace morvath::KivCatalogUtil
