/*
 * Tests stretches of routes, overlaid with event tables, against a rule's search goal and records
 * the matches as failures and the remaining routes as passed. AddRule files rules by id and, under
 * their dataset, by the list of overlay names, so that rules with the same list share one
 * segmentation table. Execute reads the routes and events, BuildDynSegTable writes that table, and
 * TableEvaluation runs the group's rules on it as selects. The array of rule ids must be filled
 * before the reads, because it goes to them and the evaluation later looks rules up in it.
 */
#include "morvath/linearref/eventchecks/event_on_event_check.h"

#include <algorithm>
#include <array>
#include <exception>
#include <map>
#include <stdexcept>

#include "morvath/core/names/guid_strings.h"
#include "morvath/linearref/dynseg/dynseg_builder.h"
#include "morvath/linearref/dynseg/dynseg_table.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/enums/rule_types.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/quality/engine/check_factory.h"
#include "morvath/quality/manager/data_manager.h"
#include "morvath/quality/utilities/check_logging.h"
#include "morvath/quality/utilities/messages.h"
#include "morvath/quality/utilities/quality_names.h"
#include "morvath/quality/utilities/rule_parameters.h"
#include "morvath/quality/utilities/shape_buffers.h"
#include "morvath/quality/utilities/text_helpers.h"

namespace morvath {
namespace {

namespace Lrs = VettorLocationReferencing;

const VettorCheckRegistration<VettorEventOnEventCheck> kRegistration{{qeltVettorEventOnEvent}};

// The placeholders are filled by position from the map that BuildEventOnEventMessage builds. The
// line forms have one more value at the front, so their later numbers are one higher; a change of
// order here needs the same change there.
constexpr Message kMeetsGoal{
    3506,
    u"Route ID (%0) between measures %1 and %2 during time period %3 to %4 meets the search goal "
    u"%5."};
constexpr Message kLineMeetsGoal{3507,
                                 u"Route (%0) Line (%1) between measures %2 and %3 during time "
                                 u"period %4 to %5 meets the search goal %6."};
constexpr Message kMeetsInvertGoal{3508,
                                   u"Route ID (%0) between measures %1 and %2 during time period "
                                   u"%3 to %4 meets the invert search goal %5."};
constexpr Message kLineMeetsInvertGoal{3509,
                                       u"Route (%0) Line (%1) between measures %2 and %3 during "
                                       u"time period %4 to %5 meets the invert search goal %6."};
constexpr std::array kMessages{kMeetsGoal, kLineMeetsGoal, kMeetsInvertGoal, kLineMeetsInvertGoal};
// Registered at static initialization, because the messages are later formatted by their id alone.
[[maybe_unused]] const bool kMessagesRegistered = VettorUtilities::RegisterMessages(kMessages);

constexpr char16_t kPrefix[] = u"Error executing Event on Event check for : ";
/// The longest error text kept whole.
constexpr size_t kLongestText = 2000;

/// A text parameter; empty when it is missing, no text or empty.
String TextParameter(IPropertySet* parameters, TextView name) {
  Variant value;
  if (FAILED(parameters->GetProperty(name, &value)) || value.vt != VT_BSTR) return String();
  return String(BstrView(value.bstrVal));
}

/// A new object of the factory's class, asked for the interface; null when it can't be made.
template <class Interface>
ComPtr<Interface> MakeThrough(IClassFactory* factory) {
  ComPtr<Interface> made;
  if (!factory ||
      FAILED(factory->CreateInstance(nullptr, Interface::kId, reinterpret_cast<void**>(&made)))) {
    return nullptr;
  }
  return made;
}

/// Whether the array holds the id, from its first element on.
bool ArrayHolds(ILongArray* array, int32_t id) {
  int32_t count = 0;
  if (!array || FAILED(array->get_Count(&count))) return false;
  for (int32_t index = 0; index < count; ++index) {
    int32_t element = 0;
    // An element that can't be read is passed over and the search goes on.
    if (SUCCEEDED(array->get_Element(index, &element)) && element == id) return true;
  }
  return false;
}

// The cast prints the code as unsigned digits: E_FAIL gives 0x80004005.
String HexCode(HRESULT code) { return Format(u"0x%08X", static_cast<uint32_t>(code)); }

// Falls back to the name as given when there is no parser or it fails, so a caller still has a
// name to compare.
String BareTableName(const String& name) {
  const auto parser = CreateObject<IDatasetNameParser>(kServerNameParserClass);
  BString bare;
  if (!parser || FAILED(parser->GetUnqualifiedName(name, &bare))) return name;
  return String(bare.View());
}

// The flag picks the measure tolerance or the XY tolerance. A reference that offers none, or a
// failed read, gives 0 and no error.
double ToleranceOf(ISpatialReference* reference, bool measures) {
  const ISpatialReferenceToleranceInfoPtr tolerances(reference);
  double value = 0;
  if (!tolerances) return 0;
  if (FAILED(measures ? tolerances->get_MTolerance(&value) : tolerances->get_XYTolerance(&value))) {
    return 0;
  }
  return value;
}

String TrimRight(String text) {
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t' || text.back() == u'\r' ||
                           text.back() == u'\n')) {
    text.pop_back();
  }
  return text;
}

}  // namespace

