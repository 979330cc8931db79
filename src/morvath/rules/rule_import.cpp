/*
 * Turns a comma-separated table into attribute rule objects. ImportRules opens the file, checks
 * its column names and positions, then walks the rows; each row becomes a vector of trimmed texts
 * and a vector of flags, from which PutAttributeRuleValues fills a new rule. Cells are read by
 * position alone, so the name check has to come first. For categories 6 to 9 of a 19-column file,
 * the script is built from the check parameters and takes the place of the one in the file. The
 * target class serves to look up subtype codes and is handed to the import checks.
 */
#include "morvath/rules/rule_import.h"
#include "morvath/quality/utilities/check_logging.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/names/catalog_path.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/json/json_reader.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_factory.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/platform/os/file_system_path.h"
#include "morvath/rules/quality/composite_rules.h"
#include "morvath/rules/quality/import/import_checks.h"
#include "morvath/rules/quality/quality_rules.h"
#include "morvath/rules/quality/quality_utilities.h"
#include "morvath/rules/quality/regular_expression_checks.h"

namespace morvath::AttributeRuleUtil {
namespace {

/// Column positions of the rule table.
enum Column : int32_t {
  // The order is that of the file and of GetAttributeRuleFieldNames, and ProcessRow loops over
  // ranges of it, so a new column has to be placed in all of them alike.
  kName,
  kDescription,
  kType,
  kSubtype,
  kField,
  kIsEditable,
  kTriggerInsert,
  kTriggerDelete,
  kTriggerUpdate,
  kScriptExpression,
  kErrorNumber,
  kErrorMessage,
  kExcludeClientEvaluation,
  kIsEnabled,
  kBatch,
  kSeverity,
  kTags,
  kCategory,
  kCheckParameters,
};

// The short form ends with kExcludeClientEvaluation at position 12; the full form goes on from
// kIsEnabled at 13 to kCheckParameters at 18.
constexpr int32_t kShortColumnCount = 13;
constexpr int32_t kFullColumnCount = 19;

/// Positions in the vector of flags of a parsed row.
enum Flag : size_t {
  // FlagsOf fills its vector in this same order; the two must change together.
  kFlagEditable,
  kFlagInsert,
  kFlagDelete,
  kFlagUpdate,
  kFlagExcludeClient,
  kFlagEnabled,
  kFlagBatch,
};

constexpr TextView kCalculation = u"CALCULATION";
constexpr TextView kConstraint = u"CONSTRAINT";
constexpr TextView kValidation = u"VALIDATION";
// Searched for in the raw parameter text before it is parsed, so the quotes and the comma without
// a blank are part of the match.
constexpr TextView kRegularExpressionCheck = u"\"VettorRuleType\",\"9\"";
constexpr TextView kVisualReviewNotImported = u"The visual review rule %s cannot be imported.";

/// The element at the position, as a bounds-checked vector gives it.
template <class T>
const T& ElementAt(const std::vector<T>& values, size_t position) {
  // ProcessRow passes 18 texts and 7 flags, which cover every position read, so the throw concerns
  // other callers of PutAttributeRuleValues.
  if (position >= values.size()) throw std::out_of_range("invalid vector subscript");
  return values[position];
}

HRESULT Refuse(HRESULT code) { return FdaCoreUtil::ChainError(code, IAttributeRules::kId); }

/// The leading optional sign and digits after leading blanks; 0 when there are no digits. A value
/// beyond 32 bits is held at the nearest bound.
int32_t DecimalValue(TextView text) {
  // Text after the digits is ignored: " +12abc" gives 12, and an empty text gives 0, which is why
  // ProcessRow writes "-1" into empty severities and categories.
  size_t at = 0;
  while (at < text.size() && (text[at] == u' ' || text[at] == u'\t')) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) negative = text[at++] == u'-';
  int64_t value = 0;
  for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
    value = value * 10 + (text[at] - u'0');
    // Stopping here keeps the 64-bit value from overflowing on long digit strings. The bound is
    // one above the 32-bit maximum so that "-2147483648" is still read exactly; "99999999999"
    // stops at 9999999999 and is held at 2147483647.
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) break;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// An unknown word gives no type rather than a default; PutAttributeRuleValues turns that into its
// refusal.
std::optional<qeltAttributeRuleType> RuleTypeOfText(TextView text) {
  if (EqualsNoCase(text, kCalculation)) return qeltARTCalculation;
  if (EqualsNoCase(text, kConstraint)) return qeltARTConstraint;
  if (EqualsNoCase(text, kValidation)) return qeltARTValidation;
  return std::nullopt;
}

/// Check parameters are written as a JSON list of names, each followed by its value, possibly as
/// the one member of an object. Values that are not text are kept as the reader gives them.
void LoadCheckParameters(IJSONReader& reader, IPropertySet& parameters) {
  // Skips forward to the first array, so a bare list and a list inside an object are read alike. A
  // text without an array ends the search and leaves the parameters empty.
  JSONToken token = JSONToken::kEnd;
  while (SUCCEEDED(reader.get_CurrentToken(&token)) && token != JSONToken::kStartArray) {
    if (token == JSONToken::kEnd || reader.Read() != S_OK) return;
  }
  // Each turn takes one name and its value, so ["A","1","B",null] sets A to "1" and B to an empty
  // value. The first name that is not a string ends the list.
  while (reader.Read() == S_OK && SUCCEEDED(reader.get_CurrentToken(&token)) &&
         token == JSONToken::kString) {
    BString name;
    if (FAILED(reader.get_ValueAsString(&name))) return;
    if (reader.Read() != S_OK || FAILED(reader.get_CurrentToken(&token))) return;
    // A nested value, or a name with no value after it, ends the reading; the pairs set before it
    // stay.
    if (token == JSONToken::kStartObject || token == JSONToken::kStartArray ||
        token == JSONToken::kEndArray) {
      return;
    }
    BString value;
    if (token == JSONToken::kNull) {
      parameters.SetProperty(name, Variant());
    } else if (SUCCEEDED(reader.get_ValueAsString(&value))) {
      parameters.SetProperty(name, Variant(value));
    }
  }
}

/// The check parameters and script of a data-quality row; 0x8004373D when the parameters give no
/// script.
HRESULT ReadCheckParameters(std::vector<BString>& texts, const BString& parameterText,
                            IPropertySetPtr& parameters) {
  const auto reader = CreateObject<IJSONReader>(kJSONReaderClass);
  parameters = CreateObject<IPropertySet>(kPropertySetClass);
  if (!parameters) return Refuse(kErrorRuleFileCheckParameters);

  BString script;
  if (!parameterText.empty()) {
    // The escaping has to be done on the text before the reader sees it, since it changes what is
    // parsed.
    String text(parameterText);
    if (text.find(kRegularExpressionCheck) != String::npos) {
      EscapeRegularExpressionSearchGoal(text);
    }
    // A text that does not parse leaves the parameters without a rule type, and so without a
    // script, which is refused below.
    if (reader && SUCCEEDED(reader->ReadFromString(text)))
      LoadCheckParameters(*reader, *parameters);
    // Any type other than VALIDATION, even an unknown one, asks for a constraint script here; a
    // wrong type is refused later, when the rule is filled.
    const qeltAttributeRuleType ruleType =
        EqualsNoCase(texts[kType], kValidation) ? qeltARTValidation : qeltARTConstraint;
    if (FAILED(GetVettorScriptExpression(parameters, ruleType, &script))) {
      return Refuse(kErrorRuleFileCheckParameters);
    }
  }
  // Also reached with empty parameter text, so a data-quality row without parameters is refused
  // even if it has a script of its own.
  if (script.empty()) return Refuse(kErrorRuleFileCheckParameters);
  texts[kScriptExpression] = std::move(script);
  return S_OK;
}

/// The seven flags of a parsed row, from the texts of their columns.
std::vector<VARIANT_BOOL> FlagsOf(const std::vector<BString>& texts) {
  // Must follow the order of Flag. Only ISENABLED defaults to true, so an empty cell there leaves
  // the rule enabled, while the other flags need an explicit "True".
  return {
      BStringToBool(texts[kIsEditable], false),
      BStringToBool(texts[kTriggerInsert], false),
      BStringToBool(texts[kTriggerDelete], false),
      BStringToBool(texts[kTriggerUpdate], false),
      BStringToBool(texts[kExcludeClientEvaluation], false),
      BStringToBool(texts[kIsEnabled], true),
      BStringToBool(texts[kBatch], false),
  };
}

/// Reads one row of the file and appends its rule. S_FALSE for a visual review rule, which is
/// passed over.
HRESULT ProcessRow(ITable* target, IRow* row, int32_t columnCount, int64_t startMilliseconds,
                   std::vector<IGPAttributeRulePtr>& rules) {
  // Holds positions 0 to 17. The check parameters, at 18, are kept apart in parameterText because
  // they go into a property set and not into the rule as text.
  std::vector<BString> texts(kCheckParameters);
  for (const int32_t column : {kName, kDescription, kType, kSubtype, kField}) {
    RETURN_IF_FAILED(ReadColumnValue(row, column, &texts[column]));
  }
  int32_t subtypeCode = -1;
  const HRESULT subtype = GetSubtypeCode(target, texts[kSubtype], &subtypeCode);
  // Only these two results stop the row. An empty subtype name answers S_FALSE with -1, which
  // stands for no subtype and is carried on as the text "-1".
  if (subtype == kErrorRuleSubtypeNotFound || subtype == kErrorNoSubtypeField) return subtype;
  texts[kSubtype] = BString(Format(u"%d", subtypeCode));

  if (EqualsNoCase(texts[kType], kCalculation)) {
    RETURN_IF_FAILED(ReadColumnValue(row, kIsEditable, &texts[kIsEditable]));
  } else {
    // The file's ISEDITABLE cell counts for calculation rules alone; for other types it is not
    // even read.
    texts[kIsEditable] = BString(u"True");
  }
  for (int32_t column = kTriggerInsert; column <= kExcludeClientEvaluation; ++column) {
    RETURN_IF_FAILED(ReadColumnValue(row, column, &texts[column]));
  }
  BString parameterText;
  if (columnCount == kFullColumnCount) {
    for (int32_t column = kIsEnabled; column <= kCategory; ++column) {
      RETURN_IF_FAILED(ReadColumnValue(row, column, &texts[column]));
    }
    RETURN_IF_FAILED(ReadColumnValue(row, kCheckParameters, &parameterText));
    // Without this, DecimalValue would turn the empty cell into 0.
    if (texts[kSeverity].empty()) texts[kSeverity] = BString(u"-1");
  }
  // A 13-column file never fills the category, so its rows get -1 here and are kept out of the
  // data-quality branch below.
  if (texts[kCategory].empty()) texts[kCategory] = BString(u"-1");

  const int32_t category = DecimalValue(texts[kCategory]);
  // Decided before the check parameters are read, so bad parameters in a visual review row do no
  // harm. Its subtype was already looked up, though, and an unknown one still fails the row.
  if (IsDataVettorVisualReviewRule(category)) {
    VettorUtilities::AddLogMessage(Format(kVisualReviewNotImported, texts[kName]),
                                   startMilliseconds);
    return S_FALSE;
  }
  const bool dataQuality = columnCount == kFullColumnCount && category >= 6 && category <= 9;
  IPropertySetPtr checkParameters;
  // Has to run before the rule is filled, because it overwrites the script text that
  // PutAttributeRuleValues writes.
  if (dataQuality) RETURN_IF_FAILED(ReadCheckParameters(texts, parameterText, checkParameters));
  const std::vector<VARIANT_BOOL> flags = FlagsOf(texts);
  // The checks log what they find and may put names as the workspace knows them into the
  // parameters; the rule is imported whatever they answer.
  if (dataQuality) IsDataVettorRuleValidOnImport(target, checkParameters, category);

  const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
  if (!rule) return E_NOINTERFACE;
  RETURN_IF_FAILED(PutAttributeRuleValues(texts, flags, columnCount, checkParameters, rule));
  // Appended only once all values are in, so a row that fails leaves no half-filled rule in the
  // list.
  rules.push_back(rule);
  return S_OK;
}

}  // namespace

