/*
 * Converts between full data elements and info records: the dataset type selects the class to
 * create, and the source is assigned to the new object. Toward the record, the fields are taken
 * off and field infos put in their place. Toward the element, the infos are applied to a copy of
 * the caller's fields, and the remaining properties are then filled in around them. The overload
 * that takes a table gathers the inputs from it and calls the other one.
 */
#include "morvath/catalog/elements/element_info.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "morvath/catalog/elements/field_infos.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/fields/field_sets.h"
#include "morvath/core/names/name_maps.h"
#include "morvath/core/scripts/table_name_scanner.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/catalog/catalog_workspace.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/out_params.h"

namespace morvath::KivCoreUtil {
namespace {

// Pairs the two classes of one dataset type. Convert gets a pointer to one of the two GUID
// members, so a single row in kKinds serves both directions.
struct Kind {
  qeltDatasetType type;
  GUID elementClass;
  GUID recordClass;
};

constexpr Kind kKinds[] = {
    {qeltDTTable, kDETableClass, kTableInfoClass},
    {qeltDTFeatureClass, kDEFeatureClassClass, kFeatureClassInfoClass},
    {qeltDTRelationshipClass, kDERelationshipClassClass, kRelationshipClassInfoClass},
    {qeltDTRasterCatalog, kDERasterCatalogClass, kRasterCatalogInfoClass},
};

/// Makes the element or the record of the source's kind, with the source's properties.
HRESULT Convert(IUnknown* source, GUID Kind::*form, IDETable** converted) {
  // A source that gives no dataset type reads as qeltDTNone, which has no row, and so ends in
  // E_INVALIDARG like an unsupported type.
  const qeltDatasetType type =
      ValueOf(IDEDatasetPtr(source), &IDEDataset::get_DatasetType, qeltDTNone);
  const Kind* kind = std::ranges::find(kKinds, type, &Kind::type);
  if (kind == std::end(kKinds)) return E_INVALIDARG;
  IClonePtr made;
  RETURN_IF_FAILED(CreateObject(kind->*form, &made));
  RETURN_IF_FAILED(made->Assign(IClonePtr(source)));
  return Answer(converted, made);
}

/// A field whose domain is gone stays usable, so a failure to apply an info is not returned.
HRESULT ApplyFieldInfos(IDETableInfo* record, IWorkspace* workspace, bool onlyExistingFields,
                        IFieldsEdit& fields) {
  // Keyed by field name, so of two infos with the same name the later one wins.
  SortedNameMap<IGPFieldInfoExPtr> infos;
  RETURN_IF_FAILED(
      ForEachElement<IGPFieldInfoEx>(ObjectOf(record, &IDETableInfo::get_FieldInfos),
                                     [&](IGPFieldInfoEx* info) { infos[NameOf(info)] = info; }));

  const IWorkspaceDomainsPtr domains(workspace);
  RETURN_IF_FAILED(ForEachField(&fields, [&](int32_t, IField* field) {
    // Taking the matched info out of the map leaves just the infos without a field. With fields A
    // and B and infos for B and C, B is augmented, A stays as it is, and C remains for the loop
    // below.
    const auto entry = infos.extract(NameOf(field));
    if (entry) AugmentField(IFieldEditPtr(field), entry.mapped(), domains);
  }));
  if (onlyExistingFields) return S_OK;

  // Fields are added only after the walk over `fields` has ended. They come in the order of the
  // map, not in that of the record.
  for (const auto& [key, info] : infos) {
    const IFieldEditPtr field =
        MakeField(NameOf(info), ValueOf(info, &IGPFieldInfoEx::get_FieldType));
    AugmentField(field, info, domains);
    RETURN_IF_FAILED(fields.AddField(field));
  }
  return S_OK;
}

INamePtr MakeTableName(IWorkspace* workspace, TextView name) {
  const auto table = CreateObject<IDatasetName>(kTableNameClass);
  if (!table) return nullptr;
  table->putref_WorkspaceName(
      IWorkspaceNamePtr(ObjectOf(IDatasetPtr(workspace), &IDataset::get_FullName)));
  table->put_Name(name);
  return INamePtr(table);
}

HRESULT SetRelationshipClassNames(IDEKivTable& element, IEnumRelationshipClass* classes) {
  std::vector<String> names;
  RETURN_IF_FAILED(ForEach(classes, [&](IRelationshipClass* each) {
    if (String name = NameOf(IDatasetPtr(each)); !name.empty()) names.push_back(std::move(name));
  }));
  return element.putref_RelationshipClassNames(MakeStringArray(names));
}

/// Empty when the text is not the id of an item.
String ItemNameOf(IWorkspace* workspace, TextView idText) {
  const ICatalogQueryPtr catalog(ObjectOf(IWorkspaceCatalogManagerImplPtr(workspace),
                                          &IWorkspaceCatalogManagerImpl::get_VornastCatalog));
  GUID id{};
  BString name;
  // A missing catalog, text that is not a GUID and a failed lookup all give the same empty string,
  // so the caller cannot tell them apart.
  if (!catalog || FAILED(QELT_CLSIDFromString(idText, &id))) return {};
  return SUCCEEDED(catalog->GetItemName(id, &name)) ? String(name) : String();
}

/// A pass that cannot convert all of its calls leaves the script as it found it.
void ReplaceIdsByNames(IGPAttributeRule* rule, IWorkspace* workspace) {
  using namespace TamzoKivUtils;
  const auto convert = [workspace](const String& id) { return ItemNameOf(workspace, id); };
  const std::pair<TextView, TextView> passes[] = {{kFeatureSetByName, kDatastore},
                                                  {kFeatureSetByRelationshipClass, {}}};
  const String withIds = TextOf(rule, &IGPAttributeRule::get_ScriptExpression);
  std::optional<String> withNames;
  for (const auto& [function, firstArgument] : passes) {
    // Each pass starts from the last successful result, or from the original script if there is
    // none. When the first pass replaces and the second does not, the text of the first is kept.
    auto [text, result] =
        ReplaceTableNamesImpl(withNames.value_or(withIds), function, firstArgument, true, convert);
    if (result == Replaced) withNames = std::move(text);
  }
  // The two script properties are set together or not at all. Keeping the original beside the new
  // script means that the ids are not lost.
  if (!withNames) return;
  rule->put_ScriptExpressionWithIds(withIds);
  rule->put_ScriptExpression(*withNames);
}

}  // namespace

HRESULT DataElementInfoFromDataElement(IDETable* element, IDETableInfo** record) {
  RETURN_IF_FAILED(ClearOut(record));
  if (!element) return E_POINTER;
  IDETablePtr light;
  RETURN_IF_FAILED(Convert(element, &Kind::recordClass, &light));
  // The conversion brought the fields along. They must be fetched before the next line removes
  // them from the record, because the infos are made from them.
  const IFieldsPtr fields = ObjectOf(light, &IDETable::get_Fields);
  RETURN_IF_FAILED(light->putref_Fields(nullptr));

  const IDEKivTablePtr objectClass(element);
  const String globalId = FlagOf(objectClass, &IDEKivTable::get_HasGlobalID)
                              ? TextOf(objectClass, &IDEKivTable::get_GlobalIDFieldName)
                              : String();
  std::vector<IGPFieldInfoExPtr> infos;
  RETURN_IF_FAILED(ForEachField(fields, [&](int32_t, IField* field) {
    IGPFieldInfoExPtr info;
    RETURN_IF_FAILED(FieldInfoFromField(field, globalId, &info));
    // FieldInfoFromField can succeed without giving an info; such a field adds nothing to the
    // record's infos.
    if (info) infos.push_back(info);
    return S_OK;
  }));

  const IDETableInfoPtr made(light);
  if (!infos.empty()) RETURN_IF_FAILED(made->putref_FieldInfos(MakeArray(infos)));
  return Answer(record, made);
}

HRESULT DataElementFromDataElementInfo(IDETableInfo* record, IWorkspace* workspace, IFields* fields,
                                       IIndexes* indexes, bool onlyExistingFields,
                                       IEnvelope* extent,
                                       IEnumRelationshipClass* relationshipClasses,
                                       IDETable** element) {
  RETURN_IF_FAILED(ClearOut(element));
  if (!record) return E_POINTER;
  if (!FlagOf(record, &IDETableInfo::get_SupportsTableInfo)) return E_UNEXPECTED;
  IDETablePtr full;
  RETURN_IF_FAILED(Convert(record, &Kind::elementClass, &full));
  // This return skips everything below, so no full name, indexes or extent are set and the rule
  // scripts keep their ids.
  if (!fields) return Answer(element, full);
  if (HasAttachmentTableFields(fields)) IDETablePtr(record)->putref_Fields(fields);

  // AugmentField edits fields in place. Working on a copy keeps those edits away from the caller's
  // fields, which may come from an open table.
  IFieldsPtr copy;
  RETURN_IF_FAILED(KivCopyUtil::CloneFields(fields, &copy));
  const IFieldsEditPtr augmented(copy);
  if (!augmented) return E_NOINTERFACE;
  RETURN_IF_FAILED(ApplyFieldInfos(record, workspace, onlyExistingFields, *augmented));
  full->putref_Fields(augmented);

  if (indexes) {
    full->putref_Indexes(indexes);
  } else {
    full->putref_FullName(MakeTableName(workspace, NameOf(IDataElementPtr(record))));
  }
  if (const IDEGeoDatasetPtr geo{full}; geo && extent) geo->putref_Extent(extent);
  const IDEKivTable3Ptr objectClass(full);
  if (relationshipClasses)
    RETURN_IF_FAILED(SetRelationshipClassNames(*objectClass, relationshipClasses));
  // Rule conversion cannot fail the call: a rule whose ids cannot be resolved keeps its script,
  // and the element is still returned.
  ForEachElement<IGPAttributeRule>(
      ObjectOf(objectClass, &IDEKivTable3::get_AttributeRules),
      [&](IGPAttributeRule* rule) { ReplaceIdsByNames(rule, workspace); });
  return Answer(element, full);
}

// With a null table `fields` stays null, so the call below takes its early return and the table's
// other properties do not matter.
HRESULT DataElementFromDataElementInfo(IDETableInfo* record, ITable* table, IDETable** element) {
  RETURN_IF_FAILED(ClearOut(element));
  IFieldsPtr fields;
  if (table) RETURN_IF_FAILED(table->get_Fields(&fields));
  IEnumRelationshipClassPtr relationshipClasses;
  if (const IObjectClassPtr objectClass{table}) {
    objectClass->get_RelationshipClasses(qeltRelRoleAny, &relationshipClasses);
  }
  // As no indexes are passed, the element gets a full name made from the workspace and the
  // record's name. The `true` keeps infos without a matching field from adding one, so the element
  // shows only fields that the table has.
  return DataElementFromDataElementInfo(
      record, ObjectOf(IDatasetPtr(table), &IDataset::get_Workspace), fields, nullptr, true,
      ObjectOf(IGeoDatasetPtr(table), &IGeoDataset::get_Extent), relationshipClasses, element);
}

}  // namespace morvath::KivCoreUtil
