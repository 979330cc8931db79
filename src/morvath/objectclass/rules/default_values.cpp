// The default values of a class's fields, for the class and for each of its subtypes.

#include "morvath/objectclass/rules/default_values.h"

#include <cmath>

#include "morvath/catalog/elements/definition_fields.h"
#include "morvath/catalog/per_kind/classes/field_info_records.h"
#include "morvath/catalog/per_kind/classes/field_records.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/default_validation.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/names/server_names.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/catalog/rule_schema_caches.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/data_elements/field_descriptions.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/indexes.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/class_metadata.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/rules/rules_rollback.h"
#include "morvath/objectclass/rules/subtypes.h"
#include "morvath/objectclass/schema/schema_edit.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/safe_array.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/message.h"
#include "morvath/platform/framework/time/datetime_format.h"

namespace morvath {
namespace {

// Reads, caches and writes the default values of a class's fields, keyed by subtype code and then
// by field name. Load fills the cache once, from the item definition under a catalog schema and
// otherwise from table rows overlaid by the field-information records. WriteDefaultValue loads
// first, changes storage, and only then brings the cache into step. The cache holds most numbers
// as double, so get_DefaultValue turns them back into the field's type. The FdbClass setters at
// the end check their input, call KeepRulesUntilRollback before they write, and broadcast the
// change once it has succeeded.
constexpr Message kDefaultValueRefused{
    3411, u"Name = %1, Subtype code = %2!d!, Field = %3, Default value = %4"};

/// How a refused default value reads in its message.
std::optional<String> TextOfValue(const VARIANT& value) {
  if (value.vt == VT_DATE) {
    const double day = value.date;
    // The range decides who writes the text. Day 45000.5 goes to the formatter, -200000 falls
    // through to the general conversion below, and -700000 or 2958466 gives the placeholder.
    if (day <= -657435 || day >= 2958466) return String(u"<?>");
    if (day >= -109205) return DatetimeFormat::VariantDateToDateString(day);
  }
  Variant text;
  // An empty optional means that the value has no text form; put_DefaultValue then puts only the
  // class's name in its message.
  if (FAILED(VariantChangeTypeEx(&text, value, LOCALE_USER_DEFAULT, 0, VT_BSTR))) return {};
  return String(TextOf(text));
}

/// The defaults of a definition's subtype or field, by the type of the class's field.
bool Takes(qeltFieldType type, const VARIANT& value) {
  // A mismatch is no error: StoreTyped skips the value and the load goes on, so a VT_I4 default on
  // a text field leaves no entry. The last branch takes several numeric types and dates alike,
  // because StoreTyped turns them all into a double.
  switch (type) {
    case qeltFieldTypeString:
      return value.vt == VT_BSTR;
    case qeltFieldTypeBigInteger:
      return value.vt == VT_I8;
    case qeltFieldTypeTimestampOffset:
      return value.vt == VT_UNKNOWN;
    case qeltFieldTypeXML:
      return value.vt == (VT_ARRAY | VT_UI1);
    default:
      return value.vt == VT_I2 || value.vt == VT_I4 || value.vt == VT_R4 || value.vt == VT_R8 ||
             value.vt == VT_DATE || value.vt == VT_I8 || value.vt == VT_UI1;
  }
}

}  // namespace

// ---- The cache

HRESULT ClassDefaultValues::Load() {
  // The flag, and not an empty cache, marks a finished load, so a class without defaults is not
  // read again on each call. Both loaders set it last, so a load that fails part way is tried
  // again.
  if (loaded) return S_OK;
  IFeatureWorkspacePtr workspace;
  RETURN_IF_FAILED(owner_.GetWorkspaceAs(&workspace));
  return InstantiateDefaultValues(workspace);
}

// Picks the source of the defaults. The table path needs a workspace with both ISQLSyntax and
// IWorkspaceSchemaImpl; a catalog schema is handled before that test and does not need them.
HRESULT ClassDefaultValues::InstantiateDefaultValues(IFeatureWorkspace* workspace) {
  if (KivCatalogUtil::IsCatalogSchema(workspace)) return InstantiateDefaultValuesEx(workspace);
  const IWorkspacePtr plain(workspace);
  if (!Supports<ISQLSyntax>(plain) || !Supports<IWorkspaceSchemaImpl>(plain)) return E_NOINTERFACE;

  const ColumnList columns = {c_fnDefaultValuesFieldName, c_fnDefaultValuesSubtype,
                              c_fnDefaultValuesDefaultString, c_fnDefaultValuesDefaultNumber};
  const auto load = [&](const SystemRow& row) {
    return LoadDefaultValue(
        row.Value(c_fnDefaultValuesFieldName), row.Value(c_fnDefaultValuesSubtype),
        row.Value(c_fnDefaultValuesDefaultString), row.Value(c_fnDefaultValuesDefaultNumber));
  };
  const int32_t classId = owner_.Identity().objectClassId;
  // Cached rows are asked for by class id, just as the query filters on it. LoadDefaultValue sees
  // no class id, so another class's rows would otherwise end up in this cache.
  if (const auto cached =
          SchemaCacheOf<IDefaultValuesSchemaCacheImpl>(plain, qeltSystemTableDefaultValues)) {
    ICursorPtr rows;
    RETURN_IF_FAILED(cached->GetRowsOfClass(classId, &rows));
    RETURN_IF_FAILED(ForEachSystemRow(rows, columns, load));
  } else {
    SystemTable defaults(plain, c_tnDefaultValues);
    RETURN_IF_FAILED(defaults.Select(
        {.columns = columns, .where = SqlEquals(c_fnDefaultValuesClassID, classId)}, load));
  }

  // The field-information records have the last word on the class's own defaults.
  for (const FieldInfoDefault& record : owner_.Metadata().fieldInfoDefaults) {
    // A record without a value leaves the table's entry alone. With one it replaces the entry
    // under code 0: a row that gives 5 and a record that gives 7 leave 7.0. Entries under other
    // codes are untouched.
    if (!record.value) continue;
    // Assigning through operator[] keeps a key that is already there, and keys match whatever
    // their case, so erasing first lets the entry take the record's spelling.
    DeleteFromDefaultValueCache(0, record.fieldName);
    if (const auto* text = std::get_if<String>(&*record.value)) {
      cache[0][record.fieldName] = *text;
    } else {
      cache[0][record.fieldName] = std::get<double>(*record.value);
    }
  }
  loaded = true;
  return S_OK;
}

// The field is looked up to prove that it exists and to learn its type; the cache key is the name
// as the row has it. Both lookups are judged by the index, which starts at -1, and the second runs
// only when the first finds nothing.
HRESULT ClassDefaultValues::LoadDefaultValue(const VARIANT& fieldName, const VARIANT& subtype,
                                             const VARIANT& text, const VARIANT& number) {
  const TextView name = TextOf(fieldName);
  int32_t index = -1;
  owner_.FindField(name, &index);
  if (index < 0) owner_.FindFieldIgnoringQualification(name, &index);
  if (index < 0) return kErrorFieldNotFound;

  const int32_t code = Variant(subtype).AsInt32();
  // The field's type picks the column: text fields read the string column, all others the number
  // column. If that column holds no usable value, no entry is made and the row still counts as
  // loaded.
  if (TypeOf(FieldAt(owner_.Fields().all, index)) == qeltFieldTypeString) {
    if (text.vt == VT_BSTR) cache[code][String(name)] = String(TextOf(text));
  } else if (const std::optional<double> value = ToDouble(number)) {
    cache[code][String(name)] = *value;
  }
  return S_OK;
}

// Works from the definition that the class already holds, so the workspace argument goes unused.
// Values pass through `place`, which finds the field's type, and then through StoreTyped.
HRESULT ClassDefaultValues::InstantiateDefaultValuesEx(IFeatureWorkspace*) {
  const IDEKivTablePtr definition(owner_.Identity().catalogDefinition);
  if (!definition) return FdaCoreUtil::ChainError(kErrorItemDefinitionUnreadable, IWorkspace2::kId);
  const IFieldsPtr& fields = owner_.Fields().all;
  const auto place = [&](int32_t code, TextView name, const VARIANT& value) -> HRESULT {
    // Null and empty values return before the field is looked up, so an entry without a default
    // cannot fail the load even when the class lacks its field.
    if (IsNullOrEmpty(value)) return S_OK;
    // The name is tried as given and then as QualifyColumnName writes it. The qualified form
    // serves the lookup only; the entry is filed under the name as given.
    int32_t index = IndexOfField(fields, name);
    if (index < 0) {
      BString qualified;
      ISQLSyntaxPtr syntax;
      owner_.GetWorkspaceAs(&syntax);
      if (syntax &&
          SUCCEEDED(syntax->QualifyColumnName(owner_.Identity().name, name, &qualified))) {
        index = IndexOfField(fields, qualified);
      }
    }
    if (index < 0) return kErrorFieldNotFound;
    return StoreTyped(code, name, TypeOf(FieldAt(fields, index)), value);
  };

  const IArrayPtr subtypes = ObjectOf(definition, &IDEKivTable::get_Subtypes);
  RETURN_IF_FAILED(ForEachElement<IGPSubtype>(subtypes, [&](IGPSubtype* subtype) {
    const int32_t code = ValueOf(subtype, &IGPSubtype::get_SubtypeCode);
    return ForEachElement<IGPSubtypeFieldInfo>(
        ObjectOf(subtype, &IGPSubtype::get_FieldInfos), [&](IGPSubtypeFieldInfo* entry) -> HRESULT {
          Variant value;
          RETURN_IF_FAILED(entry->get_DefaultValue(&value));
          return place(code, TextOf(entry, &IGPSubtypeFieldInfo::get_FieldName), value);
        });
  }));
  // Only a definition without subtypes has its fields' own defaults read. They go under code 0,
  // where WriteDefaultValue also keeps them for such a class.
  if (ValueOf(subtypes, &IArray::get_Count) == 0) {
    RETURN_IF_FAILED(ForEachField(ObjectOf(definition, &IDETable::get_Fields),
                                  [&](int32_t, IField* field) -> HRESULT {
                                    Variant value;
                                    RETURN_IF_FAILED(field->get_DefaultValue(&value));
                                    return place(0, NameOf(field), value);
                                  }));
  }
  loaded = true;
  return S_OK;
}

// Lets the field's type, and not the variant's alone, decide how a value is held. A VT_I8 default
// of 5 on a 32-bit integer field becomes 5.0 here, whereas Store would keep it as int64_t, and
// get_DefaultValue would then answer with a 64-bit variant.
HRESULT ClassDefaultValues::StoreTyped(int32_t code, TextView fieldName, qeltFieldType type,
                                       const VARIANT& value) {
  if (!Takes(type, value)) return S_OK;
  if (type == qeltFieldTypeString || type == qeltFieldTypeBigInteger ||
      type == qeltFieldTypeTimestampOffset || type == qeltFieldTypeXML) {
    Store(code, fieldName, value);
  } else {
    cache[code][String(fieldName)] = Variant(value).AsDouble();
  }
  return S_OK;
}

// operator[] makes an empty map for a code that has none. get_DefaultValue answers S_FALSE for an
// empty map just as for a missing code.
void ClassDefaultValues::DeleteFromDefaultValueCache(int32_t code, TextView fieldName) {
  cache[code].erase(String(fieldName));
}

// The variant's own type picks the form that is held: VT_I2 3 becomes 3.0, VT_I8 3 stays an
// int64_t. Any type without a case, null included, leaves the cache as it was, so a caller that
// replaces a value has to erase the old entry first.
void ClassDefaultValues::Store(int32_t code, TextView fieldName, const VARIANT& value) {
  const String name(fieldName);
  switch (value.vt) {
    case VT_BSTR:
      cache[code][name] = String(TextOf(value));
      break;
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
      cache[code][name] = Variant(value).AsDouble();
      break;
    // Kept apart from the doubles, which hold whole numbers exactly only up to 2^53:
    // 9007199254740993 would come back as 9007199254740992.
    case VT_I8:
      cache[code][name] = value.llVal;
      break;
    case VT_UNKNOWN:
      cache[code][name] = IUnknownPtr(value.punkVal);
      break;
    case VT_ARRAY | VT_UI1: {
      // The bytes are copied, so the entry does not depend on the variant's array after the call.
      const std::span<const uint8_t> bytes = BytesOf(value);
      cache[code][name] = std::vector<uint8_t>(bytes.begin(), bytes.end());
      break;
    }
    default:
      break;
  }
}

// Both change together: an emptied cache with the flag still set would pass for a class without
// defaults, and Load would not fill it again.
void ClassDefaultValues::ReleaseDefaultValues() {
  cache.clear();
  loaded = false;
}

// ---- Writing

HRESULT ClassDefaultValues::WriteDefaultValue(int32_t code, TextView fieldName, VARIANT value) {
  int32_t index = -1;
  RETURN_IF_FAILED(owner_.FindFieldEx(fieldName, &index));
  if (index < 0) return owner_.Refuse(kErrorFieldNotFound, ISubtypes::kId);
  const IFieldPtr field = FieldAt(owner_.Fields().all, index);
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(owner_.get_Workspace(&workspace));
  // The cache is filled before anything is written. This method ends by storing a single entry and
  // may set the flag, and in an unread cache that one entry would pass for the whole set.
  RETURN_IF_FAILED(Load());
  // The validator works on a copy, and everything below uses that copy, so whatever it changes
  // there reaches storage and cache alike.
  Variant converted(value);
  RETURN_IF_FAILED(KivCoreUtil::ValidateDefaultValue(field, converted, false));

  // These two flags give four ways to store. With subtypes the default goes into the definition's
  // subtype or into a table row; without them it goes into the definition's field or into a
  // field-information record.
  const bool hasSubtypes = owner_.Fields().subtype.Exists();
  const bool catalog = owner_.UsesItemCatalog();
  if (hasSubtypes && catalog) {
    RETURN_IF_FAILED(WriteDefaultValueEx(code, fieldName, converted));
  } else if (hasSubtypes) {
    // A null default for a field that takes no nulls is refused before the transaction starts, so
    // nothing has to be undone.
    const bool nullable = FlagOf(field, &IField::get_IsNullable);
    if (converted.IsNullOrEmpty() && !nullable) {
      return owner_.Refuse(kErrorNullValueNotAllowed, IValidation2::kId);
    }
    // The old row goes only with the new one, so that a refused write keeps the old default.
    SchemaEdit edit(owner_);
    RETURN_IF_FAILED(edit.StartTransaction());
    const int32_t classId = owner_.Identity().objectClassId;
    RETURN_IF_FAILED(KivCoreUtil::DeleteDefaultValue(workspace, classId, fieldName, code));
    // A null default is stored as the absence of a row: the delete above is then the whole change.
    if (!converted.IsNullOrEmpty()) {
      Variant text, number;
      // Splits the value over the string and number columns, the pair that LoadDefaultValue later
      // chooses between by the field's type.
      RETURN_IF_FAILED(KivCoreUtil::ConvertToHomogeneousVariants(converted, ToVariantBool(nullable),
                                                                 &text, &number));
      SystemTable defaults(workspace, c_tnDefaultValues);
      RETURN_IF_FAILED(defaults.Insert({{c_fnDefaultValuesClassID, Variant(classId)},
                                        {c_fnDefaultValuesFieldName, Variant(fieldName)},
                                        {c_fnDefaultValuesSubtype, Variant(code)},
                                        {c_fnDefaultValuesDefaultString, text},
                                        {c_fnDefaultValuesDefaultNumber, number}}));
    }
    RETURN_IF_FAILED(edit.Commit());
  } else if (catalog) {
    // The class's own default lives with the field: stored first, then cached.
    RETURN_IF_FAILED(WriteDefaultValueEx(code, fieldName, converted));
  } else {
    // The new default goes into a clone, so that WriteFieldInfoRecord gets the field both as it
    // was and as it will be, and a failed write leaves the live field alone.
    IFieldPtr copy;
    RETURN_IF_FAILED(CloneObject(field, &copy));
    RETURN_IF_FAILED(IFieldEditPtr(copy)->put_DefaultValue(converted));
    RETURN_IF_FAILED(KivCoreUtil::WriteFieldInfoRecord(
        workspace, &owner_, owner_.Identity().objectClassId, field, copy, false));
    // A load after ReleaseDefaultValues lays the metadata's records over the table's rows, so a
    // record left at the old value would bring the old default back.
    owner_.Metadata().NoteFieldInfoDefault(fieldName, converted);
  }

  // Without subtypes the class's own default is read under code 0, whatever code it came with.
  const int32_t cachedUnder = hasSubtypes ? code : 0;
  // Store makes no entry for null, so without this erase a cleared default would live on in the
  // cache.
  DeleteFromDefaultValueCache(cachedUnder, fieldName);
  Store(cachedUnder, fieldName, converted);
  // With subtypes the value belongs to one code and not to the field itself, so the live field is
  // left alone. put_DefaultSubtypeCode, which does want the field changed, sets it after this
  // returns.
  if (hasSubtypes) return S_OK;
  loaded = true;
  return IFieldEditPtr(field)->put_DefaultValue(converted);
}

// Changes the class's definition in memory and then persists it. Without a subtype field the
// default goes to the definition's field; with one it goes to the field's entry in the subtype of
// that code. The cache entry is only erased here, and WriteDefaultValue stores the new one.
HRESULT ClassDefaultValues::WriteDefaultValueEx(int32_t code, TextView fieldName,
                                                const VARIANT& value) {
  IDEKivTablePtr definition;
  RETURN_IF_FAILED(GetDefinitionPart(owner_, &definition));
  // A write that is refused leaves the definition as it was, or the next edit would store it; the
  // cache keeps its entry, which storage still holds.
  SchemaEdit edit(owner_);
  const auto persist = [&]() -> HRESULT {
    RETURN_IF_FAILED(edit.PersistAndCommit());
    DeleteFromDefaultValueCache(code, fieldName);
    return S_OK;
  };

  if (!owner_.Fields().subtype.Exists()) {
    const IFieldsPtr fields = ObjectOf(definition, &IDETable::get_Fields);
    const IFieldEditPtr defined(FieldNamed(fields, fieldName));
    if (!defined) return owner_.Refuse(kErrorFieldNotFound, ISubtypes::kId);
    RETURN_IF_FAILED(defined->put_DefaultValue(value));
    RETURN_IF_FAILED(KivCatalogUtil::UpdateFieldInIndexDefinitions(definition, defined));
    return persist();
  }

  IArrayPtr subtypes = ObjectOf(definition, &IDEKivTable::get_Subtypes);
  // A definition without subtypes gets its first one, holding just the code and this single entry.
  // The array itself is created only when the definition had none.
  if (ValueOf(subtypes, &IArray::get_Count) == 0) {
    IGPSubtypeFieldInfoPtr entry;
    RETURN_IF_FAILED(CreateObject(kGPSubtypeFieldInfoClass, &entry));
    RETURN_IF_FAILED(entry->put_FieldName(fieldName));
    RETURN_IF_FAILED(entry->put_DefaultValue(value));
    IGPSubtypePtr subtype;
    RETURN_IF_FAILED(CreateObject(kGPSubtypeClass, &subtype));
    RETURN_IF_FAILED(subtype->put_SubtypeCode(code));
    RETURN_IF_FAILED(subtype->putref_FieldInfos(MakeArray(std::vector<IUnknownPtr>{entry})));
    if (!subtypes) RETURN_IF_FAILED(CreateObject(kArrayClass, &subtypes));
    RETURN_IF_FAILED(subtypes->Add(subtype));
  } else {
    IGPSubtypePtr subtype;
    RETURN_IF_FAILED(ForEachElement<IGPSubtype>(subtypes, [&](IGPSubtype* each) {
      if (ValueOf(each, &IGPSubtype::get_SubtypeCode) != code) return S_OK;
      subtype = each;
      // The stop code is not a failure, so RETURN_IF_FAILED lets the method go on with the subtype
      // that was found.
      return kStopLoop;
    }));
    if (!subtype) return S_OK;
    const IArrayPtr entries = ObjectOf(subtype, &IGPSubtype::get_FieldInfos);
    IGPSubtypeFieldInfoPtr entry;
    RETURN_IF_FAILED(ForEachElement<IGPSubtypeFieldInfo>(entries, [&](IGPSubtypeFieldInfo* each) {
      // Names match whatever their case, as the cache's keys do, so a default for \"Height\"
      // updates the entry \"HEIGHT\" instead of adding a second one.
      if (!EqualsNoCase(TextOf(each, &IGPSubtypeFieldInfo::get_FieldName), fieldName)) return S_OK;
      entry = each;
      return kStopLoop;
    }));
    if (entry) {
      RETURN_IF_FAILED(entry->put_DefaultValue(value));
      RETURN_IF_FAILED(subtype->putref_FieldInfos(entries));
    } else {
      RETURN_IF_FAILED(CreateObject(kGPSubtypeFieldInfoClass, &entry));
      RETURN_IF_FAILED(entry->put_FieldName(fieldName));
      RETURN_IF_FAILED(entry->put_DefaultValue(value));
      // The new entry joins the existing array, so the subtype's entries for other fields stay.
      IArrayPtr extended = entries;
      if (!extended) RETURN_IF_FAILED(CreateObject(kArrayClass, &extended));
      RETURN_IF_FAILED(extended->Add(entry));
      RETURN_IF_FAILED(subtype->putref_FieldInfos(extended));
    }
  }
  // The array is handed back even when only one of its elements changed, so the edit reaches the
  // definition whether the getter gave out the held array or a copy.
  RETURN_IF_FAILED(definition->putref_Subtypes(subtypes));
  return persist();
}

// Deletes the code's rows from the table and then its entries from the cache. For a class in the
// item catalog only the cache changes here; DeleteDefaultValuesBySubtypeEx takes the subtype out
// of the definition.
HRESULT ClassDefaultValues::DeleteDefaultValuesBySubtype(int32_t code) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(owner_.get_Workspace(&workspace));
  RETURN_IF_FAILED(CheckNotOffline(owner_));
  if (!owner_.UsesItemCatalog()) {
    SystemTable defaults(workspace, c_tnDefaultValues);
    // Both conditions are needed: classes can use the same subtype codes, so the code alone would
    // delete other classes' defaults too.
    RETURN_IF_FAILED(defaults.Delete(SqlAnd(
        {SqlEquals(defaults.Column(c_fnDefaultValuesSubtype), code),
         SqlEquals(defaults.Column(c_fnDefaultValuesClassID), owner_.Identity().objectClassId)})));
  }
  RETURN_IF_FAILED(Load());
  return cache.erase(code) ? S_OK : S_FALSE;
}

