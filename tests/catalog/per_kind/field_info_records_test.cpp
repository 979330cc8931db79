/*
 * Checks the rows that keep what a plain field definition can't, such as a default value or a
 * field that isn't editable. The tests write a change as a pair of old and new field, then look at
 * the row by SQL or through the lookup and verify functions. The tests share one class ID and
 * mostly one field name, whose letter case varies on purpose.
 */
#include "morvath/catalog/per_kind/classes/field_info_records.h"

#include <gtest/gtest.h>

#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "support/errors.h"
#include "support/stub_class.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace KivCoreUtil;

constexpr int32_t kClassId = 4;

IFieldEditPtr FieldWithDefault(qeltFieldType type, const Variant& value) {
  const IFieldEditPtr field = MakeField(u"O'Size", type);
  EXPECT_OK(field->put_DefaultValue(value));
  return field;
}

class FieldInfoRecords : public testing::Test {
 protected:
  // A null old field stands for a field that is new and has no record yet.
  HRESULT Write(IField* oldField, IField* newField, bool onlyIfNecessary = true) {
    return WriteFieldInfoRecord(workspace_, class_, kClassId, oldField, newField, onlyIfNecessary);
  }

  std::string Rows() const {
    return workspace_.PlainSql(
        "SELECT FieldName, DefaultValueString, DefaultValueNumber, IsEditable FROM KIV_FieldInfo");
  }

  TempWorkspace workspace_{SchemaForm::kPerKind};
  IObjectClassPtr class_ = MakeObject<StubClass>(MakeFields({MakeOIDField(u"OBJECTID")}));
};

TEST_F(FieldInfoRecords, ExistOnlyWhileAFieldNeedsOne) {
  const IFieldEditPtr plain = MakeField(u"O'Size", qeltFieldTypeInteger);
  const IFieldEditPtr locked = MakeField(u"o'size", qeltFieldTypeInteger, {.editable = false});
  ASSERT_OK(Write(nullptr, plain));
  EXPECT_EQ(Rows(), "");
  // The fields differ in the case of their names, yet they count as the same field, and the row
  // has the spelling of the old one.
  ASSERT_OK(Write(plain, locked));
  EXPECT_EQ(Rows(), "O'Size|NULL|NULL|0");

  // A record exists by now, so adding the field as new fails. Naming the plain field as the old
  // one fails too, since the row says it is locked.
  EXPECT_EQ(Write(nullptr, locked), E_FAIL);
  EXPECT_EQ(Write(plain, locked), kErrorFieldInvalid);
  ASSERT_OK(Write(locked, plain));
  EXPECT_EQ(Rows(), "");
  EXPECT_EQ(VerifyExistingField(workspace_, class_, kClassId, plain), E_FAIL);
}

// Numbers and dates come back as doubles, so 5 is read as 5.0; texts and GUIDs come back as text.
// The last value of each case must be told apart from the stored one, even where only the letter
// case differs.
TEST_F(FieldInfoRecords, KeepAndCompareDefaultValues) {
  const struct {
    qeltFieldType type;
    Variant value, stored, other;
  } cases[] = {
      {qeltFieldTypeInteger, 5, 5.0, 6},
      {qeltFieldTypeDate, Variant::Date(45000.5), 45000.5, Variant::Null()},
      {qeltFieldTypeString, u"abc", u"abc", u"ABC"},
      {qeltFieldTypeGUID, u"{00000000-0000-0000-0000-000000000001}",
       u"{00000000-0000-0000-0000-000000000001}", u"{00000000-0000-0000-0000-000000000002}"},
  };
  for (const auto& [type, value, stored, other] : cases) {
    SCOPED_TRACE(type);
    const IFieldPtr field = FieldWithDefault(type, value);
    ASSERT_OK(Write(nullptr, field));
    VARIANT_BOOL exists = VARIANT_FALSE;
    Variant domain, read;
    ASSERT_OK(FieldInfoRecordExists(workspace_, kClassId, u"O'SIZE", &exists, &domain, &read));
    EXPECT_TRUE(exists && domain.IsNull());
    EXPECT_EQ(read, stored);
    EXPECT_EQ(VerifyExistingField(workspace_, class_, kClassId, FieldWithDefault(type, other)),
              S_FALSE);
    // The next case writes the same field name as new, which an existing record would prevent.
    ASSERT_OK(DeleteFieldInfo(workspace_, class_, kClassId, field));
  }
}

TEST_F(FieldInfoRecords, OutliveADefaultThatCannotBeStored) {
  const IFieldPtr field = MakeField(u"O'Size", qeltFieldTypeBlob, {.editable = false});
  ASSERT_OK(Write(nullptr, field));
  const uint8_t bytes[] = {1, 2};
  EXPECT_EQ(Write(field, FieldWithDefault(qeltFieldTypeBlob, Variant::Bytes(bytes))),
            kErrorNotSupported);
  EXPECT_EQ(Rows(), "O'Size|NULL|NULL|0");
}

// The row has text where a number belongs. If that failure passed for a missing record, the write
// would add a second row for the same field.
TEST_F(FieldInfoRecords, ReportARowThatCannotBeReadRatherThanWriteASecond) {
  workspace_.PlainSql(
      "INSERT INTO KIV_FieldInfo (ClassID, FieldName, DefaultValueNumber, IsEditable) "
      "VALUES (4, 'O''Size', 'not a number', 0)");
  VARIANT_BOOL exists = VARIANT_TRUE;
  EXPECT_TRUE(
      FAILED(FieldInfoRecordExists(workspace_, kClassId, u"O'SIZE", &exists, nullptr, nullptr)));
  const IFieldPtr locked = MakeField(u"O'Size", qeltFieldTypeInteger, {.editable = false});
  EXPECT_TRUE(FAILED(Write(nullptr, locked)));
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM KIV_FieldInfo"), "1");
}

}  // namespace
}  // namespace morvath