/// The evaluation of one group's rules on its segmentation table.
class VettorEventOnEventCheck::TableEvaluation {
 public:
  // Keeps references and raw pointers to what it is given, so it must not outlive the arguments;
  // EvaluateRulesOnDynSegTable uses it as a local for one call.
  TableEvaluation(VettorEventOnEventCheck& check, const String& dataset, const String& table,
                  const Lrs::VettorLrsNetwork& network, ISpatialReference* reference,
                  ILongArray* ruleIds, VettorCheckRecorder& recorder)
      : ruleIds_(ruleIds),
        check_(check),
        dataset_(dataset),
        table_(table),
        network_(network),
        reference_(reference),
        recorder_(recorder) {}

  /// The failure of a query or of an error shape, which ends the run.
  HRESULT Run(const std::vector<IGPAttributeRule*>& rules) {
    // Set before the columns are searched, because the line name column is looked for on line
    // networks alone.
    lineNetwork_ = network_.IsLineNetwork();
    std::vector<VettorColumnDescription> fields;
    RETURN_IF_FAILED(check_.dataManager_->GetDatasetTableFields(BString(table_), true, fields));
    for (const auto& [position, name, type] : fields) {
      // The first column that matches wins, since the position is no longer negative afterwards.
      // An unset field name is skipped so that it matches nothing.
      if (routeNameColumn < 0 && !network_.RouteNameFieldName.empty() &&
          EqualsNoCase(name.View(), network_.RouteNameFieldName)) {
        routeNameColumn = position;
      }
      if (lineNetwork_ && lineNameColumn < 0 && !network_.LineNameFieldName.empty() &&
          EqualsNoCase(name.View(), network_.LineNameFieldName)) {
        lineNameColumn = position;
      }
    }
    // The group's own rules, each once: the table holds only the columns of its overlays.
    const int64_t start = SteadyMilliseconds();
    std::vector<int32_t> done;
    for (IGPAttributeRule* rule : rules) {
      const int32_t id = ReadRule(rule).ruleId;
      if (std::find(done.begin(), done.end(), id) != done.end()) continue;
      done.push_back(id);
      const auto record = check_.rulesById.find(id);
      // The record comes from the rules filed by AddRule, and its id must also be in the array
      // that the reads were made with.
      if (record == check_.rulesById.end() || !ArrayHolds(ruleIds_, id)) {
        VettorUtilities::AddLogMessage(u"Error fetching rules for overlayEvents .. Skipping.. ",
                                       start);
        // A throw here differs from a returned failure: Execute catches it, gives up this dataset
        // and goes on with the next, whereas a returned code ends the whole run.
        throw E_FAIL;
      }
      RETURN_IF_FAILED(RunRule(record->second));
    }
    return S_OK;
  }