// Removes the whole subtype from the definition, and its defaults go with it. A code that is not
// found removes nothing, yet the item is still persisted. The cache is not touched.
HRESULT ClassDefaultValues::DeleteDefaultValuesBySubtypeEx(IWorkspace*, int32_t code) {
  IDEKivTablePtr definition;
  RETURN_IF_FAILED(GetDefinitionPart(owner_, &definition));
  const IArrayPtr subtypes = ObjectOf(definition, &IDEKivTable::get_Subtypes);
  int32_t found = -1;
  RETURN_IF_FAILED(ForEachIndex(ValueOf(subtypes, &IArray::get_Count), [&](int32_t i) {
    IUnknownPtr element;
    subtypes->get_Element(i, &element);
    if (ValueOf(IGPSubtypePtr(element), &IGPSubtype::get_SubtypeCode, -1) != code) return S_OK;
    // The loop only notes the position; a removal inside it would change the count that
    // ForEachIndex was given.
    found = i;
    return kStopLoop;
  }));
  if (found >= 0) RETURN_IF_FAILED(subtypes->Remove(found));
  RETURN_IF_FAILED(definition->putref_Subtypes(subtypes));
  return owner_.UpdatePersistedCatalogItem();
}

// Answers in the type of the subtype field: code 3 comes back as VT_I2 for a small integer, VT_I4
// for an integer and VT_I8 for anything else. get_DefaultSubtypeCode accepts exactly these three.
HRESULT ClassDefaultValues::GetDefaultSubtypeCodeEx(TextView, VARIANT* value) {
  const IDEKivTablePtr definition(owner_.Identity().catalogDefinition);
  if (!definition) return E_FAIL;
  const int32_t code = ValueOf(definition, &IDEKivTable::get_DefaultSubtypeCode);
  switch (TypeOf(FieldAt(owner_.Fields().all, owner_.Fields().subtype.index))) {
    case qeltFieldTypeSmallInteger:
      return Answer(value, Variant(static_cast<int16_t>(code)));
    case qeltFieldTypeInteger:
      return Answer(value, Variant(code));
    default:
      return Answer(value, Variant(int64_t{code}));
  }
}

