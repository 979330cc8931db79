#pragma once

// Attribute rules authored in a comma-separated text table, one rule per row, read into new rule
// objects for a class. The caller adds them to the class, where their definitions are checked.

#include <cstdint>
#include <vector>

#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IPropertySet;
struct IRow;
struct ITable;

namespace AttributeRuleUtil {

/// Appends one new rule to `rules` for each row of the file, except visual review rules, which
/// are logged and passed over. Rules appended before a failure stay; no class is changed.
/// 0x8004373F when the columns are not the expected ones, 0x80043742 when a row can't be read.
HRESULT ImportRules(TextView path, ITable* target, std::vector<IGPAttributeRulePtr>& rules);

/// The file as a table of 13 or 19 columns.
HRESULT OpenCSVTable(TextView path, ITable** table);

/// The 19 column names, in their order; a file of 13 columns has the first 13.
const std::vector<BString>& GetAttributeRuleFieldNames();

/// S_OK when every column of the table has the expected name at its position.
HRESULT VerifyColumns(ITable* csvTable);

/// Reads every row of the file into a rule for `target`.
HRESULT ProcessAttributeRules(ITable* target, ITable* csvTable,
                              std::vector<IGPAttributeRulePtr>& rules);

/// The cell as text, trimmed; a null cell is the empty text.
HRESULT ReadColumnValue(IRow* row, int32_t column, BSTR* value);

/// "False" in any case is false and "True" true; any other text takes the default.
VARIANT_BOOL BStringToBool(TextView text, bool defaultValue);

/// Whether the text is one or more decimal digits and nothing else.
bool IsInteger(TextView text);

/// The code of the subtype with the name (compared without regard to case); -1 and S_FALSE for an
/// empty name. 0x80043703 when no subtype has the name, 0x80040408 when the class has no subtypes.
HRESULT GetSubtypeCode(ITable* target, TextView subtypeName, int32_t* code);

/// Writes a parsed row into the rule: the texts of columns 0 to 17 (the subtype as its code) and
/// the seven flags ISEDITABLE, TRIGGERINSERT, TRIGGERDELETE, TRIGGERUPDATE,
/// EXCLUDECLIENTEVALUATION, ISENABLED and BATCH. The last five columns' values are written only
/// for a file of 19 columns. 0x8004370E for a TYPE that is none of the three words. Throws
/// std::out_of_range when a vector is shorter than the positions read.
HRESULT PutAttributeRuleValues(const std::vector<BString>& texts,
                               const std::vector<VARIANT_BOOL>& flags, int32_t columnCount,
                               IPropertySet* checkParameters, IGPAttributeRule* rule);

}  // namespace AttributeRuleUtil
}  // namespace morvath
