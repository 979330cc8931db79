/*
 * Decides from a table's relationship classes whether its edits can affect related objects. The
 * check runs once for the table as origin and, if that finds nothing, once as destination, and one
 * tying relationship is enough to answer no.
 */
#include "morvath/replication/edit_session_bypass.h"

#include "morvath/core/values/getters.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/relationships/relationship_class.h"

namespace morvath::KIVReplicationUtil {
namespace {

// A relationship that notifies both ways matches whichever direction is asked for.
bool NotifiesAcross(IRelationshipClass* relationship, qeltRelNotification direction) {
  const qeltRelNotification notification =
      ValueOf(relationship, &IRelationshipClass::get_Notification, qeltRelNotificationNone);
  return notification == direction || notification == qeltRelNotificationBoth;
}

/// Whether one of the relationship classes in which the class has `role` ties its edits to
/// related objects. A role whose classes can't be listed ties nothing.
bool TiesEdits(IObjectClass& objectClass, qeltRelRole role) {
  IEnumRelationshipClassPtr relationships;
  if (FAILED(objectClass.get_RelationshipClasses(role, &relationships)) || !relationships)
    return false;
  IRelationshipClassPtr relationship;
  while (relationships->Next(&relationship) == S_OK) {
    if (!relationship) continue;
    // Composition counts only from the origin side. A forward-notifying relationship therefore
    // ties its origin table but not its destination, and a backward-notifying one does the
    // reverse.
    if (role == qeltRelRoleOrigin) {
      if (FlagOf(relationship, &IRelationshipClass::get_IsComposite) ||
          NotifiesAcross(relationship, qeltRelNotificationForward))
        return true;
    } else if (NotifiesAcross(relationship, qeltRelNotificationBackward)) {
      return true;
    }
  }
  return false;
}

}  // namespace

HRESULT CanByPassEditSession(ITable* table, VARIANT_BOOL* canByPass) {
  if (!table || !canByPass) return E_POINTER;
  *canByPass = VARIANT_TRUE;
  const IObjectClassPtr objectClass(table);
  // The answer is already set to true here, so a plain table leaves with a yes.
  if (!objectClass) return S_OK;
  if (TiesEdits(*objectClass, qeltRelRoleOrigin) || TiesEdits(*objectClass, qeltRelRoleDestination))
    *canByPass = VARIANT_FALSE;
  return S_OK;
}

}  // namespace morvath::KIVReplicationUtil
