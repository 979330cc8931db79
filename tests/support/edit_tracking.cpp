/*
 * Adds four tracking fields to a list and points a class at them by name. The names are spelled
 * out in both functions, so a change in one must be made in the other.
 */
#include "support/edit_tracking.h"

#include "morvath/core/fields/field_makers.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "support/errors.h"

namespace morvath {

std::vector<IFieldPtr> WithEditTrackingFields(std::vector<IFieldPtr> fields) {
  fields.push_back(MakeField(u"Creator", qeltFieldTypeString, {.length = 255}));
  fields.push_back(MakeField(u"Created", qeltFieldTypeDate));
  fields.push_back(MakeField(u"Editor", qeltFieldTypeString, {.length = 255}));
  fields.push_back(MakeField(u"Edited", qeltFieldTypeDate));
  return fields;
}

// The table must already have the four fields, as this only names them.
void TrackEdits(ITable* table) {
  const IClassSchemaEdit4Ptr tracking(table);
  Must(tracking->put_CreatorFieldName(u"Creator"));
  Must(tracking->put_CreatedAtFieldName(u"Created"));
  Must(tracking->put_EditorFieldName(u"Editor"));
  Must(tracking->put_EditedAtFieldName(u"Edited"));
}

}  // namespace morvath
