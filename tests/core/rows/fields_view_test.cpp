/*
 * Exercises a view over a field collection: finding fields by name, alias or column part, and
 * editing the list before it goes back to the collection. The Dialect mock splits names and counts
 * its parses, which shows whether a search used an index or walked the fields. The editing tests
 * compare the view with the collection at each stage, because changes reach the collection later
 * than the view.
 */
#include <gtest/gtest.h>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/fields/fields_view.h"
#include "morvath/core/rows/fields_subset.h"
#include "morvath/model/errors/fields.h"
#include "morvath/platform/com/implements.h"
#include "support/errors.h"
#include "support/mock_workspace.h"

namespace morvath {
namespace {

IFieldPtr Number(TextView name) { return MakeField(name, qeltFieldTypeInteger); }

int32_t Find(QELT::FieldsView& view, TextView name) {
  // -2 is neither an index nor the -1 of a failed search, so an output that was never written
  // shows up.
  int32_t index = -2;
  EXPECT_OK(view.FindField(name, &index));
  return index;
}

// The names are joined without a separator, so with one-letter names a single comparison checks
// order, count and duplicates.
String NamesOf(IFields* fields) {
  String names;
  ForEachField(fields, [&](int32_t, IField* field) { names += NameOf(field); });
  return names;
}

/// A dialect whose column part is what follows the last `separator`; counts its parses.
class Dialect : public testing::NiceMock<MockWorkspace> {
 public:
  explicit Dialect(char16_t separator) {
    ON_CALL(*this, ParseColumnName)
        .WillByDefault([this, separator](TextView name, BSTR*, BSTR*, BSTR*, BSTR* column) {
          ++parses;
          // Without a separator the whole name is the column. With a dot, db.owner.b gives b.
          const size_t cut = name.rfind(separator);
          return Answer(column, name.substr(cut == TextView::npos ? 0 : cut + 1));
        });
  }