// The definition holds the code twice, as its default subtype code and as the default of the
// subtype field. Both are set before the single persist, so that storage does not see one without
// the other.
HRESULT ClassDefaultValues::PutDefaultSubtypeCodeEx(int32_t code, TextView fieldName) {
  IDEKivTablePtr definition;
  RETURN_IF_FAILED(GetDefinitionPart(owner_, &definition));
  // A code that storage refuses must not stay in the definition for the next edit to store.
  SchemaEdit edit(owner_);
  RETURN_IF_FAILED(definition->put_DefaultSubtypeCode(code));
  const IFieldsPtr fields = ObjectOf(definition, &IDETable::get_Fields);
  const int32_t position = IndexOfField(fields, fieldName);
  const IFieldEditPtr defined(FieldAt(fields, position));
  if (!defined) return owner_.Refuse(kErrorNoSubtypeField, ISubtypes::kId);
  RETURN_IF_FAILED(defined->put_DefaultValue(Variant(static_cast<double>(code))));
  RETURN_IF_FAILED(definition->putref_Fields(fields));
  RETURN_IF_FAILED(KivCatalogUtil::UpdateFieldInIndexDefinitions(definition, defined));
  return edit.PersistAndCommit();
}

// ---- ISubtypes and IClassSchemaEdit

