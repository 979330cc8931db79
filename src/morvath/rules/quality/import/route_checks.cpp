/*
 * Checks the imported rules that deal with routes: lines whose measures or heights are evaluated,
 * overlay events, and events placed along a route class. CheckMonotonicity gathers the results of
 * its conditions and combines them at the end, while CheckOverlayEvents and CheckEvents stop at
 * the first that fails. The first two ask the host's linear-referencing service about the class;
 * the third goes by the route class named in the parameters. CheckOverlayEvents has to resolve the
 * qualified fields before the search goal, which is matched against the field names collected
 * there. A list of names is written back only once all of it has been resolved.
 */
#include "morvath/rules/quality/import/route_checks.h"

#include <algorithm>
#include <vector>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_types.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/networks/route_networks.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/workspace/database_connection.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/services/service_locator.h"
#include "morvath/quality/utilities/decimal_parameters.h"
#include "morvath/quality/utilities/quality_names.h"
#include "morvath/quality/utilities/secondary_resources.h"
#include "morvath/quality/utilities/where_clause_comparisons.h"
#include "morvath/rules/quality/import/import_check_context.h"

namespace morvath::AttributeRuleUtil {
namespace {

constexpr TextView kEvaluationType = u"monotonicityevaluationtype";
constexpr TextView kNonMonotonicAsError = u"nonmonotonicaserror";
constexpr TextView kIgnoreDuplicateMeasure = u"ignoreduplicatemeasure";
constexpr TextView kIsRoute = u"islrsroute";
constexpr TextView kCalibratingMethod = u"calibratingmethod";
constexpr TextView kCalibrationOffset = u"calibrationoffset";
constexpr TextView kOverlayEventNames = u"SelectedOverlayEventNames";
constexpr TextView kQualifiedFields = u"QueryFullyQualifiedFields";
constexpr TextView kSearchGoal = u"searchgoal";
constexpr TextView kFeaturesToCompare = u"featurestocompare";

// Texts for Refuse. Those with '%s' go through Format first, which fills in a class or column
// name; the others are logged as they stand.
constexpr TextView kDuplicateMeasureOnlyForM =
    u"'ignoreduplicatemeasure=true' only in case of 'monotonicityevaluationtype=evaluatem' and "
    u"'nonmonotonicaserror=true'";
constexpr TextView kCalibrationNotDefined =
    u"One or more of the following is not defined: 'islrsroute', 'calibratingmethod', "
    u"'calibrationoffset'";
constexpr TextView kServiceNotFound =
    u"MivCore::FindService(__uuidof(ILocationReferencingSharedService), (void**)&ipLRSS) FAILED";
constexpr TextView kNetworkInfoFailed =
    u"ipLRSS->GetLrsInfoForNetwork(ipRouteTable, &lrsNetworkInfo) FAILED";
constexpr TextView kCalibrationOnPlainClass =
    u"One or more parameters set to invalid for a Non-LRS feature class: 'islrsroute', "
    u"'calibratingmethod', 'calibrationoffset'";
constexpr TextView kNotRouteParameter =
    u"The 'islrsroute' parameter is invalid for the LrsRoute feature class";
constexpr TextView kWrongCalibratingMethod =
    u"The 'calibratingmethod' parameter is invalid for this LrsRoute feature class";
constexpr TextView kWrongCalibrationOffset =
    u"The 'calibrationoffset' parameter is invalid for this LrsRoute feature class";
constexpr TextView kOverlayWithoutGlobalId =
    u"Attribute rules require Global ID field for Overlay Events '%s'";
constexpr TextView kOverlayNotFound =
    u"((ICatalogSearchPtr)ipKIVCatalog)->GetItemByName(KivCatalogUtil::CatalogTypeGUID("
    u"qeltDTFeatureClass), adjustedFullyQualifiedFCName, &ipCatalogItem) FAILED";
constexpr TextView kNoConnection = u"Failed to establish database connection information";
constexpr TextView kNoDatabaseKind = u"Failed to identify DBMS connection";
constexpr TextView kColumnNotParsed =
    u"ipSQLSyntax->ParseColumnName(BString((*fieldList)[i]), &db, &owner, &fcName, &unqName) "
    u"FAILED %s";
constexpr TextView kFieldClassNotFound =
    u"((ICatalogSearchPtr)ipKIVCatalog)->GetItemByName(KivCatalogUtil::CatalogTypeGUID("
    u"qeltDTFeatureClass), BString(fcName), &ipFeatureClassItem) FAILED";
constexpr TextView kFieldClassMissing = u"ipFeatureClassItem == nullptr";
constexpr TextView kNoTableInfo = u"(!ipDETable) || (!ipDETableInfo)";
constexpr TextView kNoInfoRecord =
    u"FAILED(ipDETableInfo->get_SupportsTableInfo(&supportsTableInfo)) || (VARIANT_FALSE == "
    u"supportsTableInfo)";
constexpr TextView kNoFieldInfos =
    u"FAILED(ipDETableInfo->get_FieldInfos(&ipFieldInfos)) || (!ipFieldInfos)";
constexpr TextView kFieldNotInInfos =
    u"!VettorUtilities::FieldExist(ipFieldInfos, BString(unqName))";
constexpr TextView kGoalNotParsed =
    u"FAILED(VettorUtilities::GetClausesListFromQuery(query, clauses))";
constexpr TextView kGoalFieldUnknown = u"iterator == unqualifiedResolvedFieldNames.cend()";
constexpr TextView kRoutesNotLines = u"The route class '%s' of the events is no polyline class";
constexpr TextView kNoGeometryDefinition = u"!ipFCImpl";
constexpr TextView kRoutesWithoutM = u"hasMs != VARIANT_TRUE";

/// What the linear-referencing service says of the route network of a class.
struct RouteNetwork {
  // Empty for a class without a route network. CalibrationFits then asks for quite different
  // parameters than for a route class.
  String name;
  String calibratingMethod;
  String calibrationOffset;
};

/// How much of the service's answer a check takes: any success, or S_OK alone.
enum class RouteAnswer { kSucceeded, kOk };

/// Asks the host's linear-referencing service; logs and answers false when it can't.
bool ReadRouteNetwork(ImportCheck& check, RouteAnswer taken, RouteNetwork& network) {
  ILocationReferencingSharedServicePtr service;
  if (FAILED(MivCore::FindService(ILocationReferencingSharedService::kId, &service))) {
    return check.Refuse(kServiceNotFound);
  }
  BString name, method, offset;
  const HRESULT answer = service->GetLrsInfoForNetwork(&check.Table(), &name, &method, &offset);
  // S_FALSE passes for kSucceeded and fails for kOk. CalibrationFits takes any success and lets
  // the network's name decide, while CheckOverlayEvents insists on S_OK.
  if (taken == RouteAnswer::kOk ? answer != S_OK : FAILED(answer)) {
    return check.Refuse(kNetworkInfoFailed);
  }
  // Set only on success, so a caller that gets false finds its network as it was.
  network = {String(name), String(method), String(offset)};
  return true;
}

/// Both offsets are numbers of 0 or more, and both are 0 or neither is.
bool OffsetsAgree(TextView given, TextView known) {
  // A text that is no number gives none and so disagrees. The size of the offsets does not matter,
  // only whether there is one at all: "0.5" agrees with "2", and "0" with "0.0", but "0" does not
  // agree with "2".
  const auto ours = VettorUtilities::StringToDouble(given);
  const auto theirs = VettorUtilities::StringToDouble(known);
  return ours && theirs && *ours >= 0 && *theirs >= 0 && (*ours == 0) == (*theirs == 0);
}

/// Every parameter that the route network contradicts is logged, not only the first.
bool CalibrationFits(ImportCheck& check, bool isRoute, TextView method, TextView offset) {
  RouteNetwork network;
  if (!ReadRouteNetwork(check, RouteAnswer::kSucceeded, network)) return false;
  if (network.name.empty()) {
    // Without a network there is nothing to compare with, so the class passes only when it is not
    // called a route and both texts are empty.
    return (!isRoute && method.empty() && offset.empty()) || check.Refuse(kCalibrationOnPlainClass);
  }
  // Refuse logs and answers false, so the assignments below can clear this result but never set it
  // back to true.
  bool fits = isRoute || check.Refuse(kNotRouteParameter);
  if (method.empty() || !EqualsNoCase(method, network.calibratingMethod)) {
    fits = check.Refuse(kWrongCalibratingMethod);
  }
  if (offset.empty() || !OffsetsAgree(offset, network.calibrationOffset)) {
    fits = check.Refuse(kWrongCalibrationOffset);
  }
  return fits;
}

/// Finds the overlay event classes, each with a global id, and writes their names back as the
/// workspace knows them.
bool OverlayEventsExist(ImportCheck& check) {
  const auto list = check.Text(kOverlayEventNames);
  // The list is optional: a rule that names no overlay events passes this step.
  if (!list) return true;
  const GUID featureClassType = KivCatalogUtil::CatalogTypeGUID(qeltDTFeatureClass);
  std::vector<String> found;
  for (const String& name : VettorUtilities::SplitNameList(*list)) {
    ICatalogItemPtr item;
    String resolved;
    if (FAILED(VettorUtilities::FindCatalogItem(&check.Workspace(), featureClassType, name, &item,
                                                resolved))) {
      return check.Refuse(kOverlayNotFound);
    }
    if (!VettorUtilities::ItemHasGlobalID(item)) {
      return check.Refuse(Format(kOverlayWithoutGlobalId, resolved));
    }
    found.push_back(resolved);
  }
  // Reached only when all classes were found, so a refusal midway leaves the parameter as it was.
  check.Put(kOverlayEventNames, Join(found, u","));
  return true;
}

/// The field infos of the feature class of that name, as the catalog keeps them.
bool FieldInfosOfClass(ImportCheck& check, TextView className, IArrayPtr& infos) {
  ICatalogSearchPtr catalog;
  ICatalogItemPtr item;
  if (FAILED(KivCatalogUtil::GetCatalog(&check.Workspace(), &catalog)) ||
      FAILED(catalog->GetItemByName(KivCatalogUtil::CatalogTypeGUID(qeltDTFeatureClass), className,
                                    &item))) {
    return check.Refuse(kFieldClassNotFound);
  }
  // The search can succeed and still hand back no item, so null is tested and logged apart from a
  // failed call.
  if (!item) return check.Refuse(kFieldClassMissing);
  IUnknownPtr definition;
  item->get_Definition(&definition);
  // The one definition object has to offer both interfaces; lacking either, it is refused with the
  // same text.
  const IDETablePtr table(definition);
  const IDETableInfoPtr record(definition);
  if (!table || !record) return check.Refuse(kNoTableInfo);
  VARIANT_BOOL isRecord = VARIANT_FALSE;
  if (FAILED(record->get_SupportsTableInfo(&isRecord)) || !isRecord) {
    return check.Refuse(kNoInfoRecord);
  }
  if (FAILED(record->get_FieldInfos(&infos)) || !infos) return check.Refuse(kNoFieldInfos);
  return true;
}

/// Whether the feature class of that name has the field. The catalog keeps no record of a field
/// that says no more than its name and type, so the class itself is asked too.
bool ClassHasField(ImportCheck& check, TextView className, TextView field) {
  const IFeatureWorkspacePtr classes(&check.Workspace());
  IFeatureClassPtr opened;
  // A class that can't be opened counts as one without the field. Nothing is logged here, since
  // QualifiedFieldsExist writes the refusal.
  return classes && SUCCEEDED(classes->OpenFeatureClass(className, &opened)) && opened &&
         VettorUtilities::FieldExists(ObjectOf(opened, &IFeatureClass::get_Fields), field);
}

/// Finds the classes of the qualified fields, and writes the fields back as the workspace
/// qualifies them. `fieldNames` receives the fields without qualification.
bool QualifiedFieldsExist(ImportCheck& check, std::vector<String>& fieldNames) {
  const auto list = check.Text(kQualifiedFields);
  // Without the list, fieldNames stays empty, and SearchGoalUsesFields then refuses a goal that
  // holds any comparison.
  if (!list) return true;
  const IDatabaseConnectionViewPtr connection(&check.Workspace());
  if (!connection) return check.Refuse(kNoConnection);
  // The value itself is not needed. Reading it shows that the workspace can tell which kind of
  // database it is connected to.
  int32_t kind = 0;
  if (FAILED(connection->get_DatabaseKind(&kind))) return check.Refuse(kNoDatabaseKind);
  const ISQLSyntaxPtr syntax(&check.Workspace());
  std::vector<String> qualified;
  for (const String& name : VettorUtilities::SplitNameList(*list)) {
    BString database, owner, className, field;
    // The syntax is tested for null here and not before the loop, so its absence matters only when
    // there is a name to parse, and the log can show that name.
    if (!syntax || FAILED(syntax->ParseColumnName(name, &database, &owner, &className, &field))) {
      return check.Refuse(Format(kColumnNotParsed, name));
    }
    IArrayPtr infos;
    if (!FieldInfosOfClass(check, className.View(), infos)) return false;
    // A field is refused only when both sources lack it. The class is opened only after the
    // catalog's infos have failed to show the field.
    if (!VettorUtilities::ContainsItemNamed(infos, field.View()) &&
        !ClassHasField(check, className.View(), field.View())) {
      return check.Refuse(kFieldNotInInfos);
    }
    // The bare name is kept for SearchGoalUsesFields, which compares it with the field of each
    // clause, while the parameter gets the qualified form. For a column such as
    // db.owner.roads.speed the bare name would be speed.
    fieldNames.emplace_back(field.View());
    String requalified;
    if (FAILED(VettorUtilities::ReQualifyFieldName(name, &check.Workspace(), requalified))) {
      return false;
    }
    qualified.push_back(requalified);
  }
  // Written after the loop, so the parameter never holds a list that is only partly requalified.
  check.Put(kQualifiedFields, Join(qualified, u","));
  return true;
}

/// Every comparison of the search goal compares one of the fields.
bool SearchGoalUsesFields(ImportCheck& check, const std::vector<String>& fieldNames) {
  const auto goal = check.Text(kSearchGoal);
  if (!goal) return true;
  std::vector<QueryBuilderClause> clauses;
  if (FAILED(VettorUtilities::ExtractWhereClauseComparisons(*goal, clauses))) {
    return check.Refuse(kGoalNotParsed);
  }
  for (const QueryBuilderClause& clause : clauses) {
    // Case does not matter: with speed and lanes collected, a comparison of SPEED passes and one
    // of width is refused. A goal without comparisons never gets here and passes.
    if (std::ranges::none_of(
            fieldNames, [&](const String& name) { return EqualsNoCase(name, clause.field); })) {
      return check.Refuse(kGoalFieldUnknown);
    }
  }
  return true;
}

/// The parameter names a field of the table; a parameter that is missing or empty only when it
/// may be.
bool NamesFieldOf(ImportCheck& check, ITable& table, TextView key, bool required) {
  const auto name = check.NonEmptyText(key);
  // Missing and empty are treated alike: that passes for an optional key such as eventtorouteid
  // and fails for a required one. A name that is given has to exist in the table in both cases.
  if (!name) return !required;
  return VettorUtilities::FieldExists(ObjectOf(&table, &ITable::get_Fields), *name);
}

}  // namespace

/// The measures or heights that the evaluation reads are there.
bool EvaluationFits(ImportCheck& check, bool& byM) {
  const auto evaluation = check.NonEmptyText(kEvaluationType);
  // This tells which evaluation was asked for, even when the class has no measures, so
  // DuplicateMeasuresFit can judge its own parameters regardless of the class.
  byM = evaluation && EqualsNoCase(*evaluation, u"evaluatem");
  if (byM) return check.HasM();
  // A missing type fails, and so does any text other than evaluatem and evaluatez, whose case is
  // ignored.
  return evaluation && EqualsNoCase(*evaluation, u"evaluatez") && check.HasZ();
}

/// Duplicate measures may be passed over only where measures are evaluated and a measure that
/// does not grow is an error.
bool DuplicateMeasuresFit(ImportCheck& check, bool byM) {
  const auto asError = check.Boolean(kNonMonotonicAsError);
  const auto ignoreDuplicates = check.Boolean(kIgnoreDuplicateMeasure);
  // Both Booleans have to be present, even when they are false.
  if (!asError || !ignoreDuplicates) return false;
  // When duplicates are not ignored, the other settings don't matter. When they are, the rule
  // needs evaluatem together with nonmonotonicaserror=true; with evaluatez, for example, it is
  // logged and refused.
  return !*ignoreDuplicates || (byM && *asError) || check.Refuse(kDuplicateMeasureOnlyForM);
}

bool CheckMonotonicity(ImportCheck& check) {
  if (!check.Is(qeltGeometryPolyline)) return false;
  // Each condition is asked, and logged when it fails, whatever those before it answered.
  bool byM = false;
  // This has to come before DuplicateMeasuresFit, which needs the byM that it sets. The results
  // are stored because joining the calls with && would skip the later ones and what they log.
  const bool evaluationFits = EvaluationFits(check, byM);
  const bool duplicatesFit = DuplicateMeasuresFit(check, byM);
  const auto isRoute = check.Boolean(kIsRoute);
  const auto method = check.Text(kCalibratingMethod);
  const auto offset = check.Text(kCalibrationOffset);
  // An empty method or offset still counts as defined, which is why Text is used and not
  // NonEmptyText: a class without a route network has to give both as empty texts. When one of the
  // three is missing, the service is not asked.
  if (!isRoute || !method || !offset) return check.Refuse(kCalibrationNotDefined);
  const bool calibrationFits = CalibrationFits(check, *isRoute, *method, *offset);
  return evaluationFits && duplicatesFit && calibrationFits;
}

// A refusal does not undo an earlier write-back: the overlay event names may already be rewritten
// when a later step finds an unknown field or a shape without measures.
bool CheckOverlayEvents(ImportCheck& check) {
  if (!check.IsEnterprise() || !check.Is(qeltGeometryPolyline)) return false;
  RouteNetwork network;
  // What the network holds is not used here; it matters only that the service answers S_OK for the
  // class.
  if (!ReadRouteNetwork(check, RouteAnswer::kOk, network) || !OverlayEventsExist(check)) {
    return false;
  }
  std::vector<String> fieldNames;
  // The order matters: the first call fills fieldNames and the second reads it, and runs only when
  // the first has succeeded.
  if (!QualifiedFieldsExist(check, fieldNames) || !SearchGoalUsesFields(check, fieldNames)) {
    return false;
  }
  const IFieldPtr shape =
      check.FieldNamed(TextOf(check.FeatureClass(), &IFeatureClass::get_ShapeFieldName));
  if (!shape || !ObjectOf(shape, &IField::get_GeometryDef)) {
    return check.Refuse(kNoGeometryDefinition);
  }
  if (!check.HasM()) return check.Refuse(kRoutesWithoutM);
  return true;
}

bool CheckEvents(ImportCheck& check, qeltVettorRuleType type) {
  const bool lineEvents = check.Is(qeltGeometryPolyline);
  // A table fails here as well, because Is answers false without a feature class.
  if (!lineEvents && !check.Is(qeltGeometryPoint)) return false;
  // Type 33 alone demands lines with measures. The other types sent here, 32, 34 and 35, also take
  // points, and classes without measures.
  if (type == qeltVettorRuleType{33} && !(lineEvents && check.HasM())) return false;
  if (FAILED(VettorUtilities::VerifySecondaryResourceOnImport(
          &check.Workspace(), &check.Parameters(), check.FeatureClass(), {}))) {
    return false;
  }
  // Read after the verification, which is handed the same parameters, so that a name rewritten
  // there is the one opened below.
  const auto routeName = check.Text(kFeaturesToCompare);
  const std::vector<String> routeNames =
      VettorUtilities::SplitNameList(routeName.value_or(String()));
  const IFeatureWorkspacePtr tables(&check.Workspace());
  ITablePtr routes;
  // The empty list has to be ruled out first, because front() on an empty vector is undefined.
  // Only the first name is opened; any others play no part in the tests below.
  if (routeNames.empty() || !tables || FAILED(tables->OpenTable(routeNames.front(), &routes))) {
    return false;
  }
  // Events lie along routes, which are lines.
  if (ValueOf(IFeatureClassPtr(routes), &IFeatureClass::get_ShapeType) != qeltGeometryPolyline) {
    return check.Refuse(Format(kRoutesNotLines, routeNames.front()));
  }
  // Every event and route field must be named, the dates too. Only the route id where events end
  // belongs to events that may span routes, and is checked when given.
  const struct {
    // Borrowed, not owned: it points at the checked table or at routes, and both outlive the
    // array.
    ITable* table;
    TextView key;
    bool required;
  } fields[] = {
      {&check.Table(), u"eventfromrouteid", true},
      {&check.Table(), u"eventtorouteid", false},
      {&check.Table(), u"eventfrommeasure", true},
      {&check.Table(), u"eventtomeasure", true},
      {&check.Table(), u"eventfromdate", true},
      {&check.Table(), u"eventtodate", true},
      {routes, u"routeid", true},
      {routes, u"routefromdate", true},
      {routes, u"routetodate", true},
  };
  // Stops at the first field that fails. Eight of the nine names have to be given, for point
  // events as well as for lines, so a point class must name eventtomeasure too.
  return std::ranges::all_of(fields, [&](const auto& field) {
    return NamesFieldOf(check, *field.table, field.key, field.required);
  });
}

}  // namespace morvath::AttributeRuleUtil
