#include "support/attributed_relationships.h"

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/rows/cursor.h"
#include "support/errors.h"

namespace morvath {

IRelationshipClassPtr MakeAttributedClass(const TempWorkspace& workspace, TextView name,
                                          TextView origin, TextView destination,
                                          qeltRelCardinality cardinality,
                                          const AttributedClassKeys& keys,
                                          const std::vector<IFieldPtr>& attributes) {
  const IObjectClassPtr originClass(workspace.OpenTable(origin));
  const IObjectClassPtr destinationClass(workspace.OpenTable(destination));
  const IFieldsEditPtr fields = MakeFields(
      attributes.empty() ? std::vector<IFieldPtr>{MakeField(u"Share", qeltFieldTypeDouble)}
                         : attributes);
  IRelationshipClassPtr made;
  Must(workspace.Features()->CreateRelationshipClass(
      name, originClass, destinationClass, u"forward", u"backward", cardinality,
      qeltRelNotificationNone, VARIANT_FALSE, VARIANT_TRUE, fields, keys.originPrimaryKey,
      keys.destinationPrimaryKey, keys.originForeignKey, keys.destinationForeignKey, &made));
  return made;
}

std::pair<ITablePtr, ITablePtr> CreateOwnersAndParcels(const TempWorkspace& workspace) {
  return {
      workspace.CreateTable(
          u"Owners", {MakeOIDField(u"OBJECTID"), MakeField(u"OwnerKey", qeltFieldTypeString)},
          kObjectClass),
      workspace.CreateTable(
          u"Parcels", {MakeOIDField(u"OBJECTID"), MakeField(u"ParcelNo", qeltFieldTypeInteger)},
          kObjectClass),
  };
}

ISetPtr RowsAsSet(ITable* table, TextView where) {
  ISetPtr rows = MakeSet();
  ICursorPtr cursor;
  Must(table->Search(where.empty() ? nullptr : MakeQueryFilter(where).Get(), VARIANT_FALSE,
                     &cursor));
  IRowPtr row;
  while (cursor->NextRow(&row) == S_OK) rows->Add(row);
  return rows;
}

IRelationshipClassPtr OpenAttributedClass(const TempWorkspace& workspace, TextView name) {
  IRelationshipClassPtr opened;
  Must(workspace.Features()->OpenRelationshipClass(name, &opened));
  return opened;
}

}  // namespace morvath