const std::vector<BString>& GetAttributeRuleFieldNames() {
  // Built once, on the first call, and returned by reference afterwards. VerifyColumns compares
  // each index with the position found in the file, so the order matters as much as the spelling.
  static const std::vector<BString> names = {
      BString(u"NAME"),
      BString(u"DESCRIPTION"),
      BString(u"TYPE"),
      BString(u"SUBTYPE"),
      BString(u"FIELD"),
      BString(u"ISEDITABLE"),
      BString(u"TRIGGERINSERT"),
      BString(u"TRIGGERDELETE"),
      BString(u"TRIGGERUPDATE"),
      BString(u"SCRIPTEXPRESSION"),
      BString(u"ERRORNUMBER"),
      BString(u"ERRORMESSAGE"),
      BString(u"EXCLUDECLIENTEVALUATION"),
      BString(u"ISENABLED"),
      BString(u"BATCH"),
      BString(u"SEVERITY"),
      BString(u"TAGS"),
      BString(u"CATEGORY"),
      BString(u"CHECKPARAMETERS"),
  };
  return names;
}

// Failures to open the file keep their own codes, while those from the columns and the rows are
// each replaced by one general code.
HRESULT ImportRules(TextView path, ITable* target, std::vector<IGPAttributeRulePtr>& rules) {
  ITablePtr csvTable;
  RETURN_IF_FAILED(OpenCSVTable(path, &csvTable));
  if (FAILED(VerifyColumns(csvTable))) return Refuse(kErrorRuleFileColumnsInvalid);
  if (FAILED(ProcessAttributeRules(target, csvTable, rules))) {
    return Refuse(kErrorRuleFileRowInvalid);
  }
  return S_OK;
}

