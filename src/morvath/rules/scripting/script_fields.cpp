/*
 * Works out which fields a script needs, in two ways. Before an engine is involved,
 * QueryFieldsForTamzo searches the script's text for function names and adds the fields that those
 * functions depend on, then expands the requested names; SetupQueryFilterForTamzo turns that list
 * into a query filter. With a script loaded in an engine, GetFieldsFromAttributeRule asks the
 * engine instead. The text search does not parse the script, so it may name a field more than the
 * script uses.
 */
#include "morvath/rules/scripting/script_fields.h"

#include <algorithm>
#include <array>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/scripting/script_engine.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/os/directory_cursor.h"

namespace morvath {
namespace {

// Function names here and below must be in upper case, because Calls compares them exactly with
// text that has been upper-cased.
constexpr std::array<TextView, 31> kGeometryFunctions = {u"AREA",
                                                         u"AREAGEODETIC",
                                                         u"BUFFER",
                                                         u"BUFFERGEODETIC",
                                                         u"CENTROID",
                                                         u"CLIP",
                                                         u"CONTAINS",
                                                         u"CROSSES",
                                                         u"CUT",
                                                         u"DIFFERENCE",
                                                         u"DISJOINT",
                                                         u"DISTANCE",
                                                         u"DISTANCEGEODETIC",
                                                         u"EQUALS",
                                                         u"EXTENT",
                                                         u"GEOMETRY",
                                                         u"INTERSECTION",
                                                         u"INTERSECTS",
                                                         u"ISSELFINTERSECTING",
                                                         u"LENGTH",
                                                         u"LENGTHGEODETIC",
                                                         u"MULTIPARTTOSINGLEPART",
                                                         u"MULTIPOINT",
                                                         u"OVERLAPS",
                                                         u"POLYLINE",
                                                         u"SETGEOMETRY",
                                                         u"SYMMETRICDIFFERENCE",
                                                         u"TOUCHES",
                                                         u"UNION",
                                                         u"WITHIN",
                                                         u"RELATE"};
constexpr TextView kAssociationFunction = u"FEATURESETBYASSOCIATION";
constexpr TextView kRelationshipFunction = u"FEATURESETBYRELATIONSHIPNAME";
constexpr std::array<TextView, 6> kDomainAndSubtypeFunctions = {
    u"DOMAIN", u"DOMAINCODE", u"DOMAINNAME", u"SUBTYPECODE", u"SUBTYPENAME", u"SUBTYPES"};

/// Whether the upper-cased text calls the function: its name, maybe blanks, then "(". The name may
/// end a longer one.
bool Calls(const std::u16string& text, TextView function) {
  // A name without a parenthesis does not end the search. In "AREA + AREA (X)" the match at 0 is
  // followed by "+", so the search goes on from 1, finds the match at 7, skips the blank and meets
  // "(". Comments and string literals in the script are searched like the rest.
  for (size_t at = text.find(function); at != std::u16string::npos;
       at = text.find(function, at + 1)) {
    size_t next = at + function.size();
    while (next < text.size() &&
           (text[next] == u' ' || text[next] == u'\t' || text[next] == u'\n' ||
            text[next] == u'\r' || text[next] == u'\f' || text[next] == u'\v')) {
      ++next;
    }
    if (next < text.size() && text[next] == u'(') return true;
  }
  return false;
}

bool CallsAny(const std::u16string& text, std::span<const TextView> functions) {
  return std::ranges::any_of(functions, [&](TextView function) { return Calls(text, function); });
}

// Keeps the spelling that came first. The check covers everything already in the list, so a
// wildcard does not add the object id a second time.
void AddName(TamzoKivUtils::FieldNames& names, TextView name) {
  const bool held = std::ranges::any_of(
      names, [&](const std::u16string& other) { return CompareNoCase(other, name) == 0; });
  if (!held) names.emplace_back(name);
}

// Applies to fields found through a wildcard. A geometry, blob or raster field named outright is
// still added, and the shape field also comes in when a geometry function is called.
bool IsFetchable(IField* field) {
  const qeltFieldType type = ValueOf(field, &IField::get_Type);
  return type != qeltFieldTypeGeometry && type != qeltFieldTypeBlob && type != qeltFieldTypeRaster;
}

// Collects this table's own key field from each relationship class it takes part in, in whatever
// role. The table's end is recognised by comparing dataset names without regard to case. If the
// table is not an object class, or its relationships can't be read, nothing is added.
void AddRelationshipKeys(ITable& table, TamzoKivUtils::FieldNames& names) {
  IEnumRelationshipClassPtr classes;
  const IObjectClassPtr objects(&table);
  if (!objects || FAILED(objects->get_RelationshipClasses(qeltRelRoleAny, &classes))) return;
  const String name = NameOf(IDatasetPtr(&table));
  ForEach(classes, [&](IRelationshipClass* relationship) {
    const auto nameOf = [](const IObjectClassPtr& end) { return NameOf(IDatasetPtr(end)); };
    if (CompareNoCase(nameOf(ObjectOf(relationship, &IRelationshipClass::get_OriginClass)), name) ==
        0) {
      names.emplace_back(TextOf(relationship, &IRelationshipClass::get_OriginPrimaryKey));
    }
    // This is a second test and not an else, since a class related to itself is both origin and
    // destination and needs the keys of both ends.
    if (CompareNoCase(nameOf(ObjectOf(relationship, &IRelationshipClass::get_DestinationClass)),
                      name) == 0) {
      // An attributed relationship keeps its foreign keys in a table of its own, so the
      // destination is matched by its primary key. Otherwise the destination's rows hold the
      // origin's foreign key themselves.
      names.emplace_back(FlagOf(relationship, &IRelationshipClass::get_IsAttributed)
                             ? TextOf(relationship, &IRelationshipClass::get_DestinationPrimaryKey)
                             : TextOf(relationship, &IRelationshipClass::get_OriginForeignKey));
    }
    return S_OK;
  });
}

}  // namespace

namespace TamzoKivUtils {

// Fields that the expression calls for go in before the requested ones, and what the caller
// already has in `names` stays. An empty expression matches no function, which leaves the object
// id and the requested names.
HRESULT QueryFieldsForTamzo(const FieldNames& requested, ITable* table, TextView expression,
                            FieldNames& names) {
  const IFieldsPtr fields = table ? ObjectOf(table, &ITable::get_Fields) : nullptr;
  if (table) {
    const IClassPtr objects(table);
    if (FlagOf(objects, &IClass::get_HasOID)) {
      names.emplace_back(TextOf(objects, &IClass::get_OIDFieldName));
    }
    // Script function names are matched in any case by upper-casing a copy; the expression itself
    // is left as it is.
    String upper(expression);
    upper.MakeUpper();
    if (Calls(upper, kAssociationFunction)) {
      const IClassExPtr globalIds(table);
      if (FlagOf(globalIds, &IClassEx::get_HasGlobalID)) {
        names.emplace_back(TextOf(globalIds, &IClassEx::get_GlobalIDFieldName));
      }
    }
    if (CallsAny(upper, kDomainAndSubtypeFunctions)) {
      const String subtypeField = TextOf(ISubtypesPtr(table), &ISubtypes::get_SubtypeFieldName);
      // A table without subtypes has no such field, and an empty name must not get into the list,
      // because each entry becomes a sub-field of the query.
      if (!subtypeField.empty()) names.emplace_back(subtypeField);
    }
    if (CallsAny(upper, kGeometryFunctions)) {
      if (const IFeatureClassPtr features{table}) {
        names.emplace_back(TextOf(features, &IFeatureClass::get_ShapeFieldName));
      }
    }
    if (Calls(upper, kRelationshipFunction)) AddRelationshipKeys(*table, names);
  }

  for (const std::u16string& name : requested) {
    // This is also true of an empty name, as all_of holds for an empty range. So "", "*" and "**"
    // all stand for every fetchable field.
    const bool onlyStars = std::ranges::all_of(name, [](char16_t unit) { return unit == u'*'; });
    const bool wildcard = name.find(u'*') != std::u16string::npos;
    if (!wildcard && !onlyStars) {
      AddName(names, name);
      continue;
    }
    // A pattern can be expanded only against a table's fields, so without them it is dropped.
    if (!fields) continue;
    ForEachField(fields, [&](int32_t, IField* field) {
      if (!IsFetchable(field)) return;
      const String fieldName = NameOf(field);
      // Adds the field's own name, never the pattern: "ROAD*" brings in ROAD_ID and ROAD_NAME.
      if (onlyStars || PathMatchSpecW(fieldName, name)) AddName(names, fieldName);
    });
  }
  return S_OK;
}

HRESULT SetupQueryFilterForTamzo(const FieldNames& requested, ITable* table, IQueryFilter** filter,
                                 TextView expression) {
  // Cleared before the arguments are checked, so a missing table also leaves the caller with a
  // null filter.
  if (filter) *filter = nullptr;
  if (!table || !filter) return E_POINTER;
  const auto made = CreateObject<IQueryFilter>(kQueryFilterClass);
  if (!made) return E_POINTER;
  FieldNames names;
  QueryFieldsForTamzo(requested, table, expression, names);
  for (size_t i = 0; i < names.size(); ++i) {
    // The first name replaces the sub-fields that the filter starts with, and the later ones
    // extend the list: OBJECTID is assigned, then SHAPE is added. With no names at all the filter
    // keeps its initial sub-fields.
    RETURN_IF_FAILED(i == 0 ? made->put_SubFields(names[i]) : made->AddField(names[i]));
  }
  return Answer(filter, made);
}

HRESULT GetAttributesFromPropertySet(IPropertySet* set, TextView key, FieldNames& names) {
  if (!set) return E_POINTER;
  std::vector<NamedValue> properties;
  RETURN_IF_FAILED(ReadAll(ObjectOf<IPropertySet>(PropertyOf(set, key)), properties));
  // Only the names are used, and the values are dropped. They are appended to what the list holds,
  // with no check for duplicates.
  for (const auto& [name, value] : properties) names.emplace_back(name);
  return S_OK;
}

HRESULT GetAttributesFromPropertySet(IPropertySet* set, TextView key, StringArray& names) {
  // Reading into a local list first means that a failure leaves the caller's array as it was.
  FieldNames found;
  RETURN_IF_FAILED(GetAttributesFromPropertySet(set, key, found));
  for (const auto& name : found) names.Add(String(name));
  return S_OK;
}

}  // namespace TamzoKivUtils

// The engine must have the script loaded already. The list is emptied before the arguments are
// checked, so old names don't survive a failure.
HRESULT AttributeRuleUtil::GetFieldsFromAttributeRule(ITamzoScriptEngine* engine, ITable* table,
                                                      TamzoKivUtils::FieldNames& names) {
  names.clear();
  if (!engine || !table) return E_POINTER;
  for (const TextView variable : {TextView(u"$feature"), TextView(u"$originalFeature")}) {
    IStringArrayPtr read;
    // A failure for one variable does not stop the other from being read, and the call still ends
    // in S_OK.
    if (FAILED(engine->GetFieldsReadByVariable(table, variable, &read)) || !read) continue;
    std::vector<String> fields;
    ReadAll(read, fields);
    for (const String& field : fields) {
      // A field read through both variables is listed once: "Status" from $feature and "STATUS"
      // from $originalFeature leave "Status".
      if (!field.empty()) AddName(names, field);
    }
  }
  // Uses the same comparison as AddName, so no two entries tie and the order does not depend on
  // how the engine reports them.
  std::ranges::sort(names, [](const std::u16string& a, const std::u16string& b) {
    return CompareNoCase(a, b) < 0;
  });
  return S_OK;
}

}  // namespace morvath
