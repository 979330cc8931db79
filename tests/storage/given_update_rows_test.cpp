// An update cursor handed a row that is not its own current row: one fetched before the class's
// fields changed, one fetched with other fields, one of another class. The stored row is read back
// with SQLite alone.

#include <gtest/gtest.h>

#include <string>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

/// Adds a calculation rule that raises Seq by one on every update.
void AddRaisingRule(ITable* table) {
  const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
  ASSERT_TRUE(rule);
  ASSERT_OK(rule->put_Name(u"Raise"));
  ASSERT_OK(rule->put_Type(qeltARTCalculation));
  ASSERT_OK(rule->put_FieldName(u"Seq"));
  ASSERT_OK(rule->put_TriggeringEvent(qeltARTEUpdate, VARIANT_TRUE));
  ASSERT_OK(rule->put_ScriptExpression(u"return $feature.Seq + 1"));
  int32_t id = -1;
  ASSERT_OK(IAttributeRulesPtr(table)->AddAttributeRule(rule, &id));
}

/// Opens an update cursor with `subFields`, fetches its first row and hands it `given` instead.
HRESULT UpdateInPlaceOfOwn(ITable* table, IRow* given, TextView subFields, bool recycling) {
  ICursorPtr cursor;
  RETURN_IF_FAILED(table->Update(MakeQueryFilter(u"OBJECTID = 1", subFields),
                                 recycling ? VARIANT_TRUE : VARIANT_FALSE, &cursor));
  IRowPtr own;
  if (cursor->NextRow(&own) != S_OK) return E_FAIL;
  return cursor->UpdateRow(given);
}

// The rules that ran on a row before it was handed to an update cursor in place of the cursor's
// own row do not run again as it is written, whether the row's fields are its class's as they are
// now or not; a row on which they did not run has them run once.
TEST(GivenUpdateRows, RulesThatRanOnTheGivenRowRunNoMore) {
  enum class Given { kCurrent, kWholeBeforeAField, kSomeFieldsBeforeAField };
  for (const Given given : {Given::kCurrent, Given::kWholeBeforeAField,
                            Given::kSomeFieldsBeforeAField}) {
    for (const bool evaluated : {false, true}) {
      for (const bool recycling : {false, true}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(given)) + (evaluated ? ", evaluated" : "") +
                     (recycling ? ", recycling" : ""));
        TempWorkspace workspace(SchemaForm::kCatalog);
        const ITablePtr table = workspace.CreateTable(
            u"Parcels",
            {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
             MakeField(u"Seq", qeltFieldTypeInteger), MakeField(u"Owner", qeltFieldTypeString)},
            kObjectClass);
        ASSERT_NO_FATAL_FAILURE(AddRaisingRule(table));
        InsertRow(table, {{u"Seq", Variant(0)}, {u"Owner", u"Ann"}});
        IRowPtr row;
        if (given == Given::kSomeFieldsBeforeAField) {
          ICursorPtr search;
          ASSERT_OK(
              table->Search(MakeQueryFilter(u"OBJECTID = 1", u"Seq"), VARIANT_FALSE, &search));
          ASSERT_EQ(search->NextRow(&row), S_OK);
        } else {
          ASSERT_OK(table->GetRow(1, &row));
        }
        if (given != Given::kCurrent) {
          ASSERT_OK(table->AddField(MakeField(u"Note", qeltFieldTypeString)));
        }
        ASSERT_OK(PutValueNamed(row, u"Seq", Variant(10)));
        if (evaluated) {
          ASSERT_OK(IAttributeRulesPtr(table)->EvaluateAttributeRules(row, qeltARTEUpdate));
          ASSERT_EQ(ValueNamed(row, u"Seq").AsInt32(-1), 11);
        }
        ASSERT_OK(UpdateInPlaceOfOwn(table, row, u"*", recycling));
        EXPECT_EQ(workspace.PlainSql("SELECT Seq, Owner FROM Parcels"), "11|Ann");
        // The row's own markers are the caller's still.
        const IRowInternalPtr markers(row);
        ASSERT_TRUE(markers);
        EXPECT_EQ(FlagOf(markers, &IRowInternal::get_CalculationRulesDone), evaluated);
      }
    }
  }
}

}  // namespace
}  // namespace morvath