// The file is opened as a table, under its file name, in a text-file workspace. Nothing is handed
// out until the column count has been checked.
HRESULT OpenCSVTable(TextView path, ITable** table) {
  RETURN_IF_FAILED(ClearOut(table));
  if (path.empty()) return Refuse(kErrorRuleFilePathEmpty);
  const auto factory = CreateObject<IWorkspaceFactory>(kTextFileWorkspaceFactoryClass);
  if (!factory) return E_NOINTERFACE;
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(factory->OpenFromFile(GPCatalogPath(path).GetPath(true), &workspace));
  const IFeatureWorkspacePtr tables(workspace);
  ITablePtr opened;
  if (!tables || FAILED(tables->OpenTable(FileSystemPath(path).GetFile(), &opened)) || !opened) {
    return Refuse(kErrorRuleFileOpenFailed);
  }
  const int32_t count =
      ValueOf(IFieldsPtr(ObjectOf(opened, &ITable::get_Fields)), &IFields::get_FieldCount, 0);
  // ProcessRow picks the columns to read by comparing with the full count, so no other width may
  // get through.
  if (count != kShortColumnCount && count != kFullColumnCount) {
    return Refuse(kErrorRuleFileColumnCount);
  }
  return Answer(table, opened);
}

// Checks as many names as the table has columns, which for the short form means the first 13.
HRESULT VerifyColumns(ITable* csvTable) {
  if (!csvTable) return E_INVALIDARG;
  IFieldsPtr fields;
  RETURN_IF_FAILED(csvTable->get_Fields(&fields));
  const int32_t count = ValueOf(fields, &IFields::get_FieldCount, 0);
  const auto& names = GetAttributeRuleFieldNames();
  // Keeps names[i] within the list for a table wider than expected.
  if (count > static_cast<int32_t>(names.size())) return Refuse(kErrorRuleFileColumnCount);
  for (int32_t i = 0; i < count; ++i) {
    int32_t index = -1;
    RETURN_IF_FAILED(csvTable->FindField(names[i], &index));
    // A missing name and a misplaced one give different codes: with DESCRIPTION and TYPE
    // exchanged, DESCRIPTION is found at 2 instead of 1 and the second refusal applies.
    if (index < 0) return Refuse(kErrorFieldNotFound);
    if (index != i) return Refuse(kErrorTableColumnNotFound);
  }
  return S_OK;
}