  int32_t parses = 0;
};

int32_t FindColumn(QELT::FieldsView& view, ISQLSyntax* syntax, TextView name) {
  int32_t index = -2;
  EXPECT_OK(view.FindFieldIgnoreQualification(syntax, name, &index));
  return index;
}

TEST(FieldsView, AnswersBeforeAnySearchHasLoadedIt) {
  const IFieldsPtr fields = MakeFields({Number(u"A"), Number(u"B"), Number(u"C")});
  {
    // Each block makes its own view, because a call on a shared one might have loaded it for the
    // next.
    QELT::FieldsView view(fields);
    int32_t count = 0;
    ASSERT_OK(view.get_FieldCount(&count));
    EXPECT_EQ(count, 3);
  }
  {
    QELT::FieldsView view(fields);
    IFieldPtr field;
    ASSERT_OK(view.get_Field(2, &field));
    EXPECT_EQ(NameOf(field), u"C");
    for (const int32_t outside : {-1, 3}) {
      EXPECT_EQ(view.get_Field(outside, &field), E_INVALIDARG);
      // The field still held C from the call before, so this shows that a failed call clears its
      // output.
      EXPECT_FALSE(field);
    }
  }
  const auto dialect = MakeObject<Dialect>(u'.');
  for (const bool isOwnSyntax : {false, true}) {
    QELT::FieldsView view(fields);
    if (isOwnSyntax) view.putref_SQLSyntax(dialect);
    EXPECT_EQ(FindColumn(view, dialect, u"db.owner.b"), 1) << isOwnSyntax;
  }
}

TEST(FieldsView, MatchesOnlyAsciiLettersInEitherCase) {
  const IFieldEditPtr level = MakeField(u"\u00C9tage", qeltFieldTypeInteger);
  level->put_AliasName(u"Floor");
  QELT::FieldsView view(MakeFields({Number(u"Height"), level}));
  EXPECT_EQ(Find(view, u"HEIGHT"), 0);
  EXPECT_EQ(Find(view, u"\u00C9TAGE"), 1);
  // Only A to Z fold. The first letter must match exactly, so this search fails where the one
  // above, which differs in tage alone, succeeds.
  EXPECT_EQ(Find(view, u"\u00E9tage"), -1);
  EXPECT_EQ(Find(view, u"Heigh"), -1);
  int32_t index = -2;
  ASSERT_OK(view.FindFieldByAliasName(u"fLOOR", &index));
  EXPECT_EQ(index, 1);
  ASSERT_OK(view.FindFieldByAliasName(u"Height", &index));
  EXPECT_EQ(index, 0);  // a field without an alias goes by its name
}

TEST(FieldsView, IndexesColumnsWithItsOwnSyntaxAndWalksWithAnother) {
  const auto dots = MakeObject<Dialect>(u'.'), slashes = MakeObject<Dialect>(u'/');
  // Split at dots, the columns are x/a, b and a; split at slashes, they are a, t.b and u.a. Column
  // a is therefore at 2 for one dialect and at 0 for the other.
  QELT::FieldsView view(MakeFields({Number(u"t.x/a"), Number(u"t.b"), Number(u"u.a")}));
  view.putref_SQLSyntax(dots);
  EXPECT_EQ(FindColumn(view, dots, u"A"), 2);
  EXPECT_EQ(FindColumn(view, dots, u"B"), 1);
  EXPECT_EQ(dots->parses, 3 + 2);  // each field once, then only the names sought

  // The view still has dots as its own syntax, so this search walks the fields without using or
  // replacing the index.
  EXPECT_EQ(FindColumn(view, slashes, u"a"), 0);
  view.putref_SQLSyntax(slashes);
  // Parses made by the walk are set aside here. The new syntax then costs three for the fields and
  // one for each of the two names sought, so the index made with dots is not reused.
  const int32_t walked = slashes->parses;
  EXPECT_EQ(FindColumn(view, slashes, u"a"), 0);
  EXPECT_EQ(FindColumn(view, slashes, u"t.b"), 1);
  EXPECT_EQ(slashes->parses, walked + 3 + 2);
  // With no syntax the whole name is compared, still ignoring case.
  EXPECT_EQ(FindColumn(view, nullptr, u"T.B"), 1);
}

TEST(FieldsView, EditsApartFromTheCollectionUntilWrittenBack) {
  const IFieldPtr a = Number(u"A");
  const IFieldsPtr fields = MakeFields({a, Number(u"B"), Number(u"C")});
  QELT::FieldsView view(fields);
  int32_t count = 0;
  ASSERT_OK(view.get_FieldCount(&count));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(Find(view, u"c"), 2);
  // Adding is refused until editing has started.
  EXPECT_EQ(view.AddField(Number(u"D")), E_FAIL);

  view.StartEditting();
  ASSERT_OK(view.AddField(Number(u"D")));
  EXPECT_EQ(Find(view, u"d"), 3);
  // Removing A moves the later fields down, so D goes from 3 to 2 and a second removal of A finds
  // nothing.
  ASSERT_OK(view.DeleteField(a));
  EXPECT_EQ(view.DeleteField(a), E_FAIL);
  EXPECT_EQ(Find(view, u"A"), -1);
  EXPECT_EQ(Find(view, u"D"), 2);
  IFieldsPtr parent;
  // The collection is not handed out during editing, when it still reads ABC and lacks the
  // changes.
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
  // The limit counts the fields present now, so removing the first object id field makes room for
  // another.
  ASSERT_OK(view.DeleteField(first));
  EXPECT_OK(view.AddField(MakeOIDField(u"B")));
}

TEST(FieldsView, FallsBackOnTheCollectionWithoutLosingChanges) {
  const IFieldPtr a = Number(u"A");
  const IFieldsPtr fields = MakeFields({a});
  QELT::FieldsView view(fields);
  view.StartEditting();
  ASSERT_OK(view.AddField(Number(u"B")));
  // A is already in the list. Adding it again goes through to the collection while editing is
  // still on, and the waiting B must get there first, which gives ABA.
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
  // The second call fails like the first, so the failed attempt did not mark the change as
  // written. B also stays findable in the view.
  EXPECT_TRUE(FAILED(view.GetParentFields(&parent)));
  EXPECT_EQ(Find(view, u"B"), 1);
}

}  // namespace
}  // namespace morvath
