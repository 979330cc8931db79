/*
 * Checks that a table made from constant definitions can be described as a data element and
 * reached again from that description. The first test defines a table and reads its indexes
 * straight from the database. The second opens the table, maps it to an element, goes back through
 * a name object to an open table, and finally joins a record of the element to the table's
 * columns.
 */
#include <gtest/gtest.h>

#include "morvath/catalog/definitions/define_table.h"
#include "morvath/catalog/elements/element_info.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/data_element_mapper.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/schema/indexes.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath::KivCoreUtil {
namespace {

constexpr FieldDef kFields[] = {{u"ID", qeltFieldTypeOID},
                                {u"Key", qeltFieldTypeGlobalID},
                                {u"Name", qeltFieldTypeString, 40, true}};
// ByKey sets neither of its flags, yet it must come out unique, because its field is a global id.
// The false in ByName's field makes that column descending.
constexpr IndexFieldDef kByKey[] = {{u"Key"}};
constexpr IndexFieldDef kByName[] = {{u"Name", false}};
constexpr IndexDef kIndexes[] = {{u"ByKey", false, false, kByKey},
                                 {u"ByName", false, true, kByName}};
constexpr TableDef kThings{u"Things", kFields, kIndexes};

TEST(DefineTable, MakesAnIndexOnAnIdUnique) {
  const TempWorkspace workspace;
  // The third argument replaces the name in the definition, so the indexes are looked up under
  // Others.
  ASSERT_OK(DefineTable(workspace, kThings, u"Others"));
  // Each row reads column, unique, descending. SQLite also lists the row id that it adds to an
  // index, and the test on c.key leaves that out.
  EXPECT_EQ(workspace.PlainSql(
                "SELECT c.name, i.\"unique\", c.desc FROM pragma_index_list('Others') i, "
                "pragma_index_xinfo(i.name) c WHERE c.key AND i.name LIKE '%By%' ORDER BY 1"),
            "Key|1|0\nName|0|1");
  // The first two fields leave out Name, which the second index needs.
  EXPECT_EQ(DefineTable(workspace, {u"Lacking", std::span(kFields).first(2), kIndexes}),
            kErrorFieldNotFound);
}

TEST(DataElementMapper, DescribesAnOpenTableAndNamesItAgain) {
  const TempWorkspace workspace;
  ASSERT_OK(DefineTable(workspace, kThings));
  const ITablePtr table = workspace.OpenTable(u"Things");
  const auto mapper = CreateObject<IDataElementMapper>(kDataElementMapperClass);
  IDataElementPtr element;
  ASSERT_OK(mapper->GetDatasetDataElement(table, nullptr, &element));
  const IDEKivTablePtr described(element);
  EXPECT_EQ(TextOf(element, &IDataElement::get_CatalogPath), u"\\" + NameOf(element));
  EXPECT_EQ(TextOf(described, &IDEKivTable::get_GlobalIDFieldName), u"Key");
  EXPECT_TRUE(AreEqualObjects(ObjectOf(described, &IDETable::get_Indexes),
                              ObjectOf(table, &IClass::get_Indexes)));

  INamePtr name;
  IUnknownPtr opened;
  ASSERT_OK(mapper->GetNameObject(workspace, element, &name));
  ASSERT_OK(name->Open(&opened));
  EXPECT_TRUE(AreEqualObjects(ObjectOf(IClassPtr(opened), &IClass::get_Fields),
                              ObjectOf(table, &IClass::get_Fields)));

  // What only the definition knows comes back on the table's own columns.
  IFieldEditPtr(FieldAt(ObjectOf(described, &IDETable::get_Fields), 2))->put_AliasName(u"Title");
  IDETableInfoPtr record;
  IDETablePtr full;
  ASSERT_OK(DataElementInfoFromDataElement(described, &record));
  ASSERT_OK(DataElementFromDataElementInfo(record, table, &full));
  const IFieldPtr field = FieldAt(ObjectOf(full, &IDETable::get_Fields), 2);
  EXPECT_EQ(TextOf(field, &IField::get_AliasName), u"Title");
  EXPECT_EQ(ValueOf(field, &IField::get_Length), 40);
  // The open table's own column must keep its alias. The new title belongs to the restored
  // element, which works on copies of the columns.
  EXPECT_EQ(TextOf(FieldAt(ObjectOf(table, &IClass::get_Fields), 2), &IField::get_AliasName),
            u"Name");
}

}  // namespace
}  // namespace morvath::KivCoreUtil
