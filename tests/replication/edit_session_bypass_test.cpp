/*
 * Checks which sides of a relationship class may be edited outside an edit session. Each row of a
 * table of cases gets two new tables and a relationship class between them, and both ends are then
 * asked. Tables without relationships and a null table follow.
 */
#include "morvath/replication/edit_session_bypass.h"

#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/platform/framework/text/format.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

TEST(EditSessionBypass, FollowsCompositionOnTheOriginAndNotificationTowardsEachSide) {
  const struct {
    qeltRelNotification notification;
    bool composite;
    bool origin;       ///< whether the origin may be edited outside an edit session
    bool destination;  ///< the same for the destination
  } cases[] = {
      {qeltRelNotificationNone, false, true, true},
      {qeltRelNotificationNone, true, false, true},
      {qeltRelNotificationForward, false, false, true},
      {qeltRelNotificationBackward, false, true, false},
      {qeltRelNotificationBoth, false, false, false},
  };
  TempWorkspace workspace(SchemaForm::kCatalog);
  // Every case needs new tables, since a relationship class left by an earlier case would sway the
  // answer.
  const auto table = [&](const String& name) {
    return workspace.CreateTable(
        name, {MakeOIDField(u"OBJECTID"), MakeField(u"KEY", qeltFieldTypeInteger)}, kObjectClass);
  };
  // Starts at false, so a failed call is reported and doesn't count as permission.
  const auto canByPass = [](ITable* of) {
    VARIANT_BOOL answer = VARIANT_FALSE;
    EXPECT_OK(KIVReplicationUtil::CanByPassEditSession(of, &answer));
    return answer == VARIANT_TRUE;
  };
  int32_t index = 0;
  for (const auto& [notification, composite, origin, destination] : cases) {
    SCOPED_TRACE(testing::Message()
                 << "notification " << notification << " composite " << composite);
    const ITablePtr from = table(Format(u"From%d", index));
    const ITablePtr to = table(Format(u"To%d", index));
    IRelationshipClassPtr made;
    // The index goes up here, after From and To have used it, so From0, To0 and Link0 belong
    // together.
    ASSERT_OK(workspace.Features()->CreateRelationshipClass(
        Format(u"Link%d", index++), IObjectClassPtr(from), IObjectClassPtr(to), u"to", u"from",
        qeltRelCardinalityOneToMany, notification, composite ? VARIANT_TRUE : VARIANT_FALSE,
        VARIANT_FALSE, nullptr, u"KEY", {}, u"KEY", {}, &made));
    EXPECT_EQ(canByPass(from), origin);
    EXPECT_EQ(canByPass(to), destination);
  }
  EXPECT_TRUE(canByPass(table(u"Alone")));
  EXPECT_TRUE(canByPass(workspace.CreateTable(u"Plain", {MakeOIDField(u"OBJECTID")})));
  // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a write of either on the failing call
  // would show.
  VARIANT_BOOL untouched = 7;
  EXPECT_EQ(KIVReplicationUtil::CanByPassEditSession(nullptr, &untouched), E_POINTER);
  EXPECT_EQ(untouched, 7);
}

}  // namespace
}  // namespace morvath
