#include <gtest/gtest.h>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/fields/fields_view.h"
#include "morvath/core/rows/fields_subset.h"
#include "morvath/model/errors/fields.h"
#include "morvath/platform/com/implements.h"
#include "support/errors.h"

namespace morvath {
namespace {

IFieldPtr Number(TextView name) { return MakeField(name, qeltFieldTypeInteger); }

int32_t Find(QELT::FieldsView& view, TextView name) {
  int32_t index = -2;
  EXPECT_OK(view.FindField(name, &index));
  return index;
}

String NamesOf(IFields* fields) {
  String names;
  ForEachField(fields, [&](int32_t, IField* field) { names += NameOf(field); });
  return names;
}

TEST(FieldsView, EditsApartFromTheCollectionUntilWrittenBack) {
  const IFieldPtr a = Number(u"A");
  const IFieldsPtr fields = MakeFields({a, Number(u"B"), Number(u"C")});
  QELT::FieldsView view(fields);
  int32_t count = 0;
  ASSERT_OK(view.get_FieldCount(&count));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(Find(view, u"c"), 2);
  EXPECT_EQ(view.AddField(Number(u"D")), E_FAIL);

  view.StartEditting();
  ASSERT_OK(view.AddField(Number(u"D")));
  EXPECT_EQ(Find(view, u"d"), 3);
  ASSERT_OK(view.DeleteField(a));
  EXPECT_EQ(view.DeleteField(a), E_FAIL);
  EXPECT_EQ(Find(view, u"A"), -1);
  EXPECT_EQ(Find(view, u"D"), 2);
  IFieldsPtr parent;
  EXPECT_EQ(view.GetParentFields(&parent), E_FAIL);
  EXPECT_EQ(NamesOf(fields), u"ABC");

  view.EndEditting();
  ASSERT_OK(view.GetParentFields(&parent));
  EXPECT_EQ(NamesOf(fields), u"BCD");
}

TEST(FieldsView, TakesOneObjectIdField) {
  QELT::FieldsView view;
  ASSERT_OK(view.reset());
  const IFieldPtr first = MakeOIDField(u"A");
  view.StartEditting();
  ASSERT_OK(view.AddField(first));
  EXPECT_EQ(view.AddField(MakeOIDField(u"B")), kErrorMultipleObjectIdFields);
  ASSERT_OK(view.DeleteField(first));
  EXPECT_OK(view.AddField(MakeOIDField(u"B")));
}

TEST(FieldsView, FallsBackOnTheCollectionWithoutLosingChanges) {
  const IFieldPtr a = Number(u"A");
  const IFieldsPtr fields = MakeFields({a});
  QELT::FieldsView view(fields);
  view.StartEditting();
  ASSERT_OK(view.AddField(Number(u"B")));
  ASSERT_OK(view.AddField(a));
  EXPECT_EQ(NamesOf(fields), u"ABA");
  EXPECT_EQ(Find(view, u"b"), 1);
}

TEST(FieldsView, StaysDirtyAfterAFailedWriteBack) {
  // A subset of fields can't be edited.
  QELT::FieldsView view(MakeFieldsSubset(MakeFields({Number(u"A")}), {0}));
  view.StartEditting();
  ASSERT_OK(view.AddField(Number(u"B")));
  view.EndEditting();
  IFieldsPtr parent;
  EXPECT_TRUE(FAILED(view.GetParentFields(&parent)));
  EXPECT_TRUE(FAILED(view.GetParentFields(&parent)));
  EXPECT_EQ(Find(view, u"B"), 1);
}

}  // namespace
}  // namespace morvath