HRESULT FdbClass::get_DefaultSubtypeCode(int32_t* code) {
  RETURN_IF_FAILED(Answer(code, 0));
  // S_FALSE is a success code, so a caller must compare with S_OK to tell a class without subtypes
  // from one whose default code is 0.
  if (!fields_->subtype.Exists()) return S_FALSE;
  BString name;
  RETURN_IF_FAILED(get_SubtypeFieldName(&name));
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  Variant value;
  const HRESULT read = workspace && UsesItemCatalog()
                           ? defaultValues_->GetDefaultSubtypeCodeEx(name, &value)
                           : get_DefaultValue(-1, name, &value);
  if (FAILED(read)) return read;
  // get_DefaultValue answers S_FALSE when no default is stored. That passes the FAILED test above
  // and is refused here.
  if (read != S_OK || (value.vt != VT_I2 && value.vt != VT_I4 && value.vt != VT_I8)) {
    return Refuse(kErrorSubtypeValueInvalid, ISubtypes::kId);
  }
  *code = value.AsInt32();
  return S_OK;
}

HRESULT FdbClass::put_DefaultSubtypeCode(int32_t code) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  if (!fields_->subtype.Exists()) return Refuse(kErrorNoSubtypeField, ISubtypes::kId);
  const IFieldPtr field = FieldAt(fields_->all, fields_->subtype.index);
  if (!field) return E_UNEXPECTED;
  const String name = NameOf(field);
  // Only a 16-bit field can be too narrow for the parameter. 40000 is refused here, because
  // narrowing it to int16_t on reading would give -25536; a wider field takes it.
  if (TypeOf(field) == qeltFieldTypeSmallInteger && (code < -32768 || code > 32767)) {
    return Refuse(kErrorSubtypeCodeInvalid, ISubtypes::kId);
  }
  const Variant value(static_cast<double>(code));
  // Has to come before the first change, since what it keeps must be the state from before.
  KeepRulesUntilRollback(*this);
  RETURN_IF_FAILED(UsesItemCatalog() ? defaultValues_->PutDefaultSubtypeCodeEx(code, name)
                                     : defaultValues_->WriteDefaultValue(-1, name, value));
  // Neither writer changes the live subtype field of a class with subtypes, so it takes the new
  // default here, once storage has accepted it.
  RETURN_IF_FAILED(IFieldEditPtr(field)->put_DefaultValue(value));
  BroadcastModified();
  return S_OK;
}