 private:
  // The matching rows of one route, gathered until the object id changes and then written as a
  // single error.
  struct Group {
    int64_t objectId = -1;
    GUID globalId{};
    String text;
    IGeometryCollectionPtr shapes;
  };

  // Selects the rows that meet the goal and gathers neighbouring rows with the same object id into
  // one error. Rows are taken in the order the cursor gives them, so the rows of a route are
  // joined as long as they are adjacent.
  HRESULT RunRule(const VettorEventOnEventRule& rule) {
    // The parentheses make NOT cover the whole goal: A = 1 OR B = 2 becomes NOT (A = 1 OR B = 2).
    // The same text serves the select, the message and the search for passed routes, which keeps
    // the three in agreement.
    const String where =
        rule.invertRelation ? String(u" NOT (" + rule.searchGoal + u")") : rule.searchGoal;
    std::shared_ptr<VettorSelectCursor> cursor;
    RETURN_IF_FAILED(check_.dataManager_->SelectRows(table_, cursor, where, {}));
    Group group;
    RETURN_IF_FAILED(NewAccumulator(group));
    bool firstRow = true;
    // Set again with each row's message, but it depends just on the inversion and the network
    // kind, so it stays the same throughout one rule.
    int32_t code = 0;
    for (;;) {
      const HRESULT stepped = cursor->Next();
      // The end of the rows is a success code, so the failure test below would not stop the loop.
      if (stepped == S_FALSE) break;
      RETURN_IF_FAILED(stepped);
      String routeId, fromDate, toDate, routeName, lineName, fromMeasure, toMeasure;
      // The first eight columns are read by fixed position: route id, from date, to date, from
      // measure, to measure, shape, object id and global id. A change in the layout of the
      // segmentation table must be matched here.
      RETURN_IF_FAILED(ReadText(*cursor, 0, routeId));
      RETURN_IF_FAILED(ReadText(*cursor, 1, fromDate));
      RETURN_IF_FAILED(ReadText(*cursor, 2, toDate));
      RETURN_IF_FAILED(ReadMeasure(*cursor, 3, fromMeasure));
      RETURN_IF_FAILED(ReadMeasure(*cursor, 4, toMeasure));
      IGeometryPtr shape;
      RETURN_IF_FAILED(ReadShape(*cursor, shape));
      int64_t objectId = 0;
      RETURN_IF_FAILED(cursor->GetInteger64(6, &objectId));
      String globalIdText;
      RETURN_IF_FAILED(ReadText(*cursor, 7, globalIdText));
      if (routeNameColumn >= 0) RETURN_IF_FAILED(ReadText(*cursor, routeNameColumn, routeName));
      if (lineNameColumn >= 0) RETURN_IF_FAILED(ReadText(*cursor, lineNameColumn, lineName));
      String message;
      BuildEventOnEventMessage(rule.invertRelation, lineNetwork_, routeId, routeName, lineName,
                               fromDate, toDate, fromMeasure, toMeasure, where, code, message);
      // The group is closed before the current row is added, so the row's message and shape go to
      // the new route.
      if (!firstRow && objectId != group.objectId) {
        RETURN_IF_FAILED(CloseGroup(rule, group, code));
        group.text.clear();
        // A fresh collection is needed; otherwise the shapes of the previous route would enter the
        // union of this one.
        RETURN_IF_FAILED(NewAccumulator(group));
      }
      group.text += message + u" , ";
      firstRow = false;
      group.objectId = objectId;
      group.globalId = VettorUtilities::StringToGuid(globalIdText);
      // A row without a shape adds none.
      if (shape) RETURN_IF_FAILED(group.shapes->AddGeometry(shape));
    }
    // The last group has no following row to close it. An empty text means that no row matched,
    // and then no error is written.
    if (!group.text.empty()) RETURN_IF_FAILED(CloseGroup(rule, group, code));
    return RecordValidated(rule, where);
  }

