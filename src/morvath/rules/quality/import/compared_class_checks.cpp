#include "morvath/rules/quality/import/compared_class_checks.h"

#include <algorithm>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_types.h"
#include "morvath/core/names/name_maps.h"
#include "morvath/core/names/server_names.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/data_elements/relationship_class_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/quality/utilities/quality_names.h"
#include "morvath/quality/utilities/secondary_resources.h"
#include "morvath/quality/utilities/where_clause_comparisons.h"
#include "morvath/rules/quality/import/import_check_context.h"
#include "morvath/rules/quality/import/spatial_relations.h"
#include "morvath/rules/quality/quality_utilities.h"

namespace morvath::AttributeRuleUtil {
namespace {

constexpr TextView kFeaturesToCompare = u"featurestocompare";
/// Where a feature-on-feature rule keeps the name as the workspace knows it.
constexpr TextView kFeaturesToCompareResolved = u"featuresToCompare";
constexpr TextView kIgnoreAttributes = u"ignoreattributes";
constexpr TextView kAttributeComparison = u"attributecomparison";
constexpr TextView kSpatialRelation = u"spatialrelation";
constexpr TextView kCustomRelation = u"customrelation";
constexpr TextView kRelationshipClass = u"relationshipclass";
constexpr TextView kRole = u"type";
constexpr TextView kRelationshipRule = u"relationshiprule";

constexpr TextView kComparedWithoutGlobalId =
    u"Attribute rules require Global ID field for Features/Rows To Compare '%s'";
constexpr TextView kRelationshipWithoutGlobalId =
    u"Attribute rules require Global ID field for Relationship Classes '%s'";

/// A DE-9IM pattern has a character for each of the nine intersections.
constexpr size_t kRelationPatternLength = 9;

/// The dataset that a rule compares its class with.
struct ComparedClass {
  ICatalogItemPtr item;
  /// As the workspace knows it.
  String name;
  ITablePtr table;
  IFeatureClassPtr features;
};

bool FindComparedClass(ImportCheck& check, qeltVettorRuleType type, ComparedClass& compared) {
  const auto name = check.Text(kFeaturesToCompare);
  if (!name) return false;
  const bool tablesToo = type == qeltVettorRuleType{10};
  HRESULT found = VettorUtilities::FindCatalogItem(
      &check.Workspace(), KivCatalogUtil::CatalogTypeGUID(qeltDTFeatureClass), *name,
      &compared.item, compared.name);
  if (FAILED(found) && tablesToo) {
    found = VettorUtilities::FindCatalogItem(&check.Workspace(),
                                             KivCatalogUtil::CatalogTypeGUID(qeltDTTable), *name,
                                             &compared.item, compared.name);
  }
  if (FAILED(found)) return false;
  if (compared.name != *name) {
    check.Put(type == qeltVettorRuleType{1} ? kFeaturesToCompareResolved : kFeaturesToCompare,
              compared.name);
  }
  const IFeatureWorkspacePtr tables(&check.Workspace());
  if (!tables || FAILED(tables->OpenTable(compared.name, &compared.table))) return false;
  compared.features = IFeatureClassPtr(compared.table);
  if (!VettorUtilities::ItemHasGlobalID(compared.item)) {
    return check.Refuse(Format(kComparedWithoutGlobalId, compared.name));
  }
  return true;
}

ISpatialReferencePtr ReferenceOf(IUnknown* dataset) {
  return ObjectOf(IGeoDatasetPtr(dataset), &IGeoDataset::get_SpatialReference);
}

/// Whether the two classes lie in coordinate systems of one kind, on datums of one name.
bool SameKindAndDatum(ImportCheck& check, const ComparedClass& compared) {
  bool projected = false, otherProjected = false;
  String datum, otherDatum;
  return SUCCEEDED(VettorUtilities::CoordinateSystemKindOf(ReferenceOf(&check.Table()), projected,
                                                           datum)) &&
         SUCCEEDED(VettorUtilities::CoordinateSystemKindOf(ReferenceOf(compared.table),
                                                           otherProjected, otherDatum)) &&
         projected == otherProjected && EqualsNoCase(datum, otherDatum);
}

bool IgnoredFieldsInBoth(ImportCheck& check, const ComparedClass& compared) {
  ComPtr<IDETableInfo> definition;
  if (FAILED(MakeFieldListDefinition(*compared.table, definition))) return false;
  const IArrayPtr otherFields = ObjectOf(definition, &IDETableInfo::get_FieldInfos);
  const IFieldsPtr fields = ObjectOf(&check.Table(), &ITable::get_Fields);
  const auto names =
      VettorUtilities::SplitNameList(check.Text(kIgnoreAttributes).value_or(String()));
  return std::ranges::all_of(names, [&](const String& name) {
    return VettorUtilities::FieldExists(fields, name) &&
           VettorUtilities::ContainsItemNamed(otherFields, name);
  });
}

/// Whether each comparison of "attributecomparison" sets a field of the class against one of the
/// other.
bool AttributeComparisonHolds(ImportCheck& check, const ComparedClass& compared, TextView clause) {
  ComPtr<IDETableInfo> definition;
  return SUCCEEDED(MakeFieldListDefinition(*compared.table, definition)) &&
         VettorUtilities::ValidateWhereClauseFields(&check.Table(), definition, clause) == S_OK;
}

bool SpatialRelationFits(ImportCheck& check, const ComparedClass& compared) {
  bool projected = false;
  String datum;
  if (FAILED(
          VettorUtilities::CoordinateSystemKindOf(ReferenceOf(&check.Table()), projected, datum))) {
    return false;
  }
  const auto word = check.Text(kSpatialRelation);
  qeltSpatialRelEnum relation = qeltSpatialRelUndefined;
  if (!word || FAILED(GetSpatialRelEnumValueFromString(*word, &relation))) return false;
  const qeltGeometryType other = ValueOf(compared.features, &IFeatureClass::get_ShapeType);
  if (!IsSpatialRelationshipCompatible(relation, check.Geometry(), other)) return false;
  if (relation == qeltSpatialRelRelation) {
    const auto pattern = check.Text(kCustomRelation);
    if (!pattern || Trim(*pattern).size() != kRelationPatternLength) return false;
  }
  return SameKindAndDatum(check, compared);
}

bool SameVerticalSystem(ImportCheck& check, const ComparedClass& compared) {
  const IVerticalSystemComparePtr compare(ReferenceOf(&check.Table()));
  VARIANT_BOOL same = VARIANT_FALSE;
  return compare && SUCCEEDED(compare->IsSameVerticalSystem(ReferenceOf(compared.table), &same)) &&
         same;
}

/// Whether the list of class names holds the class's name.
bool NamesClass(IStringArray* names, TextView className) {
  std::vector<String> list;
  if (!names || FAILED(ReadAll(names, list))) return false;
  return std::ranges::any_of(list, [&](const String& name) {
    return EqualsNoCase(name, className) ||
           EqualsNoCase(KivCoreUtil::GetUnQualifiedNameForServer(name),
                        KivCoreUtil::GetUnQualifiedNameForServer(className));
  });
}

}  // namespace

bool CheckComparedClass(ImportCheck& check, qeltVettorRuleType type) {
  ComparedClass compared;
  if (!FindComparedClass(check, type, compared)) return false;
  switch (static_cast<int32_t>(type)) {
    case 1:
      return compared.features &&
             ValueOf(compared.features, &IFeatureClass::get_ShapeType) == check.Geometry() &&
             IgnoredFieldsInBoth(check, compared);
    case 10: {
      const auto clause = check.NonEmptyText(kAttributeComparison);
      return clause && AttributeComparisonHolds(check, compared, *clause);
    }
    case 3: {
      if (const auto clause = check.NonEmptyText(kAttributeComparison);
          clause && !AttributeComparisonHolds(check, compared, *clause)) {
        return false;
      }
      return compared.features && SpatialRelationFits(check, compared);
    }
    case 36:
      return check.Is(qeltGeometryPolyline) && check.HasVerticalSystem() &&
             SameVerticalSystem(check, compared) && SameKindAndDatum(check, compared);
    default:
      return false;
  }
}

bool CheckRelationshipClass(ImportCheck& check) {
  const auto name = check.NonEmptyText(kRelationshipClass);
  if (!name) return true;
  ICatalogItemPtr item;
  String found;
  if (FAILED(VettorUtilities::FindCatalogItem(
          &check.Workspace(), KivCatalogUtil::CatalogTypeGUID(qeltDTRelationshipClass), *name,
          &item, found))) {
    return false;
  }
  if (found != *name) check.Put(kRelationshipClass, found);

  NameMap<VettorUtilities::RelationshipClassNames> classes;
  if (FAILED(VettorUtilities::CollectRelationshipClassNames(IObjectClassPtr(&check.Table()),
                                                            classes)) ||
      (!classes.contains(found) && !classes.contains(*name))) {
    return false;
  }
  ICatalogSearchPtr catalog;
  if (FAILED(KivCatalogUtil::GetCatalog(&check.Workspace(), &catalog))) return false;
  if (!VettorUtilities::RelationshipClassItemsHaveGlobalID(catalog, item)) {
    return check.Refuse(Format(kRelationshipWithoutGlobalId, found));
  }

  if (const auto role = check.Text(kRole)) {
    IUnknownPtr definition;
    const IDERelationshipClassPtr relationship = SUCCEEDED(item->get_Definition(&definition))
                                                     ? IDERelationshipClassPtr(definition)
                                                     : nullptr;
    const String className = NameOf(IDatasetPtr(&check.Table()));
    const bool origin = EqualsNoCase(*role, u"origin");
    if (!relationship || (!origin && !EqualsNoCase(*role, u"destination"))) return false;
    const auto names = origin ? &IDERelationshipClass::get_OriginClassNames
                              : &IDERelationshipClass::get_DestinationClassNames;
    if (!NamesClass(ObjectOf(relationship, names), className)) return false;
  }
  if (check.Boolean(kRelationshipRule).value_or(false)) {
    const IFeatureWorkspacePtr workspace(&check.Workspace());
    IRelationshipClassPtr relationship;
    IEnumRulePtr rules;
    if (!workspace || FAILED(workspace->OpenRelationshipClass(found, &relationship)) ||
        FAILED(relationship->get_RelationshipRules(&rules))) {
      return false;
    }
  }
  return true;
}

}  // namespace morvath::AttributeRuleUtil