HRESULT ProcessAttributeRules(ITable* target, ITable* csvTable,
                              std::vector<IGPAttributeRulePtr>& rules) {
  if (!csvTable) return E_INVALIDARG;
  IFieldsPtr fields;
  RETURN_IF_FAILED(csvTable->get_Fields(&fields));
  const int32_t columnCount = ValueOf(fields, &IFields::get_FieldCount, 0);
  const auto filter = CreateObject<IQueryFilter>(kQueryFilterClass);
  ICursorPtr cursor;
  RETURN_IF_FAILED(csvTable->Search(filter, VARIANT_TRUE, &cursor));
  // One start time is taken for the whole file and passed with each log message.
  const int64_t startMilliseconds = SteadyMilliseconds();
  return ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    const HRESULT processed = ProcessRow(target, row, columnCount, startMilliseconds, rules);
    // A visual review row answers S_FALSE; it becomes S_OK here so that it counts as an ordinary
    // row for the loop.
    return FAILED(processed) ? processed : S_OK;
  });
}

HRESULT ReadColumnValue(IRow* row, int32_t column, BSTR* value) {
  RETURN_IF_FAILED(ClearOut(value));
  if (!row) return E_INVALIDARG;
  Variant cell;
  RETURN_IF_FAILED(row->get_Value(column, &cell));
  // Cells of other types become text too, and numbers are parsed again later by DecimalValue.
  // Trimming matters for the comparisons that follow: " True " would otherwise match neither word.
  String text = cell.vt == VT_EMPTY || cell.vt == VT_NULL ? String() : cell.AsString();
  return Answer(value, TextView(text.Trim()));
}