  HRESULT NewAccumulator(Group& group) {
    group.shapes = MakeThrough<IGeometryCollection>(check_.collectionFactory_);
    if (!group.shapes) return E_FAIL;
    if (const IGeometryPtr bag{group.shapes}) bag->putref_SpatialReference(reference_);
    return S_OK;
  }

  static HRESULT ReadText(const VettorSelectCursor& cursor, int32_t column, String& text) {
    BString value;
    RETURN_IF_FAILED(cursor.GetString(column, &value));
    text = String(value.View());
    return S_OK;
  }

  static HRESULT ReadMeasure(const VettorSelectCursor& cursor, int32_t column, String& text) {
    double measure = 0;
    RETURN_IF_FAILED(cursor.GetDouble(column, &measure));
    BString formatted;
    RETURN_IF_FAILED(FormatMeasure(measure, &formatted));
    text = String(formatted.View());
    return S_OK;
  }

  /// The row's segment shape; null for a row without one. E_FAIL for bytes that are no polyline.
  HRESULT ReadShape(const VettorSelectCursor& cursor, IGeometryPtr& shape) const {
    shape = nullptr;
    BlobBufferPtr blob;
    // A failed read, a missing blob and an empty one count alike as a row without a shape.
    if (FAILED(cursor.GetBlob(5, blob)) || !blob || blob->Size() <= 0) return S_OK;
    const Frondel::Byte_buffer bytes(
        std::span<const uint8_t>(blob->Bytes(), static_cast<size_t>(blob->Size())));
    if (FAILED(VettorUtilities::CreateGeometryFromShapeBuffer(&bytes, qeltGeometryPolyline,
                                                              reference_, &shape))) {
      return E_FAIL;
    }
    return S_OK;
  }

  // Writes one error for the gathered rows. The shapes are joined into a single polyline, and
  // failure to make it is returned, which ends the run.
  HRESULT CloseGroup(const VettorEventOnEventRule& rule, const Group& group, int32_t code) {
    const auto polyline = MakeThrough<ITopologicalOperator>(check_.polylineFactory_);
    const IEnumGeometryPtr shapes(group.shapes);
    if (!polyline || !shapes) return E_FAIL;
    if (const IGeometryPtr line{polyline}) line->putref_SpatialReference(reference_);
    if (FAILED(polyline->ConstructUnion(shapes))) return E_FAIL;
    const IGeometryPtr errorShape(polyline);
    String text = group.text;
    const String trimmed = TrimRight(text);
    // The length is judged without trailing blanks, and a text that fits is kept as gathered. One
    // of 2500 characters is cut to its first 1997 plus three dots, 2000 in all.
    if (trimmed.size() > kLongestText) text = trimmed.substr(0, kLongestText - 3) + u"...";
    VettorCheckRuleInfo info;
    info.compositeRuleId = rule.compositeRuleId;
    info.isComposite = rule.isComposite;
    info.errorMessage = rule.errorMessage;
    // A composite rule keeps its own error number; a simple one takes the code of its message
    // form, 910 to 913.
    info.errorNumber = rule.isComposite ? rule.errorNumber : code;
    info.ruleId = rule.ruleId;
    // The gathered text is handed over for simple rules alone; a composite failure is recorded
    // without it.
    if (rule.isComposite) {
      recorder_.RecordFailure(dataset_, group.globalId, group.objectId, info, errorShape);
    } else {
      recorder_.RecordFailure(dataset_, group.globalId, group.objectId, info, errorShape, text);
    }
    return S_OK;
  }

