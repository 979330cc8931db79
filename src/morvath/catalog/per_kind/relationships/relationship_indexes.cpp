#include "morvath/catalog/per_kind/relationships/relationship_indexes.h"

#include <algorithm>
#include <span>
#include <vector>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/versions/versioned_object.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::KivCoreUtil {
namespace {

HRESULT IsIndexed(IClass& table, TextView fieldName, bool& indexed) {
  IIndexesPtr indexes;
  RETURN_IF_FAILED(table.get_Indexes(&indexes));
  IEnumIndexPtr holding;
  if (indexes) RETURN_IF_FAILED(indexes->FindIndexesByFieldName(fieldName, &holding));
  IIndexPtr first;
  indexed = holding && holding->Next(&first) == S_OK && first;
  return S_OK;
}

HRESULT ReadId(IClass* table, int32_t* id) {
  if (const IRelationshipClassPtr relationshipClass(table); relationshipClass) {
    return relationshipClass->get_RelationshipClassID(id);
  }
  const IObjectClassPtr objectClass(table);
  return objectClass ? objectClass->get_ObjectClassID(id) : E_NOINTERFACE;
}

HRESULT AddIndexUnlessIndexed(IClass* table, TextView name, std::span<const TextView> fieldNames,
                              bool unique) {
  if (!table) return E_INVALIDARG;
  bool indexed = false;
  RETURN_IF_FAILED(IsIndexed(*table, name, indexed));
  if (indexed) return S_OK;

  IFieldsPtr all;
  RETURN_IF_FAILED(table->get_Fields(&all));
  std::vector<IFieldPtr> fields;
  for (const TextView fieldName : fieldNames) {
    if (!fields.emplace_back(FieldNamed(all, fieldName))) return E_FAIL;
  }
  int32_t id = -1;
  RETURN_IF_FAILED(ReadId(table, &id));
  const IIndexEditPtr index = MakeIndex(Format(u"KIV_%d_%s", id, name), fields, unique);
  return index ? table->AddIndex(index) : REGDB_E_CLASSNOTREG;
}

}  // namespace

HRESULT CreateIndex(IClass* table, TextView fieldName, VARIANT_BOOL unique) {
  // The versions of one row share its values.
  const bool isUnique =
      unique && !FlagOf(IVersionedObjectPtr(table), &IVersionedObject::get_IsRegisteredAsVersioned);
  return AddIndexUnlessIndexed(table, fieldName, {&fieldName, 1}, isUnique);
}

HRESULT CreateIndex(IClass* table, const IndexDef& definition) {
  std::vector<TextView> fieldNames;
  for (const IndexFieldDef& field : definition.fields) fieldNames.push_back(field.name);
  return AddIndexUnlessIndexed(table, definition.name, fieldNames, definition.unique);
}

HRESULT CreateRelationshipIndexes(IRelationshipClass* relationshipClass) {
  if (!relationshipClass) return S_FALSE;
  using Class = IRelationshipClass;
  const IObjectClassPtr origin = ObjectOf(relationshipClass, &Class::get_OriginClass);
  const IObjectClassPtr destination = ObjectOf(relationshipClass, &Class::get_DestinationClass);
  const String originForeignKey = TextOf(relationshipClass, &Class::get_OriginForeignKey);
  HRESULT result = S_OK;
  const auto index = [&](IClass* table, TextView key, HRESULT harmless = S_OK) {
    const HRESULT created = key.empty() ? S_OK : CreateIndex(table, key, VARIANT_FALSE);
    if (FAILED(created) && created != harmless) result = S_FALSE;
  };

  index(origin, TextOf(relationshipClass, &Class::get_OriginPrimaryKey));
  const bool hasOwnTable =
      FlagOf(relationshipClass, &Class::get_IsAttributed) ||
      ValueOf(relationshipClass, &Class::get_Cardinality) == qeltRelCardinalityManyToMany;
  if (!hasOwnTable) {
    index(destination, originForeignKey);
    return result;
  }

  const ITablePtr ownTable(relationshipClass);
  index(ownTable, originForeignKey, kErrorIndexAlreadyExists);
  const String destinationPrimaryKey = TextOf(relationshipClass, &Class::get_DestinationPrimaryKey);
  const String destinationForeignKey = TextOf(relationshipClass, &Class::get_DestinationForeignKey);
  if (!destinationPrimaryKey.empty() && !destinationForeignKey.empty()) {
    index(destination, destinationPrimaryKey);
    index(ownTable, destinationForeignKey);
  }
  return result;
}

HRESULT IncrementSuffixedCounter(TextView text, String& next) {
  if (text.empty()) return E_UNEXPECTED;
  const size_t underscore = text.rfind(u'_');
  const int64_t counter =
      underscore == text.npos ? 0 : String(text.substr(underscore + 1)).AsLong();
  next = counter > 0 ? Format(u"%s_%d", text.substr(0, underscore), counter + 1) : text + u"_1";
  return S_OK;
}

HRESULT IsCompositeGlobalIDOIDIndex(IIndex* index, VARIANT_BOOL* isComposite) {
  if (!isComposite) return S_FALSE;
  const IFieldsPtr fields = ObjectOf(index, &IIndex::get_Fields);
  const bool recognised = FieldCountOf(fields) == 2 &&
                          Contains(ToUpper(NameOf(index)), u"UUID_OID_") &&
                          IndexOfFirstField(fields, qeltFieldTypeOID) >= 0 &&
                          IndexOfFirstField(fields, qeltFieldTypeGlobalID) >= 0;
  Answer(isComposite, recognised);
  return recognised ? S_OK : S_FALSE;
}

}  // namespace morvath::KivCoreUtil