HRESULT FdbClass::get_DefaultValue(int32_t code, TextView fieldName, VARIANT* value) {
  if (!value) return E_POINTER;
  // The answer is null from here on, so each S_FALSE below comes with a null value, which
  // SetDomain2 passes on to its checks.
  RETURN_IF_FAILED(Answer(value, Variant::Null()));
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  RETURN_IF_FAILED(defaultValues_->Load());

  const auto subtype = defaultValues_->cache.find(code);
  // There is no fallback: a subtype without entries does not get the class's own default from code
  // 0.
  if (subtype == defaultValues_->cache.end()) return S_FALSE;
  String column(fieldName);
  // A qualified name is cut down to its column part, so owner.table.HEIGHT finds the entry HEIGHT.
  // When parsing fails or yields no column, the name is used as it came.
  if (const ISQLSyntaxPtr syntax{workspace}) {
    BString database, owner, table, plain;
    if (SUCCEEDED(syntax->ParseColumnName(fieldName, &database, &owner, &table, &plain)) &&
        !plain.empty()) {
      column = String(plain);
    }
  }
  const auto found = subtype->second.find(column);
  if (found == subtype->second.end()) return S_FALSE;

  const CachedDefault& cached = found->second;
  if (const auto* text = std::get_if<String>(&cached)) {
    return text->empty() ? S_FALSE : Answer(value, Variant(*text));
  }
  if (const auto* bytes = std::get_if<std::vector<uint8_t>>(&cached)) {
    return Answer(value, Variant::Bytes(*bytes));
  }
  if (const auto* object = std::get_if<IUnknownPtr>(&cached)) {
    return *object ? Answer(value, Variant(object->Get())) : S_FALSE;
  }
  if (const auto* big = std::get_if<int64_t>(&cached)) return Answer(value, Variant(*big));

  // The other four forms have returned by now, so a double is all that can be left. Only this form
  // needs the field, whose type decides how the number is answered.
  const double number = std::get<double>(cached);
  int32_t index = -1;
  RETURN_IF_FAILED(FindField(fieldName, &index));
  if (index < 0) return Refuse(kErrorFieldNotFound, ISubtypes::kId);
  switch (TypeOf(FieldAt(fields_->all, index))) {
    case qeltFieldTypeSmallInteger:
      // The fraction is dropped towards zero: 3.9 answers 3 and -3.9 answers -3.
      return Answer(value, Variant(static_cast<int16_t>(static_cast<int32_t>(std::trunc(number)))));
    case qeltFieldTypeInteger:
      return Answer(value, Variant(static_cast<int32_t>(std::trunc(number))));
    case qeltFieldTypeSingle:
      return Answer(value, Variant(static_cast<float>(number)));
    case qeltFieldTypeDouble:
      return Answer(value, Variant(number));
    case qeltFieldTypeDate:
    case qeltFieldTypeDateOnly:
    case qeltFieldTypeTimeOnly:
      return Answer(value, Variant::Date(number));
    default:
      return E_FAIL;
  }
}