  /// The routes of the dataset for which the rule selected nothing.
  HRESULT RecordValidated(const VettorEventOnEventRule& rule, const String& where) {
    const auto record = check_.dataManager_->FindDataManagerRecord(BString(dataset_));
    // Without a record for the dataset the common column name is assumed.
    const String globalIdColumn = record ? record->m_GlobalIDFieldName : String(u"globalid");
    // Gives objectid NOT IN (SELECT objectid FROM table WHERE goal), run on the route dataset
    // itself. A route without a row in the segmentation table therefore counts as passed too.
    const String condition =
        Format(u"%s NOT IN (SELECT %s FROM %s WHERE %s)", u"objectid", u"objectid", table_, where);
    std::shared_ptr<VettorSelectCursor> cursor;
    // The order of the two names fixes the positions read below: 0 is the object id, 1 the global
    // id.
    RETURN_IF_FAILED(check_.dataManager_->SelectRows(dataset_, cursor, condition,
                                                     {u"objectid", globalIdColumn}));
    for (;;) {
      const HRESULT stepped = cursor->Next();
      if (stepped == S_FALSE) break;
      RETURN_IF_FAILED(stepped);
      int64_t objectId = 0;
      RETURN_IF_FAILED(cursor->GetInteger64(0, &objectId));
      String globalId;
      RETURN_IF_FAILED(ReadText(*cursor, 1, globalId));
      recorder_.RecordPassed(dataset_, VettorUtilities::StringToGuid(globalId), objectId,
                             rule.ruleId);
    }
    return S_OK;
  }

  ILongArray* ruleIds_;
  VettorEventOnEventCheck& check_;
  const String& dataset_;
  const String& table_;
  const Lrs::VettorLrsNetwork& network_;
  ISpatialReference* reference_;
  VettorCheckRecorder& recorder_;
  bool lineNetwork_ = false;
  // A negative position means that the table has no such column; the name then stays empty in the
  // message.
  int32_t routeNameColumn = -1;
  int32_t lineNameColumn = -1;
};

// The class factories are fetched once for the life of the check. Failures are not reported here;
// Execute tests the three pointers before it starts.
VettorEventOnEventCheck::VettorEventOnEventCheck() {
  CoGetClassObject(kLongArrayClass, &longArrayFactory);
  CoGetClassObject(kGeometryBagClass, &collectionFactory_);
  CoGetClassObject(kPolylineClass, &polylineFactory_);
}

HRESULT VettorEventOnEventCheck::EvaluateRulesOnDynSegTable(
    const String& dataset, const String& table, const Lrs::VettorLrsNetwork& network,
    ISpatialReference* reference, ILongArray* ruleIds, const std::vector<IGPAttributeRule*>& rules,
    VettorCheckRecorder& recorder) {
  TableEvaluation evaluation(*this, dataset, table, network, reference, ruleIds, recorder);
  return evaluation.Run(rules);
}

VettorEventOnEventRule VettorEventOnEventCheck::ReadRule(IGPAttributeRule* rule) {
  const VettorCheckRuleInfo info = GetRuleInfo(rule);
  VettorEventOnEventRule record;
  const IPropertySetPtr parameters = VettorUtilities::GetRuleParameters(rule);
  if (!parameters) return record;
  record.routeIdField = TextParameter(parameters, u"RouteID");
  record.routeFromDateField = TextParameter(parameters, u"RouteFromDate");
  record.routeToDateField = TextParameter(parameters, u"RouteToDate");
  record.selectedOverlayEventNames = TextParameter(parameters, u"SelectedOverlayEventNames");
  record.searchGoal = TextParameter(parameters, u"searchgoal");
  record.queryFullyQualifiedFields = TextParameter(parameters, u"QueryFullyQualifiedFields");
  Variant invert, converted;
  // Stays false when the parameter is missing, empty or can't be converted. The conversion also
  // takes other types, so the number 1 counts as true.
  record.invertRelation = SUCCEEDED(parameters->GetProperty(u"invertRelation", &invert)) &&
                          invert.vt != VT_EMPTY &&
                          SUCCEEDED(VariantChangeType(&converted, invert, VT_BOOL)) &&
                          converted.boolVal == VARIANT_TRUE;
  record.compositeRuleId = info.compositeRuleId;
  record.isComposite = info.isComposite;
  record.errorMessage = info.errorMessage;
  record.errorNumber = info.errorNumber;
  record.ruleId = info.ruleId;
  return record;
}