// Words such as "yes" or "1" are not understood and take the default: in ISENABLED they give true,
// in BATCH false.
VARIANT_BOOL BStringToBool(TextView text, bool defaultValue) {
  if (EqualsNoCase(text, u"False")) return VARIANT_FALSE;
  if (EqualsNoCase(text, u"True")) return VARIANT_TRUE;
  return defaultValue ? VARIANT_TRUE : VARIANT_FALSE;
}

bool IsInteger(TextView text) {
  // Signs and blanks are refused, so "-1" is not an integer here, while "007" is. The length is
  // not limited, so a text that passes may still exceed 32 bits.
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

HRESULT GetSubtypeCode(ITable* target, TextView subtypeName, int32_t* code) {
  if (!target) return E_INVALIDARG;
  if (!code) return E_POINTER;
  *code = -1;
  // Tested before the subtypes are asked for, so that a class without subtypes still takes rules
  // that name none.
  if (subtypeName.empty()) return S_FALSE;
  const ISubtypesPtr subtypes(target);
  IEnumSubtypePtr all;
  if (!subtypes || FAILED(subtypes->get_Subtypes(&all)) || !all) {
    return Refuse(kErrorNoSubtypeField);
  }
  int32_t subtypeCode = 0;
  BString name;
  // The first subtype with a matching name wins; the name is emptied after each miss so that the
  // next call writes into a fresh string.
  while (all->Next(&subtypeCode, &name) == S_OK) {
    if (EqualsNoCase(name, subtypeName)) {
      *code = subtypeCode;
      return S_OK;
    }
    name = BString();
  }
  return Refuse(kErrorRuleSubtypeNotFound);
}

// Writes in sequence and stops at the first failure, so a refused rule may already hold some
// values and should be dropped by the caller.
HRESULT PutAttributeRuleValues(const std::vector<BString>& texts,
                               const std::vector<VARIANT_BOOL>& flags, int32_t columnCount,
                               IPropertySet* checkParameters, IGPAttributeRule* rule) {
  if (!rule) return E_INVALIDARG;
  const auto text = [&texts](Column column) -> const BString& {
    return ElementAt(texts, static_cast<size_t>(column));
  };
  const auto flag = [&flags](Flag position) { return ElementAt(flags, position); };

  RETURN_IF_FAILED(rule->put_Name(text(kName)));
  RETURN_IF_FAILED(rule->put_Description(text(kDescription)));
  const int32_t subtypeCode = DecimalValue(text(kSubtype));
  // With -1, for no subtype, the property is not touched and the rule keeps the value it was
  // created with.
  if (subtypeCode >= 0) RETURN_IF_FAILED(rule->put_SubtypeCode(subtypeCode));
  const auto type = RuleTypeOfText(text(kType));
  if (!type) return Refuse(kErrorRuleTypeNotAllowed);
  RETURN_IF_FAILED(rule->put_Type(*type));

  RETURN_IF_FAILED(rule->put_FieldName(text(kField)));
  RETURN_IF_FAILED(rule->put_UserEditable(flag(kFlagEditable)));
  RETURN_IF_FAILED(rule->put_TriggeringEvent(qeltARTEInsert, flag(kFlagInsert)));
  RETURN_IF_FAILED(rule->put_TriggeringEvent(qeltARTEDelete, flag(kFlagDelete)));
  RETURN_IF_FAILED(rule->put_TriggeringEvent(qeltARTEUpdate, flag(kFlagUpdate)));
  RETURN_IF_FAILED(rule->put_ScriptExpression(text(kScriptExpression)));
  RETURN_IF_FAILED(rule->put_ErrorNumber(DecimalValue(text(kErrorNumber))));
  RETURN_IF_FAILED(rule->put_ErrorMessage(text(kErrorMessage)));
  RETURN_IF_FAILED(rule->put_ExcludeFromClientEvaluation(flag(kFlagExcludeClient)));
  // For a 13-column file the rule keeps its own initial values for everything below, including
  // whether it is enabled.
  if (columnCount != kFullColumnCount) return S_OK;

  RETURN_IF_FAILED(rule->put_IsEnabled(flag(kFlagEnabled)));
  RETURN_IF_FAILED(rule->put_Batch(flag(kFlagBatch)));
  // Null for rows of a full file whose category lies outside 6 to 9.
  RETURN_IF_FAILED(rule->putref_CheckParameters(checkParameters));
  RETURN_IF_FAILED(rule->put_Severity(DecimalValue(text(kSeverity))));
  RETURN_IF_FAILED(rule->put_Tags(text(kTags)));
  return rule->put_Category(DecimalValue(text(kCategory)));
}

}  // namespace morvath::AttributeRuleUtil
