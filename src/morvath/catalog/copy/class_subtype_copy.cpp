/*
 * Subtype data passes through two plain lists, the subtypes and the per-field records, so that
 * either form of the system tables can be the source and either the target. CopySubtypes fills
 * both lists from the source, adapts the field and domain names in the records to the target, and
 * then hands both lists to the writer for the target's form. A record is tied to its subtype by
 * code alone, so the two lists have to stay consistent on their way through.
 */
#include "morvath/catalog/copy/class_subtype_copy.h"

#include <algorithm>
#include <map>
#include <vector>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/contents/domain_items.h"
#include "morvath/catalog/items/contents/domain_usage.h"
#include "morvath/catalog/per_kind/rules_with_details.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/names/name_comparison.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/workspaces/classes_by_id.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/field_descriptions.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/naming/name_mapping.h"
#include "morvath/model/schema/field_checker.h"
#include "morvath/model/values/collections.h"
#include "morvath/platform/framework/text/string_array.h"

namespace morvath::KivCopyUtil {
namespace {

/// The category of a rule that ties a subtype's field to a domain.
constexpr int32_t kDomainRuleCategory = -1;

// ---- The older tables

HRESULT IsStringField(IWorkspace* workspace, int32_t classId, TextView fieldName, bool& isText) {
  IObjectClassPtr objectClass;
  if (FAILED(KivCoreUtil::OpenClassByID(workspace, classId, &objectClass)) || !objectClass) {
    return E_FAIL;
  }
  IFieldsPtr fields;
  RETURN_IF_FAILED(objectClass->get_Fields(&fields));
  VARTYPE type = VT_EMPTY;
  // A field that is missing, or whose type cannot be read, counts as not being text and still
  // gives S_OK. A class that does not open is an error instead.
  const IFieldPtr field = FieldNamed(fields, fieldName);
  isText = field && SUCCEEDED(field->get_VarType(&type)) && type == VT_BSTR;
  return S_OK;
}

HRESULT ReadSubtypeDomainRules(IWorkspace* workspace, int32_t classId, SubtypeFieldInfos& infos) {
  // Runs after the default values are in the list, because it completes those records rather than
  // building its own. A rule for subtype 2 and field Material sets the domain of the record {2,
  // Material} if there is one; otherwise it adds a record with an empty default.
  RulesWithDetails rules(workspace, c_tnAttributeRules, c_fnAttributeRulesRuleID);
  const ColumnList columns = rules.DetailsThenRule(
      {c_fnAttributeRulesSubtype, c_fnAttributeRulesFieldName, c_fnAttributeRulesDomainName});
  return rules.Select(qeltRTAttribute, classId, columns, [&](const SystemRow& row) {
    const int32_t code = row.Int(c_fnAttributeRulesSubtype);
    const TextView field = row.Text(c_fnAttributeRulesFieldName);
    const BString domain(row.Text(c_fnAttributeRulesDomainName));
    for (SubtypeFieldInfo& info : infos) {
      // Both the code and the field name have to match, since the same field can have a different
      // domain in each subtype. If two rules name the same pair, the later row wins.
      if (info.code == code && info.fieldName.View() == field) {
        info.domainName = domain;
        // Leaves the callback for this row only; without it the merged rule would also be added as
        // a second record below.
        return;
      }
    }
    infos.Add({code, BString(field), Variant(), domain});
  });
}

HRESULT ReadSubtypes(IWorkspace* workspace, int32_t classId, Subtypes& subtypes,
                     SubtypeFieldInfos& infos) {
  SystemTable table(workspace, c_tnSubtypes);
  RETURN_IF_FAILED(table.Select(
      {{c_fnSubtypesSubtypeName, c_fnSubtypesSubtypeCode}, SqlEquals(c_fnSubtypesClassID, classId)},
      [&](const SystemRow& row) {
        subtypes.Add(
            {BString(row.Text(c_fnSubtypesSubtypeName)), row.Int(c_fnSubtypesSubtypeCode)});
      }));
  // A class without subtypes ends here, so its default values are not read and no records are
  // added for it.
  if (subtypes.empty()) return S_OK;

  SystemTable defaults(workspace, c_tnDefaultValues);
  RETURN_IF_FAILED(defaults.Select(
      {{c_fnDefaultValuesFieldName, c_fnDefaultValuesSubtype, c_fnDefaultValuesDefaultString,
        c_fnDefaultValuesDefaultNumber},
       SqlEquals(c_fnDefaultValuesClassID, classId)},
      [&](const SystemRow& row) -> HRESULT {
        const Variant& text = row.Value(c_fnDefaultValuesDefaultString);
        const Variant& number = row.Value(c_fnDefaultValuesDefaultNumber);
        const TextView field = row.Text(c_fnDefaultValuesFieldName);
        // A default is stored in one of two columns, text or number. The type of the text column's
        // value decides between them unless both columns hold something.
        bool useText = text.vt == VT_BSTR;
        // With both columns filled, say the text "7" and the number 7, the row alone does not tell
        // which one counts. The class is then opened and the field's own type decides: a text
        // field takes "7", any other field takes 7.
        if (!text.IsNullOrEmpty() && !number.IsNullOrEmpty()) {
          RETURN_IF_FAILED(IsStringField(workspace, classId, field, useText));
        }
        // The domain stays empty here; the rules read at the end fill it in.
        infos.Add({row.Int(c_fnDefaultValuesSubtype), BString(field), useText ? text : number, {}});
        return S_OK;
      }));
  return ReadSubtypeDomainRules(workspace, classId, infos);
}

HRESULT WriteSubtypeDomainRules(IWorkspace* workspace, int32_t classId,
                                const SubtypeFieldInfos& infos) {
  // Writes one attribute rule for each record that names a domain, in the same category for all of
  // them. A record that holds just a default value yields no rule.
  if (infos.empty()) return S_OK;
  RulesWithDetails rules(workspace, c_tnAttributeRules, c_fnAttributeRulesRuleID);
  for (const SubtypeFieldInfo& info : infos) {
    if (info.domainName.IsEmpty()) continue;
    RETURN_IF_FAILED(rules.Insert(qeltRTAttribute, classId, kDomainRuleCategory, {},
                                  {{c_fnAttributeRulesSubtype, Variant(info.code)},
                                   {c_fnAttributeRulesFieldName, Variant(info.fieldName)},
                                   {c_fnAttributeRulesDomainName, Variant(info.domainName)}}));
  }
  return S_OK;
}

HRESULT WriteSubtypes(IWorkspace* workspace, int32_t classId, const Subtypes& subtypes,
                      const SubtypeFieldInfos& infos) {
  if (subtypes.empty()) return S_OK;
  SystemTable table(workspace, c_tnSubtypes);
  // Every subtype is written as given, with no look at what the target class already holds, so a
  // repeated code is left to the table to accept or refuse.
  for (const Subtype& subtype : subtypes) {
    RETURN_IF_FAILED(table.Insert({{c_fnSubtypesClassID, Variant(classId)},
                                   {c_fnSubtypesSubtypeCode, Variant(subtype.code)},
                                   {c_fnSubtypesSubtypeName, Variant(subtype.name)}}));
  }
  if (infos.empty()) return S_OK;

  SystemTable defaults(workspace, c_tnDefaultValues);
  for (const SubtypeFieldInfo& info : infos) {
    // A record without a default gets no row here, but its domain is still written by the rules at
    // the end.
    if (info.defaultValue.IsNullOrEmpty()) continue;
    // A default that is a byte array fits neither column. The subtypes and the defaults before it
    // are already stored when this error is returned.
    if (info.defaultValue.vt == (VT_ARRAY | VT_UI1)) return kErrorNotSupported;
    // Each default fills exactly one of the two columns: the text "Oak" goes to the string column,
    // while 2.5 goes to the number column. This is the split that ReadSubtypes undoes.
    const bool isText = info.defaultValue.vt == VT_BSTR;
    RETURN_IF_FAILED(
        defaults.Insert({{c_fnDefaultValuesClassID, Variant(classId)},
                         {c_fnDefaultValuesFieldName, Variant(info.fieldName)},
                         {c_fnDefaultValuesSubtype, Variant(info.code)},
                         {isText ? c_fnDefaultValuesDefaultString : c_fnDefaultValuesDefaultNumber,
                          info.defaultValue}}));
  }
  return WriteSubtypeDomainRules(workspace, classId, infos);
}

// ---- The item catalog

HRESULT MakeSubtypeDescription(const Subtype& subtype, const SubtypeFieldInfos& infos,
                               IGPSubtype** made) {
  IGPSubtypePtr description;
  RETURN_IF_FAILED(CreateObject(kGPSubtypeClass, &description));
  RETURN_IF_FAILED(description->put_SubtypeCode(subtype.code));
  RETURN_IF_FAILED(description->put_SubtypeName(subtype.name));
  const IArrayPtr entries = MakeArray();
  if (!entries) return E_FAIL;
  for (const SubtypeFieldInfo& info : infos) {
    // The records of all subtypes share one list, so each description picks out its own. With
    // records of codes -1, 1, 1 and 2, the description of subtype 1 gets two entries, and the
    // class's own record goes into none of them.
    if (info.code != subtype.code) continue;
    IGPSubtypeFieldInfoPtr entry;
    RETURN_IF_FAILED(CreateObject(kGPSubtypeFieldInfoClass, &entry));
    RETURN_IF_FAILED(entry->put_FieldName(info.fieldName));
    RETURN_IF_FAILED(entry->put_DefaultValue(info.defaultValue));
    RETURN_IF_FAILED(entry->put_DomainName(info.domainName));
    RETURN_IF_FAILED(entries->Add(entry));
  }
  RETURN_IF_FAILED(description->putref_FieldInfos(entries));
  return Answer(made, description);
}

/// Links the class's item to the items of the domains that the records name, each once.
HRESULT LinkToDomains(IWorkspace* workspace, const GUID& classItemId,
                      const SubtypeFieldInfos& infos, const Subtypes& subtypes) {
  std::vector<String> linked;
  for (const SubtypeFieldInfo& info : infos) {
    // Names are compared without regard to case, so "Zone" and "ZONE" lead to one lookup and one
    // link.
    if (info.domainName.IsEmpty() || IndexOfNoCase(linked, info.domainName) >= 0) continue;
    // A record whose code belongs to none of the subtypes ends up in no description, so its domain
    // is not used by the class and gets no link.
    const bool ofACopiedSubtype = std::ranges::any_of(
        subtypes, [&](const Subtype& subtype) { return subtype.code == info.code; });
    if (!ofACopiedSubtype) continue;
    GUID domainId{};
    // The name looked up is the one the target uses, which is why the records are renamed before
    // they reach the writers. A failure here ends the copy before the class's definition is
    // written.
    RETURN_IF_FAILED(KivCatalogUtil::GetDomainID(workspace, info.domainName, &domainId));
    RETURN_IF_FAILED(KivCatalogUtil::LinkClassToDomainOnce(workspace, classItemId, domainId));
    linked.emplace_back(info.domainName);
  }
  return S_OK;
}

// ---- Names in the target

/// The names that the target gives the fields that it does not accept as they are.
HRESULT FixFieldNames(IWorkspace* target, const SubtypeFieldInfos& infos,
                      std::map<String, String>& fixedNames) {
  // The target's naming rules are applied by its own field checker. It is given a throwaway set of
  // text fields, one for each distinct name, and the names that it corrects are collected; the
  // field type plays no part in the result.
  const IFieldsEditPtr fields = MakeFields();
  std::vector<String> names;
  for (const SubtypeFieldInfo& info : infos) {
    if (std::ranges::find(names, String(info.fieldName)) != names.end()) continue;
    // The list of names and the set of fields grow together, so that a position in one is the same
    // position in the other. The checker reports errors by that position.
    names.emplace_back(info.fieldName);
    RETURN_IF_FAILED(fields->AddField(MakeField(info.fieldName, qeltFieldTypeString)));
  }
  IFieldCheckerPtr checker;
  RETURN_IF_FAILED(CreateObject(kFieldCheckerClass, &checker));
  RETURN_IF_FAILED(checker->putref_ValidateWorkspace(target));
  IEnumFieldErrorPtr errors;
  IFieldsPtr fixed;
  RETURN_IF_FAILED(checker->Validate(fields, &errors, &fixed));
  return ForEach(errors, [&](IFieldError* error) {
    const int32_t index = ValueOf(error, &IFieldError::get_FieldIndex, -1);
    // An error whose index cannot be read counts as -1 and is passed over, as is one outside the
    // list.
    if (index < 0 || index >= std::ssize(names)) return;
    // If the checker objects to the third name, index 2 leads to the source's name in the list and
    // to its replacement in the corrected fields. Names without an error get no entry.
    fixedNames[names[index]] = NameOf(FieldAt(fixed, index));
  });
}

HRESULT RenameForTarget(IWorkspace* target, IEnumNameMapping* mappings, SubtypeFieldInfos& infos) {
  std::map<String, String> fixedNames;
  RETURN_IF_FAILED(FixFieldNames(target, infos, fixedNames));
  // Each record is changed on its own, so the direction of the walk does not affect the result.
  for (auto info = infos.rbegin(); info != infos.rend(); ++info) {
    if (const auto fixed = fixedNames.find(String(info->fieldName)); fixed != fixedNames.end()) {
      info->fieldName = BString(fixed->second);
    }
    if (info->domainName.IsEmpty() || !mappings) continue;
    INameMappingPtr mapping;
    // A domain without a mapping keeps its name here and is not an error.
    if (mappings->FindNameMapping(info->domainName, &mapping) != S_OK || !mapping) continue;
    const String targetName = TextOf(mapping, &INameMapping::get_TargetName);
    // A target name that differs only in case is not taken over: "Zone" mapped to "ZONE" stays
    // "Zone".
    if (!EqualsNoCase(targetName, info->domainName)) info->domainName = BString(targetName);
  }
  return S_OK;
}

}  // namespace

HRESULT ReadSubtypesEx(IWorkspace* workspace, int32_t classId, Subtypes& subtypes,
                       SubtypeFieldInfos& infos) {
  ICatalogItemPtr item;
  IDEKivTablePtr definition;
  RETURN_IF_FAILED(KivCatalogUtil::ReadDefinitionOfDataset(workspace, classId, &item, &definition));
  IArrayPtr descriptions;
  RETURN_IF_FAILED(definition->get_Subtypes(&descriptions));
  if (CountOf(descriptions) == 0) return S_OK;

  // The class's own record comes first. Its default is made a double so that the older tables
  // store it in the number column: a default subtype code of 3 becomes {-1, subtype field, 3.0, no
  // domain}.
  infos.Add(
      {-1,
       BString(TextOf(definition, &IDEKivTable::get_SubtypeFieldName)),
       Variant(static_cast<double>(ValueOf(definition, &IDEKivTable::get_DefaultSubtypeCode))),
       {}});
  return ForEachElement<IGPSubtype>(descriptions, [&](IGPSubtype* subtype) {
    const int32_t code = ValueOf(subtype, &IGPSubtype::get_SubtypeCode);
    subtypes.Add({BString(TextOf(subtype, &IGPSubtype::get_SubtypeName)), code});
    return ForEachElement<IGPSubtypeFieldInfo>(
        ObjectOf(subtype, &IGPSubtype::get_FieldInfos), [&](IGPSubtypeFieldInfo* entry) {
          // The value starts out empty, which stands for no default.
          Variant value;
          entry->get_DefaultValue(&value);
          infos.Add({code, BString(TextOf(entry, &IGPSubtypeFieldInfo::get_FieldName)),
                     std::move(value),
                     BString(TextOf(entry, &IGPSubtypeFieldInfo::get_DomainName))});
        });
  });
}

HRESULT WriteSubtypesEx(IWorkspace* workspace, int32_t classId, const Subtypes& subtypes,
                        const SubtypeFieldInfos& infos) {
  if (subtypes.empty()) return S_OK;
  ICatalogItemPtr item;
  IDEKivTablePtr definition;
  RETURN_IF_FAILED(KivCatalogUtil::ReadDefinitionOfDataset(workspace, classId, &item, &definition));
  GUID itemId{};
  RETURN_IF_FAILED(item->get_UUID(&itemId));
  IArrayPtr descriptions;
  RETURN_IF_FAILED(definition->get_Subtypes(&descriptions));
  // A definition may have no list of subtypes yet. When it has one, the new descriptions join that
  // list.
  if (!descriptions) descriptions = MakeArray();
  if (!descriptions) return E_FAIL;

  // Only the default code is taken from the class's own record; the name of the subtype field in
  // it is not written here. Without such a record the definition keeps the default code it has.
  if (const auto own = std::ranges::find(infos, -1, &SubtypeFieldInfo::code); own != infos.end()) {
    RETURN_IF_FAILED(definition->put_DefaultSubtypeCode(own->defaultValue.AsInt32(0)));
  }
  RETURN_IF_FAILED(LinkToDomains(workspace, itemId, infos, subtypes));
  for (const Subtype& subtype : subtypes) {
    IGPSubtypePtr description;
    RETURN_IF_FAILED(MakeSubtypeDescription(subtype, infos, &description));
    RETURN_IF_FAILED(descriptions->Add(description));
  }
  RETURN_IF_FAILED(definition->putref_Subtypes(descriptions));
  // The changes above were made to the definition in memory, and this call stores them. The domain
  // links were stored earlier and remain if it fails.
  return KivCatalogUtil::WriteDefinition(workspace, item, definition);
}

HRESULT CopySubtypes(IWorkspace* source, IWorkspace* target, int32_t sourceClassId,
                     int32_t targetClassId, IEnumNameMapping* mappings) {
  Subtypes subtypes;
  SubtypeFieldInfos infos;
  RETURN_IF_FAILED(KivCatalogUtil::IsCatalogSchema(source)
                       ? ReadSubtypesEx(source, sourceClassId, subtypes, infos)
                       : ReadSubtypes(source, sourceClassId, subtypes, infos));
  // Leaves before any name is checked, so a source without subtypes does not touch the target.
  if (subtypes.empty()) return S_FALSE;
  // Has to come before either writer, since both store the names in the records as they find them.
  RETURN_IF_FAILED(RenameForTarget(target, mappings, infos));
  return KivCatalogUtil::IsCatalogSchema(target)
             ? WriteSubtypesEx(target, targetClassId, subtypes, infos)
             : WriteSubtypes(target, targetClassId, subtypes, infos);
}

}  // namespace morvath::KivCopyUtil