// The normalized list decides which rules share a table. Execute splits the key again to get the
// overlay names, so it must stay a list that SplitNameList can read.
String VettorEventOnEventCheck::GroupKey(const String& overlayNames) {
  return VettorUtilities::NormalizeDelimitedList(overlayNames);
}

bool VettorEventOnEventCheck::AddRule(const String& datasetName, IGPAttributeRule* rule) {
  if (!rule || datasetName.empty()) return false;
  VettorEventOnEventRule record = ReadRule(rule);
  // Taken before the record is moved away below, because the move may leave its strings empty.
  const String key = GroupKey(record.selectedOverlayEventNames);
  // When an id comes twice the first record is kept. The rule is still listed in its group, where
  // the evaluation skips the repeated id.
  rulesById.try_emplace(record.ruleId, std::move(record));
  rulesByDataset[datasetName][key].push_back(rule);
  return true;
}

// Turns a measure into text by the automation conversion. The caller owns the returned string;
// when the conversion fails the string stays null and the result is still S_OK.
HRESULT VettorEventOnEventCheck::FormatMeasure(double measure, BSTR* text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  Variant value(measure), converted;
  if (SUCCEEDED(VariantChangeType(&converted, value, VT_BSTR)) && converted.bstrVal) {
    *text = SysAllocString(converted.bstrVal);
  }
  return S_OK;
}

// Fills the message form chosen by the inversion and the network kind and returns its error code
// along with the text.
HRESULT VettorEventOnEventCheck::BuildEventOnEventMessage(
    bool invert, bool lineNetwork, const String& routeId, const String& routeName,
    const String& lineName, const String& fromDate, const String& toDate, const String& fromMeasure,
    const String& toMeasure, const String& whereCondition, int32_t& code, String& text) {
  std::map<int32_t, BString> values;
  int32_t next = 0;
  // Line networks name the route and its line, other networks give the route id. That is two
  // values against one, so the measures start at position 2 or at position 1.
  if (lineNetwork) {
    values[next++] = BString(routeName);
    values[next++] = BString(lineName);
  } else {
    values[next++] = BString(routeId);
  }
  // The order must be that of the placeholders: both measures, then both dates, the goal last. On
  // a plain network they land in 1 to 5, on a line network in 2 to 6.
  for (const String* value : {&fromMeasure, &toMeasure, &fromDate, &toDate, &whereCondition}) {
    values[next++] = BString(*value);
  }
  const Message& message = invert ? (lineNetwork ? kLineMeetsInvertGoal : kMeetsInvertGoal)
                                  : (lineNetwork ? kLineMeetsGoal : kMeetsGoal);
  // Plain and line networks give 910 and 912; inverted rules give 911 and 913.
  code = invert ? (lineNetwork ? 913 : 911) : (lineNetwork ? 912 : 910);
  BString formatted;
  VettorUtilities::FormatIndexedMessage(static_cast<uint32_t>(message.id), values, &formatted,
                                        nullptr);
  text = String(formatted.View());
  return S_OK;
}

// Describes the overlay to the segmentation builder and has it write the table. Its network must
// already have had the data manager applied, because the overlays are matched by the event tables'
// names.
HRESULT VettorEventOnEventCheck::BuildDynSegTable(const String& routeDatasetName,
                                                  const std::vector<String>& overlayNames,
                                                  Lrs::VettorLrs* lrs,
                                                  Lrs::VettorLrsNetwork* network, double mTolerance,
                                                  double xyTolerance, const String& tableName) {
  Lrs::DynSegRequest request;
  request.dataManager = dataManager_;
  request.routeTableName = routeDatasetName;
  request.outputTableName = tableName;
  request.lrs = lrs;
  request.network = network;
  // The shapes are needed later: the evaluation reads them from the table to build the error
  // geometry.
  request.writeGeometry = true;
  request.measureTolerance = mTolerance;
  request.eventTolerance = xyTolerance;
  for (const String& name : overlayNames) {
    Lrs::EventFeatureClassLrsProperties properties;
    properties.name = name;
    properties.lrs = lrs;
    properties.network = network;
    const String bare = BareTableName(name);
    for (const auto& table : network->EventTables) {
      // Compared without qualifiers and case. An overlay that matches no event table of the
      // network is still added, with its table and status left at their defaults.
      if (table && EqualsNoCase(table->TableName, bare)) {
        properties.eventTable = table.get();
        properties.status = Lrs::kOwnEventTable;
        break;
      }
    }
    request.eventTables.push_back(std::move(properties));
  }
  // The table has to exist before it can be filled, so the order of these two calls matters.
  if (!Lrs::CreateDynSegTable(request)) return E_FAIL;
  return Lrs::GenerateDynSegTable(request);
}