HRESULT FdbClass::put_DefaultValue(int32_t code, TextView fieldName, const VARIANT& value) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  RETURN_IF_FAILED(subtypes_->CheckCode(code));
  int32_t index = -1;
  RETURN_IF_FAILED(FindField(fieldName, &index));
  if (index < 0) return Refuse(kErrorFieldNotFound, ISubtypes::kId);
  const IFieldPtr field = FieldAt(fields_->all, index);

  const auto refuse = [&] {
    const std::optional<String> text = TextOfValue(value);
    const String name = KivCoreUtil::GetUnQualifiedNameForServer(identity_.name);
    return FdaCoreUtil::ChainError(
        kErrorInvalidSubtypeValue, ISubtypes::kId,
        text ? FormatNumbered(kDefaultValueRefused, name, code, fieldName, *text) : name);
  };
  IDomainPtr domain;
  RETURN_IF_FAILED(get_Domain(code, fieldName, &domain));
  // get_Domain gives S_FALSE and a null pointer when no rule covers the field; then only the
  // field's own check applies.
  if (domain) {
    VARIANT_BOOL member = VARIANT_FALSE;
    RETURN_IF_FAILED(domain->MemberOf(value, &member));
    if (!member) return refuse();
  }
  VARIANT_BOOL valid = VARIANT_FALSE;
  RETURN_IF_FAILED(field->CheckValue(value, &valid));
  if (!valid) return refuse();
  KeepRulesUntilRollback(*this);
  RETURN_IF_FAILED(defaultValues_->WriteDefaultValue(code, fieldName, value));
  BroadcastModified();
  return S_OK;
}

