// The state in which the parser's nodes begin, before any check or evaluation.

#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "morvath/core/values/timestamps.h"
#include "morvath/model/values/timestamp_offset.h"
#include "morvath/sql/tree/column.h"
#include "morvath/sql/tree/interval.h"
#include "morvath/sql/tree/literals.h"
#include "morvath/sql/tree/symbol_table.h"

namespace morvath {
namespace {

// Builds nodes directly, without parser or symbol table, and checks the types, lengths and values
// that their constructors leave behind. Later stages start from this state, so a changed default
// shows here first. Literals know their type at once, while nulls, parameters and columns begin
// with an unknown one. The remaining tests cover ownership of text and objects and what a copied
// column takes along.
TEST(SqlNodes, LiteralsBeginWithTheTypesOfTheirKind) {
  const String days = u"1 12";
  // A plain array is initialized in place. A vector's initializer list would have to copy the
  // elements, which unique_ptr forbids.
  const struct {
    std::unique_ptr<SqlNode> node;
    NodeType nodeType;
    DataType dataType;
    qeltFieldType fieldType;
    int32_t length;
    // A null literal and a parameter begin as null. A column does not, although its type is just
    // as unknown.
    bool isNull;
  } cases[] = {
      {std::make_unique<SqlNodeString>(u"O'Hara"), eNodeString, eDataString, qeltFieldTypeString, 6,
       false},
      {std::make_unique<SqlNodeInteger>(-7), eNodeNumber, eDataNumeric, qeltFieldTypeInteger, 4,
       false},
      {std::make_unique<SqlNodeNumeric>(2.5, u"2.5"), eNodeNumber, eDataNumeric,
       qeltFieldTypeDouble, 8, false},
      {std::make_unique<SqlNodeInterval>(days, 1.5, eIntervalDayToHour), eNodeInterval,
       eDataNumeric, qeltFieldTypeDouble, 8, false},
      {std::make_unique<SqlNodeDatetime>(), eNodeDatetime, eDataDatetime, qeltFieldTypeDate, 8,
       false},
      {std::make_unique<SqlNodeNull>(), eNodeNull, eDataUnknown, qeltFieldTypeUnknown, 0, true},
      {std::make_unique<SqlNodeParameter>(), eNodeParameter, eDataUnknown, qeltFieldTypeUnknown, 0,
       true},
      {std::make_unique<SqlNodeColumn>(), eNodeColumn, eDataUnknown, qeltFieldTypeUnknown, 0,
       false},
  };
  for (const auto& [node, nodeType, dataType, fieldType, length, isNull] : cases) {
    SCOPED_TRACE(nodeType);
    EXPECT_EQ(node->nodeType, nodeType);
    EXPECT_EQ(node->dataType, dataType);
    EXPECT_EQ(node->fieldType, fieldType);
    EXPECT_EQ(node->length, length);
    EXPECT_EQ(node->value.isNull, isNull);
  }
  EXPECT_EQ(SqlNodeInteger(-7).value.number, -7);
  EXPECT_EQ(SqlNodeInterval(days, 1.5, eIntervalDayToHour).value.number, 1.5);
  EXPECT_EQ(SqlNodeParameter().index, -1);
}

TEST(SqlNodes, AStringLiteralKeepsItsOwnText) {
  String text = u"O'Hara";
  const SqlNodeString node(text, true);
  // Changing the source after construction shows that the node holds a copy. A view into text
  // would now read "X'Hara".
  text[0] = u'X';
  EXPECT_EQ(node.value.text, u"O'Hara");
  EXPECT_EQ(node.length, 6);
  EXPECT_TRUE(node.national);
}

TEST(SqlNodes, DatetimeLiteralsTakeTheFieldTypeOfTheirKind) {
  constexpr DATE kNoon = 44148.5;
  // Only a timestamp with an offset becomes an offset object. A date ignores the flag and stays a
  // plain number, even though the constructor below is given -300 in each case.
  const struct {
    qeltSQLDatetimeType kind;
    bool hasOffset;
    qeltFieldType fieldType;
  } cases[] = {
      {qeltSQLDatetimeDate, false, qeltFieldTypeDateOnly},
      {qeltSQLDatetimeDate, true, qeltFieldTypeDateOnly},
      {qeltSQLDatetimeTime, false, qeltFieldTypeTimeOnly},
      {qeltSQLDatetimeTimestamp, false, qeltFieldTypeDate},
      {qeltSQLDatetimeTimestamp, true, qeltFieldTypeTimestampOffset},
  };
  for (const auto& [kind, hasOffset, fieldType] : cases) {
    SCOPED_TRACE(testing::Message() << kind << (hasOffset ? " with offset" : ""));
    const SqlNodeDatetime node(kind, kNoon, u"text", hasOffset, -300);
    EXPECT_EQ(node.fieldType, fieldType);
    EXPECT_EQ(node.dataType, eDataDatetime);
    EXPECT_EQ(node.length, 8);
    EXPECT_EQ(node.text, u"text");
    const ITimestampOffsetPtr timestamp(node.value.object);
    EXPECT_EQ(timestamp != nullptr, fieldType == qeltFieldTypeTimestampOffset);
    if (timestamp) {
      DATE local = 0;
      int16_t offset = 0;
      ASSERT_EQ(timestamp->get_DateTime(&local), S_OK);
      ASSERT_EQ(timestamp->get_Offset(&offset), S_OK);
      // The object keeps the local time unshifted: noon at -300 minutes stays 44148.5 and does not
      // become 17:00 UTC.
      EXPECT_EQ(local, kNoon);
      EXPECT_EQ(offset, -300);
    } else {
      EXPECT_EQ(node.value.number, kNoon);
    }
  }

  const ITimestampOffsetPtr shared = MakeTimestampOffset(kNoon, 90);
  const SqlNodeDatetime fromObject(shared.Get());
  EXPECT_EQ(fromObject.fieldType, qeltFieldTypeTimestampOffset);
  EXPECT_EQ(fromObject.kind, qeltSQLDatetimeTimestamp);
  EXPECT_TRUE(fromObject.hasOffset);
  EXPECT_EQ(fromObject.offsetMinutes, 90);
  // COM guarantees one pointer per object only for IUnknown, so both sides are compared as that
  // interface to prove that the node shares the object.
  EXPECT_EQ(fromObject.value.object.Get(), IUnknownPtr(shared).Get());
  // The cast picks the constructor that takes an object. A null object gives a null value.
  EXPECT_TRUE(SqlNodeDatetime(static_cast<IUnknown*>(nullptr)).value.isNull);
}

TEST(SqlNodes, AColumnCopyHasTheTypesButNeitherTheWrittenFormNorTheValue) {
  SqlNodeColumn column({{u"o"}, {u"t", u'"'}, {u"a b", u'`'}});
  column.SetColumnType(qeltFieldTypeString, 40);
  column.index = 3;
  column.selected = true;
  column.value.SetText(u"x");
  // The parts are joined with dots, and the back-quoted part is written in double quotes. The copy
  // below must lose this text but keep name and qualifier, which hold no quotes.
  ASSERT_EQ(column.writtenForm, u"o.\"t\".\"a b\"");

  const SqlNodeColumn copy(column);
  EXPECT_EQ(copy.nodeType, eNodeColumn);
  EXPECT_EQ(copy.dataType, eDataString);
  EXPECT_EQ(copy.fieldType, qeltFieldTypeString);
  EXPECT_EQ(copy.length, 40);
  EXPECT_EQ(copy.name, u"a b");
  EXPECT_EQ(copy.qualifier, u"o.t");
  EXPECT_EQ(copy.index, 3);
  EXPECT_TRUE(copy.selected);
  EXPECT_TRUE(copy.writtenForm.empty());
  // The copy's value is in its fresh state, which is not null but zero with empty text.
  EXPECT_FALSE(copy.value.isNull);
  EXPECT_EQ(copy.value.number, 0);
  EXPECT_TRUE(copy.value.text.empty());
}

}  // namespace
}  // namespace morvath
