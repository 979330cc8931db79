/*
 * Checks the datasets that an imported rule names against the target workspace's catalog, and
 * rewrites the rule's list with the names that matched. VerifySecondaryResourceOnImport first
 * reads the primary's coordinate system, then takes each name through FindCatalogItem,
 * ItemHasGlobalID and CoordinateSystemKindOf, and stops at the first refusal. The facts about the
 * other classes come from their catalog definitions, not from opened datasets.
 * RelationshipClassItemsHaveGlobalID applies the same global-id test to the classes that a
 * relationship class connects.
 */
#include "morvath/quality/utilities/secondary_resources.h"
#include "morvath/quality/utilities/check_logging.h"

#include <algorithm>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_types.h"
#include "morvath/core/names/server_names.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/relationship_class_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/quality/utilities/quality_names.h"
#include "morvath/rules/quality/quality_utilities.h"

namespace morvath::VettorUtilities {
namespace {

constexpr TextView kFeaturesToCompare = u"featurestocompare";
constexpr TextView kNoGlobalId =
    u"Attribute rules require Global ID field for Features/Rows To Compare '%s'";

/// The name under which the workspace may know a dataset that a rule names otherwise.
HRESULT QualifiedName(IWorkspace* workspace, TextView name, String& qualified) {
  // Of the three ways to qualify a name, the enterprise one alone can fail, since it has to ask
  // the workspace for its prefix.
  if (KivCoreUtil::IsEnterpriseVornast(workspace)) {
    return ReQualifyTableName(name, workspace, qualified);
  }
  if (KivCoreUtil::IsMobileVornast(workspace)) {
    qualified = ReQualifyFeatureClassNameEx(name, workspace);
    return S_OK;
  }
  qualified = KivCoreUtil::GetUnQualifiedNameForServer(name);
  return S_OK;
}

/// Whether every class that the list names is a feature class with a global id.
bool AllHaveGlobalIds(ICatalogSearch& catalog, IStringArray* names) {
  std::vector<String> list;
  // A null or unreadable list counts as a refusal, while an empty list passes, as all_of holds for
  // no elements.
  if (!names || FAILED(ReadAll(names, list))) return false;
  const GUID featureClassType = KivCatalogUtil::CatalogTypeGUID(qeltDTFeatureClass);
  return std::ranges::all_of(list, [&](const String& name) {
    ICatalogItemPtr item;
    // The names are looked up just as the definition gives them, without the second, qualified
    // attempt that FindCatalogItem makes.
    return SUCCEEDED(catalog.GetItemByName(featureClassType, name, &item)) && ItemHasGlobalID(item);
  });
}

}  // namespace

HRESULT FindCatalogItem(IWorkspace* workspace, const GUID& itemType, TextView name,
                        ICatalogItem** item, String& found) {
  ICatalogSearchPtr catalog;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &catalog));
  // The name as given has precedence over the qualified one. A lookup that succeeds but hands out
  // no item counts as no match, so the second attempt still follows.
  if (SUCCEEDED(catalog->GetItemByName(itemType, name, item)) && *item) {
    found = name;
    return S_OK;
  }
  String second;
  RETURN_IF_FAILED(QualifiedName(workspace, name, second));
  if (SUCCEEDED(catalog->GetItemByName(itemType, second, item)) && *item) {
    found = second;
    return S_OK;
  }
  return kErrorItemNotFound;
}

HRESULT CoordinateSystemKindOf(ISpatialReference* reference, bool& projected, String& datum) {
  IGeographicCoordinateSystemPtr geographic(reference);
  const IProjectedCoordinateSystemPtr projection(reference);
  projected = projection != nullptr;
  // A projected system has its datum in the geographic system beneath it, so that one replaces the
  // result of the direct cast. A null reference ends at the next check with E_FAIL.
  if (projection) RETURN_IF_FAILED(projection->get_GeographicCoordinateSystem(&geographic));
  if (!geographic) return E_FAIL;
  BString name;
  RETURN_IF_FAILED(geographic->get_DatumName(&name));
  datum = name;
  return S_OK;
}

bool ItemHasGlobalID(ICatalogItem* item) {
  IUnknownPtr definition;
  if (!item || FAILED(item->get_Definition(&definition))) return false;
  const IDEKivTablePtr table(definition);
  VARIANT_BOOL hasGlobalId = VARIANT_FALSE;
  return table && SUCCEEDED(table->get_HasGlobalID(&hasGlobalId)) && hasGlobalId == VARIANT_TRUE;
}