// Changes the class's own default, under code 0, whether or not the class has subtypes;
// put_DefaultValue is the one that takes a subtype code.
HRESULT FdbClass::AlterDefaultValue(TextView fieldName, const VARIANT& value) {
  RETURN_IF_FAILED(CheckNotOffline(*this));
  int32_t index = -1;
  const HRESULT found = FindField(fieldName, &index);
  if (FAILED(found) || index < 0 || index == fields_->areaIndex || index == fields_->lengthIndex) {
    RETURN_IF_FAILED(FindFieldEx(fieldName, &index));
  }
  if (index < 0) return Refuse(kErrorFieldNotFound, IClassSchemaEdit5::kId);
  const IFieldPtr field = FieldAt(fields_->all, index);

  // This is the domain held by the field itself, not one that a subtype's rule names, which
  // put_DefaultValue asks for through get_Domain.
  if (const IDomainPtr domain = ObjectOf(field, &IField::get_Domain)) {
    VARIANT_BOOL member = VARIANT_FALSE;
    RETURN_IF_FAILED(domain->MemberOf(value, &member));
    if (!member) return Refuse(kErrorInvalidSubtypeValue, IClassSchemaEdit5::kId);
  }
  VARIANT_BOOL valid = VARIANT_FALSE;
  RETURN_IF_FAILED(field->CheckValue(value, &valid));
  if (!valid) return Refuse(kErrorInvalidSubtypeValue, IClassSchemaEdit5::kId);
  Variant converted(value);
  if (const HRESULT checked = KivCoreUtil::ValidateDefaultValue(field, converted, true);
      FAILED(checked)) {
    return Refuse(checked, IClassSchemaEdit5::kId);
  }

  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  // Loading after the write could lay older entries over the one stored below, so the cache is
  // filled first.
  RETURN_IF_FAILED(defaultValues_->Load());
  KeepRulesUntilRollback(*this);
  IFieldPtr copy;
  RETURN_IF_FAILED(CloneObject(field, &copy));
  RETURN_IF_FAILED(IFieldEditPtr(copy)->put_DefaultValue(converted));
  if (UsesItemCatalog()) {
    IDETablePtr definition;
    RETURN_IF_FAILED(GetDefinitionPart(*this, &definition));
    SchemaEdit edit(*this);
    RETURN_IF_FAILED(KivCatalogUtil::UpdateFieldInDefinition(definition, copy));
    RETURN_IF_FAILED(edit.PersistAndCommit());
  } else {
    RETURN_IF_FAILED(KivCoreUtil::WriteFieldInfoRecord(workspace, this, identity_.objectClassId,
                                                       field, copy, false));
    metadata_->NoteFieldInfoDefault(fieldName, converted);
  }
  defaultValues_->DeleteFromDefaultValueCache(0, fieldName);
  if (!converted.IsNullOrEmpty()) defaultValues_->Store(0, fieldName, converted);
  // The live field changes last, so a failed write leaves it with the default that it had.
  RETURN_IF_FAILED(IFieldEditPtr(field)->put_DefaultValue(converted));
  BroadcastModified();
  return S_OK;
}

}  // namespace morvath
