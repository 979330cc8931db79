// The hook tables that statistics at support level 2 run against.

#include <optional>

#include "morvath/core/queries/query_names.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/queries/query_descriptions.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/queries/statistics_query.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/versions/versioned_object.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/regular_expression.h"
#include "morvath/sql/statistics/query_helpers.h"
#include "morvath/sql/statistics/statistics_session.h"

namespace morvath {
namespace {

// Null when the table isn't a versioned object. GetStatisticsHook compares the result with the
// version stored in a hook to tell whether that hook still fits.
IVersionPtr VersionOf(IUnknown* table) {
  IVersionPtr version;
  if (const IVersionedObjectPtr versioned(table); versioned) versioned->get_Version(&version);
  return version;
}

// The dataset's own name, with no view name or delimiters put in. Empty when the object isn't a
// dataset.
String NameOf(IUnknown* object) {
  BString name;
  if (const IDatasetPtr dataset(object); dataset) dataset->get_Name(&name);
  return String(name.View());
}

// Both must hold: an Oracle workspace and a table registered as versioned. Only then does the hook
// statement list its columns one by one, since "*" leaves no place for a cast.
bool CastsObjectIds(ITable* table) {
  return IsOracleDataset(IDatasetPtr(table)) && IsRegisteredAsVersioned(table);
}

/// Escapes every character that a regular expression reads as more than itself.
std::u16string Escaped(TextView text) {
  std::u16string escaped;
  for (const char16_t unit : text) {
    if (std::u16string_view(u"\\^$.|?*+()[]{}").find(unit) != std::u16string_view::npos) {
      escaped.push_back(u'\\');
    }
    escaped.push_back(unit);
  }
  return escaped;
}

/// The name, each part of it bare, between double quotes or between backquotes, as SQL spells a
/// reserved word.
std::u16string NamePattern(TextView name) {
  // For the name T.NAME this gives (?:T|"T"|`T`)\.(?:NAME|"NAME"|`NAME`). Each part chooses its
  // own spelling, so T."NAME" matches as well.
  std::u16string pattern;
  for (size_t start = 0;;) {
    const size_t dot = name.find(u'.', start);
    // For the last part dot is npos, and the huge length that results is cut by substr to the rest
    // of the name.
    const std::u16string part = Escaped(name.substr(start, dot - start));
    pattern.append(u"(?:").append(part).append(u"|\"").append(part).append(u"\"|`");
    pattern.append(part).append(u"`)");
    if (dot == TextView::npos) return pattern;
    pattern.append(u"\\.");
    start = dot + 1;
  }
}

/// Puts the alias in place of each whole qualified name outside string literals.
String ReplaceQualifiedName(const String& text, TextView name, TextView alias) {
  // The name stands between the start or end of the text, a blank or one of ( ) * + = , < > . "
  // and, outside literals, is never touched by a quote.
  static constexpr std::u16string_view kBoundary = u"(^|[\\s()*+=,<>.\"])";
  // The character before the name is captured and put back through $1, while the one after it is
  // only looked at. In "T.A,T.B" the comma thus stays available as the leading boundary of the
  // second name.
  const std::u16string pattern =
      std::u16string(kBoundary) + NamePattern(name) + u"(?=$|[\\s()*+=,<>.\"])";
  const RegularExpression regex(pattern, RegularExpression::Grammar::kPerl, true);
  String format = u"$1";
  // A "$" in the alias is doubled, or the replacement would read it as the start of a group
  // reference.
  for (const char16_t unit : alias) format.append(unit == u'$' ? u"$$" : std::u16string(1, unit));
  String result;
  size_t copied = 0;
  bool quoted = false;
  // The loop runs one step past the end so that the stretch after the last quote is copied too.
  // For T.A = 'T.A' the stretches are "T.A = ", rewritten, then "T.A", kept, then an empty one. A
  // doubled quote inside a literal closes and reopens it around an empty stretch, so the text
  // after it still counts as quoted.
  for (size_t at = 0; at <= text.size(); ++at) {
    if (at < text.size() && text[at] != u'\'') continue;
    // Only the stretch outside literals is rewritten.
    const TextView stretch = TextView(text).substr(copied, at - copied);
    if (quoted) {
      result.append(stretch);
    } else {
      const std::optional<String> replaced = regex.ReplaceAll(stretch, format);
      // When the expression fails on one stretch the whole text comes back unchanged, never half
      // rewritten.
      if (!replaced) return text;
      result.append(*replaced);
    }
    if (at < text.size()) result.push_back(u'\'');
    copied = at + 1;
    quoted = !quoted;
  }
  return result;
}

}  // namespace

// Hooks are cached under the table that the caller passes. A cached hook is used again only when
// the source is a versioned object and still has the version stored with the hook. For other
// sources the hook is built anew on each call, and the new one replaces the cached one.
HRESULT StatisticsSession::GetStatisticsHook(ITable* table, StatisticsSupportLevel level,
                                             StatisticsHook& hook) {
  if (!table) return E_INVALIDARG;
  if (level != StatisticsSupportQueryClass) return E_NOTIMPL;
  ITablePtr source, self;
  BString name;
  GetTablesAndName(table, level, &source, &self, &name);

  const auto cached = hooks_.find(TableKey{ITablePtr(table)});
  if (cached != hooks_.end() && IVersionedObjectPtr(source) &&
      IsSameObject(VersionOf(source), cached->second.sourceVersion)) {
    hook = cached->second;
    return S_OK;
  }
  // The build works on the table that GetTablesAndName hands back, but the result is stored under
  // the caller's table, because that is the key of the lookup above. A failed build returns before
  // anything is stored.
  RETURN_IF_FAILED(BuildStatisticsHook(self, level, hook));
  hooks_[TableKey{ITablePtr(table)}] = hook;
  return S_OK;
}

// Takes one of three ways: the source itself when it can answer statistics, a query class over the
// source, or a query class over a join. The name map is filled for a join alone, and an empty map
// later tells UpdateQueryFilter that there is nothing to rename.
HRESULT StatisticsSession::BuildStatisticsHook(ITable* table, StatisticsSupportLevel level,
                                               StatisticsHook& hook) {
  hook.hookTable = nullptr;
  hook.nameMap.clear();
  ITablePtr source, self;
  BString name;
  GetTablesAndName(table, level, &source, &self, &name);
  // The source of a join answering for itself would leave the destination's rows out.
  const IRelQueryTablePtr join(self);
  if (!join && ITableStatisticsQueryPtr(source)) {
    hook.hookTable = source;
    hook.sourceVersion = VersionOf(source);
    return S_OK;
  }

  // With "*" the object ids keep their stored type. When they need a cast, each column has to be
  // written out, here without a table alias and with the geometry kept.
  const String selectList = CastsObjectIds(self)
                                ? BuildHookSelectList(self, true, nullptr, nullptr, nullptr, true)
                                : String(u"*");
  const String statement = Format(u"SELECT %s FROM %s", selectList, SqlNameOf(source));
  const IQueryClassWorkspacePtr queryClasses(WorkspaceOf(self));
  if (!queryClasses) return E_NOTIMPL;
  IUnknownPtr described;
  RETURN_IF_FAILED(queryClasses->GetQueryDescription(statement, &described));
  const IQueryDescriptionPtr description(described);
  if (!description) return E_NOINTERFACE;

  // The statement described so far reads the source alone. For a join, the full SELECT and the
  // renamed fields are set on the same description, which therefore has to support the join
  // interface.
  if (join) {
    IFieldsPtr fields;
    const String joined = BuildHookQueryForJoin(join, hook.nameMap, &fields);
    const IQueryDescriptionJoinPtr joinDescription(description);
    if (!joinDescription) return E_NOINTERFACE;
    RETURN_IF_FAILED(joinDescription->SetJoinQuery(joined, fields));
  }
  BString idField;
  if (source) source->get_OIDFieldName(&idField);
  // In a join the id column goes by the alias that BuildHookSelectList gives to source columns:
  // OBJECTID becomes b_OBJECTID. The "b" here and the one in BuildHookQueryForJoin must stay the
  // same.
  description->put_ObjectIdColumn(join ? Format(u"%s_%s", u"b", idField.View())
                                       : String(idField.View()));
  ISpatialReferencePtr spatialReference;
  if (const IGeoDatasetPtr geoDataset(source); geoDataset) {
    geoDataset->get_SpatialReference(&spatialReference);
  }
  description->put_SpatialReference(spatialReference);

  qeltGeometryType shapeType = qeltGeometryNull;
  if (const IFeatureClassPtr featureClass(source); featureClass) {
    featureClass->get_ShapeType(&shapeType);
  }
  BString shapeColumn;
  description->get_ShapeColumn(&shapeColumn);
  if (shapeColumn.empty()) description->put_ShapeColumn(u"NULL");
  // Only a source with a geometry type of its own sets one. A multipatch is described as a
  // polygon; other types pass unchanged.
  if (shapeType != qeltGeometryNull) {
    RETURN_IF_FAILED(description->put_GeometryType(
        shapeType == qeltGeometryMultiPatch ? qeltGeometryPolygon : shapeType));
  }

  BString checkedName;
  // The class is opened under the name that this call hands back, not under the one passed in.
  queryClasses->CheckDatasetName(name.View(), description, &checkedName);
  // Stored for the cache test in GetStatisticsHook, which compares it with the source's version at
  // the next call.
  if (IVersionedObjectPtr(source)) hook.sourceVersion = VersionOf(source);
  return queryClasses->OpenQueryClass(checkedName.View(), description, &hook.hookTable);
}

// Returns the columns parted by commas. With the alias b, NAME becomes "b.NAME b_NAME" and a cast
// id becomes "CAST(b.OBJECTID AS INTEGER) AS b_OBJECTID"; without an alias the column stands
// alone. The name map and the field set are filled only when an alias is given and the workspace
// offers SQL syntax.
String StatisticsSession::BuildHookSelectList(ITable* table, bool castObjectIds,
                                              const char16_t* alias, NameMap* nameMap,
                                              IFields* fields, bool includeGeometry) {
  if (!table) return {};
  IFieldsPtr tableFields;
  table->get_Fields(&tableFields);
  int32_t count = 0;
  if (tableFields) tableFields->get_FieldCount(&count);
  IFieldPtr areaField, lengthField;
  if (const IFeatureClassPtr featureClass(table); featureClass) {
    featureClass->get_AreaField(&areaField);
    featureClass->get_LengthField(&lengthField);
  }
  const String tableName = NameOf(table);
  const ISQLSyntaxPtr syntax(WorkspaceOf(table));
  const String prefix = alias ? String(alias) : String();
  const IFieldsEditPtr addedFields(fields);

  String list;
  list.reserve(static_cast<size_t>(count) * 6);
  for (int32_t index = 0; index < count; ++index) {
    IFieldPtr field;
    if (FAILED(tableFields->get_Field(index, &field)) || !field) continue;
    // The area and length fields of a feature class are left out of the list. Either may be
    // missing, so each is tested for null before the comparison.
    if ((areaField && IsSameObject(field, areaField)) ||
        (lengthField && IsSameObject(field, lengthField))) {
      continue;
    }
    BString fieldName;
    field->get_Name(&fieldName);
    String column(fieldName.View());
    if (syntax) {
      BString database, owner, tablePart, columnPart;
      // Brings a qualified field name down to its column part, since the alias is put in front
      // later. A name that can't be parsed, or has no column part, is used whole.
      if (SUCCEEDED(syntax->ParseColumnName(column, &database, &owner, &tablePart, &columnPart)) &&
          !columnPart.empty()) {
        column = columnPart.View();
      }
    }
    qeltFieldType type = qeltFieldTypeInteger;
    field->get_Type(&type);
    // The join asks for geometry from its source only, so the joined rows carry no shape from the
    // destination.
    if (type == qeltFieldTypeGeometry && !includeGeometry) continue;

    // The names as the statement spells them: a reserved word, for one, is delimited.
    const String spelt = FdaCoreUtil::QueryFieldNameOf(table, column);
    String aliasName, aliased, cast;
    if (!prefix.empty()) aliasName = Format(u"%s_%s", prefix, column);
    const String speltAlias = FdaCoreUtil::QueryFieldNameOf(table, aliasName);
    if (!prefix.empty()) aliased = Format(u"%s.%s %s", prefix, spelt, speltAlias);
    if (type == qeltFieldTypeOID && castObjectIds) {
      // Without a prefix the cast column is named after itself, so the result has the same column
      // name as the table.
      cast = prefix.empty() ? Format(u"CAST(%s AS INTEGER) AS %s", spelt, spelt)
                            : Format(u"CAST(%s.%s AS INTEGER) AS %s", prefix, spelt, speltAlias);
    }
    if (!list.empty()) list.push_back(u',');
    list.append(!cast.empty() ? cast : !aliased.empty() ? aliased : spelt);

    // The key is the qualified name in upper case and the value is the undelimited alias, for
    // example OWNER.T.NAME to b_NAME. UpdateQueryFilter rewrites a filter's texts from these
    // pairs.
    if (nameMap && !aliasName.empty() && syntax) {
      BString qualified;
      syntax->QualifyColumnName(tableName, column, &qualified);
      (*nameMap)[ToUpper(qualified.View())] = BString(aliasName);
      if (addedFields) {
        IClonePtr copy;
        // A copy is renamed, because the field itself belongs to the table's own field set.
        if (const IClonePtr original(field); original && SUCCEEDED(original->Clone(&copy))) {
          if (const IFieldEditPtr edited(copy); edited && SUCCEEDED(edited->put_Name(aliasName))) {
            addedFields->AddField(IFieldPtr(copy));
          }
        }
      }
    }
  }
  return list;
}

// The source is always b and the destination c, as BuildJoinClause and BuildJoinCondition also
// write them. One name map and one field set serve both tables. A column NAME in each gives b_NAME
// and c_NAME, so the two stay apart. The caller owns the fields handed out.
String StatisticsSession::BuildHookQueryForJoin(IRelQueryTable* join, NameMap& nameMap,
                                                IFields** fields) {
  if (!join) return {};
  IFieldsPtr created = CreateObject<IFields>(kFieldsClass);
  ITablePtr source, destination;
  join->get_SourceTable(&source);
  join->get_DestinationTable(&destination);
  const String sourceName = SqlNameOf(source);
  const String list =
      BuildHookSelectList(source, CastsObjectIds(source), u"b", &nameMap, created, true) + u"," +
      BuildHookSelectList(destination, CastsObjectIds(destination), u"c", &nameMap, created, false);
  if (fields) *fields = created.Detach();
  return Format(u"SELECT %s FROM %s %s %s", list, sourceName, u"b", BuildJoinClause(join));
}

// Changes the filter in place, so a caller that needs the original must pass a copy. With
// OWNER.T.NAME mapped to b_NAME, the clause OWNER.T.NAME = 'x' becomes b_NAME = 'x'. An empty map
// gives S_FALSE before the filter is even looked at.
HRESULT StatisticsSession::UpdateQueryFilter(IQueryFilter* filter, const NameMap& nameMap,
                                             const KivCoreUtil::StringMap& referenced) {
  if (nameMap.empty()) return S_FALSE;
  if (!filter) return E_POINTER;
  String subFields = TextOf(filter, &IQueryFilter::get_SubFields);
  String where = TextOf(filter, &IQueryFilter::get_WhereClause);
  const IQueryFilterDefinitionPtr clauses(filter);
  String postfix = clauses ? TextOf(clauses, &IQueryFilterDefinition::get_PostfixClause) : String();
  for (const auto& entry : referenced.Entries()) {
    const auto found = nameMap.find(String(entry.key));
    // A referenced name that isn't in the map stays as it is written.
    if (found == nameMap.end()) continue;
    for (String* text : {&subFields, &where, &postfix}) {
      *text = ReplaceQualifiedName(*text, found->first, found->second.View());
    }
  }
  filter->put_SubFields(subFields);
  filter->put_WhereClause(where);
  if (clauses) clauses->put_PostfixClause(postfix);
  return S_OK;
}

}  // namespace morvath