bool RelationshipClassItemsHaveGlobalID(ICatalogSearch* catalog, ICatalogItem* item) {
  IUnknownPtr definition;
  // An item whose definition cannot be read is treated like one that is no relationship class, and
  // passes. Both answers come before the catalog is needed, so a null catalog matters for
  // relationship classes alone.
  if (!item || FAILED(item->get_Definition(&definition))) return true;
  const IDERelationshipClassPtr relationship(definition);
  if (!relationship) return true;
  if (!catalog) return false;
  if (!AllHaveGlobalIds(*catalog,
                        ObjectOf(relationship, &IDERelationshipClass::get_OriginClassNames)) ||
      !AllHaveGlobalIds(*catalog,
                        ObjectOf(relationship, &IDERelationshipClass::get_DestinationClassNames))) {
    return false;
  }
  VARIANT_BOOL attributed = VARIANT_FALSE;
  if (FAILED(relationship->get_IsAttributed(&attributed))) return false;
  return attributed != VARIANT_TRUE || ItemHasGlobalID(item);
}

HRESULT VerifySecondaryResourceOnImport(IWorkspace* workspace, IPropertySet* parameters,
                                        IFeatureClass* primary,
                                        const std::vector<qeltGeometryType>& allowedTypes) {
  // Taken before any other work, as the start time that goes with the log message below.
  const int64_t start = SteadyMilliseconds();
  if (!workspace || !parameters || !primary) return E_FAIL;
  bool primaryProjected = false;
  String primaryDatum;
  const ISpatialReferencePtr primaryReference =
      ObjectOf(IGeoDatasetPtr(primary), &IGeoDataset::get_SpatialReference);
  // A primary class without a usable coordinate system is refused here, before any name is looked
  // up, because there would be nothing to compare the others with.
  if (FAILED(CoordinateSystemKindOf(primaryReference, primaryProjected, primaryDatum))) {
    return E_FAIL;
  }
  const Variant list = PropertyOf(parameters, kFeaturesToCompare);
  if (list.vt != VT_BSTR) return E_FAIL;

  const GUID featureClassType = KivCatalogUtil::CatalogTypeGUID(qeltDTFeatureClass);
  // Collects the names that matched and is written back only after the loop, so that a refusal at
  // a later name leaves the list untouched. If "Signs" is found as "db.owner.Signs", the list
  // "Roads,Signs" becomes "Roads,db.owner.Signs".
  std::vector<String> resolved;
  for (const String& name : SplitNameList(TextOf(list))) {
    ICatalogItemPtr item;
    String found;
    if (FAILED(FindCatalogItem(workspace, featureClassType, name, &item, found))) return E_FAIL;
    IUnknownPtr definition;
    if (FAILED(item->get_Definition(&definition))) return E_FAIL;
    const IDEFeatureClassPtr features(definition);
    if (!features) return E_FAIL;
    // This refusal has its own code and a log entry with the name that matched, so it can be told
    // apart from the E_FAIL of the other tests.
    if (!ItemHasGlobalID(item)) {
      AddLogMessage(Format(kNoGlobalId, found), start);
      return kErrorFieldsUnavailable;
    }
    const qeltGeometryType shape = ValueOf(features, &IDEFeatureClass::get_ShapeType);
    if (!allowedTypes.empty() && std::ranges::find(allowedTypes, shape) == allowedTypes.end()) {
      return E_FAIL;
    }
    bool projected = false;
    String datum;
    const ISpatialReferencePtr reference =
        ObjectOf(IDEGeoDatasetPtr(definition), &IDEGeoDataset::get_SpatialReference);
    // Kind and datum must both agree: a geographic class is refused beside a projected primary
    // even when the two share a datum. Datum names are compared without regard to case.
    if (FAILED(CoordinateSystemKindOf(reference, projected, datum)) ||
        projected != primaryProjected || !EqualsNoCase(datum, primaryDatum)) {
      return E_FAIL;
    }
    resolved.push_back(found);
  }
  parameters->SetProperty(kFeaturesToCompare, Variant(Join(resolved, u",")));
  return S_OK;
}

}  // namespace morvath::VettorUtilities