HRESULT VettorEventOnEventCheck::Execute(VettorErrorResults& errors,
                                         VettorCompositeResults& composites,
                                         VettorPassedResults& passed) {
  const int64_t t0 = SteadyMilliseconds();
  if (!dataManager_) return E_FAIL;
  // One array for the whole run: each dataset's reads are made with the rules of those before too.
  const auto ruleIds = MakeThrough<ILongArray>(longArrayFactory);
  if (!ruleIds || !collectionFactory_ || !polylineFactory_) return E_FAIL;
  VettorCheckRecorder recorder(errors, composites, passed);

  // The datasets in the order of their names, so that a run is repeatable.
  std::vector<const String*> datasets;
  // The pointers refer to the map's own keys, so the map must not change while the run uses them.
  for (const auto& [name, groups] : rulesByDataset) datasets.push_back(&name);
  std::sort(datasets.begin(), datasets.end(),
            [](const String* a, const String* b) { return *a < *b; });

  try {
    lrsDefinitions =
        Lrs::VettorLrs::LoadFromWorkspace(IFeatureWorkspacePtr(dataManager_->Workspace()), nullptr);
  } catch (HRESULT code) {
    // Without the definitions no dataset can be checked: say which, and fail the run.
    for (const String* name : datasets) {
      VettorUtilities::AddLogMessage(kPrefix + *name + u" : " + HexCode(code), t0);
    }
    // A thrown code that is not a failure is replaced, so that a run without definitions can't
    // report success.
    return FAILED(code) ? code : E_FAIL;
  } catch (const std::exception& error) {
    for (const String* name : datasets) {
      VettorUtilities::AddLogMessage(kPrefix + *name + u" : " + FromUtf8(error.what()), t0);
    }
    return E_FAIL;
  }

  for (const String* datasetName : datasets) {
    const String& dataset = *datasetName;
    const RuleGroups& groups = rulesByDataset.at(dataset);
    const String bare = BareTableName(dataset);
    const int64_t datasetStart = SteadyMilliseconds();
    Lrs::VettorLrs* lrs = nullptr;
    Lrs::VettorLrsNetwork* network = nullptr;
    for (const auto& system : lrsDefinitions) {
      for (const auto& candidate : system->Networks) {
        if (candidate && EqualsNoCase(candidate->PersistedFeatureClassName, bare)) {
          lrs = system.get();
          network = candidate.get();
          // The manager must be set before it is applied, since the call takes no argument and
          // works on the system's own member.
          system->DataManager = dataManager_;
          system->ApplyDataManager();
          break;
        }
      }
    }
    if (!network) {
      // Only this dataset can't be checked; the others still are.
      VettorUtilities::AddLogMessage(
          kPrefix + dataset +
              u" because location referencing information is missing for the "
              u"dataset",
          datasetStart);
      continue;
    }
    // The ids of all the dataset's groups are added before the first read, so the routes are read
    // once for the whole dataset.
    for (const auto& [key, rules] : groups) {
      for (IGPAttributeRule* rule : rules) {
        int32_t id = -1;
        rule->get_ID(&id);
        ruleIds->Add(id);
      }
    }
    // Inside this block an exception gives up the dataset and the loop goes on, while a returned
    // failure ends the run for the datasets that follow as well.
    try {
      const int64_t readStart = SteadyMilliseconds();
      VettorFeatureCollection routes;
      VettorRuleIndex routeIndex;
      if (FAILED(dataManager_->ReadFeatures(dataset.c_str(), ruleIds, routes, routeIndex,
                                            BString(kVettorPrimaryRole)))) {
        VettorUtilities::AddLogMessage(u"Error Reading Route data.. Skipping.. " + dataset,
                                       readStart);
        // Caught by the last handler of this block, so the other datasets are still checked.
        throw E_FAIL;
      }
      VettorUtilities::AddLogMessage(u"Read route features for " + dataset, readStart);
      const ISpatialReferencePtr reference = routes.spatialReference;
      // Both tolerances come from the spatial reference of the routes just read, so they can't be
      // taken before the read.
      const double mTolerance = ToleranceOf(reference, true);
      const double xyTolerance = ToleranceOf(reference, false);

      // One pass for each distinct overlay list: its events are read, one table is built, and the
      // rules of the group are run on it.
      for (const auto& [key, rules] : groups) {
        const std::vector<String> overlayNames = VettorUtilities::SplitNameList(key);
        for (size_t k = 0; k < overlayNames.size(); ++k) {
          const String& name = overlayNames[k];
          const int64_t nameStart = SteadyMilliseconds();
          try {
            VettorFeatureCollection events;
            VettorRuleIndex eventIndex;
            // The position is added to the role so that the overlays of a group stay apart: the
            // first gets the suffix 0, the second 1.
            const String role = kVettorSecondaryRole + FromUtf8(std::to_string(k));
            if (FAILED(dataManager_->ReadFeatures(name.c_str(), ruleIds, events, eventIndex,
                                                  BString(role)))) {
              VettorUtilities::AddLogMessage(u"Error Reading event data.. Skipping.. " + name,
                                             nameStart);
              // This is no standard exception, so the last handler below takes it. The overlay is
              // logged, the loop goes on with the next one, and the table is still built
              // afterwards.
              throw E_FAIL;
            }
            VettorUtilities::AddLogMessage(u"Reading event features for " + name, nameStart);
          } catch (const std::runtime_error& error) {
            VettorUtilities::AddLogMessage(kPrefix + name + FromUtf8(error.what()), nameStart);
          } catch (const std::exception& error) {
            VettorUtilities::AddLogMessage(kPrefix + name + u" : " + FromUtf8(error.what()),
                                           nameStart);
          } catch (...) {
            VettorUtilities::AddLogMessage(kPrefix + name + u": Unknown Failure", nameStart);
          }
        }
        String guid;
        if (FAILED(KivCoreUtil::CoCreateGuidNoBraces(guid))) return E_FAIL;
        // The table name goes unquoted into SQL text, where a hyphen would be read as a minus
        // sign: a1-b2 becomes a1_b2.
        std::replace(guid.begin(), guid.end(), u'-', u'_');
        // The fresh id gives each group a table of its own, even for the same dataset.
        const String table =
            String(dataManager_->GetSQLiteTableName(BString(dataset)).View()) + u"_" + guid;
        const int64_t buildStart = SteadyMilliseconds();
        RETURN_IF_FAILED(
            BuildDynSegTable(dataset, overlayNames, lrs, network, mTolerance, xyTolerance, table));
        VettorUtilities::AddLogMessage(Format(u"DynSeg Table Generation Completed  for %s", table),
                                       buildStart);
        RETURN_IF_FAILED(EvaluateRulesOnDynSegTable(dataset, table, *network, reference, ruleIds,
                                                    rules, recorder));
      }
    } catch (...) {
      VettorUtilities::AddLogMessage(kPrefix + dataset + u": Unknown Failure", t0);
    }
  }
  VettorUtilities::AddLogMessage(u"Event On Event Check executed ", t0);
  return S_OK;
}

}  // namespace morvath
