/*
 * Takes a field list, settles where its object-id field stands and how wide the ids are, and
 * passes both on to whatever packs the records. Take clones the list, so its edits never reach the
 * caller's fields, while TakeChanged holds the list that it is given and looks only for the
 * object-id field again, leaving the width as Take found it. The shape index is never searched for
 * here; it comes from the caller. Layout reads the state that these calls leave.
 */
#include "morvath/inmemory/class/class_fields.h"

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/default_validation.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/com/variant.h"

namespace morvath {

HRESULT ClassFields::Take(IFields* fields) {
  IFieldsPtr clone;
  RETURN_IF_FAILED(CloneObject(fields, &clone));
  fields_ = clone;
  bool oid64 = false;
  RETURN_IF_FAILED(ForEachField(fields_, [&](int32_t index, IField* field) -> HRESULT {
    if (TypeOf(field) == qeltFieldTypeOID) {
      // The index doubles as the mark that one was seen, so Take counts on finding it at -1 when
      // it starts.
      if (indexes_.oid != -1) {
        return FdaCoreUtil::ChainError(kErrorMultipleObjectIdFields, IWorkspace::kId);
      }
      indexes_.oid = index;
      // Read before put_Length below overwrites it: a length of 8 gives 64-bit ids, any other
      // length 4 bytes.
      oid64 = ValueOf(field, &IField::get_Length) == 8;
    }
    Variant value;
    RETURN_IF_FAILED(field->get_DefaultValue(&value));
    if (FAILED(KivCoreUtil::ValidateDefaultValue(field, value, false))) {
      if (const IFieldEditPtr edit(field); edit) RETURN_IF_FAILED(edit->put_DefaultValue(value));
    }
    return S_OK;
  }));
  if (indexes_.oid == -1) {
    const IFieldsEditPtr edit(fields_);
    const IFieldEditPtr oidField = MakeOIDField(u"ObjectId");
    if (!edit || !oidField) return E_FAIL;
    RETURN_IF_FAILED(edit->AddField(oidField));
    // An added field leaves oid64 false, so its ids are 4 bytes wide.
    indexes_.oid = IndexOfField(fields_, u"ObjectId");
  } else if (const IFieldEditPtr edit(FieldAt(fields_, indexes_.oid)); edit) {
    RETURN_IF_FAILED(edit->put_Type(qeltFieldTypeOID));
    RETURN_IF_FAILED(edit->put_Length(oid64 ? 8 : 4));
    RETURN_IF_FAILED(edit->put_Precision(0));
    RETURN_IF_FAILED(edit->put_Scale(0));
  }
  oid64_ = oid64;
  return S_OK;
}

void ClassFields::TakeChanged(IFields* changed, int32_t shapeIndex) {
  fields_ = changed;
  indexes_.oid = IndexOfFirstField(fields_, qeltFieldTypeOID);
  indexes_.shape = shapeIndex;
}

HRESULT ClassFields::Layout(RecordLayout& layout) const {
  // Starts from an empty layout, as the types are appended and a reused one would keep its old
  // ones.
  layout = RecordLayout{};
  layout.oid64 = oid64_;
  layout.oidIndex = indexes_.oid;
  layout.shapeIndex = indexes_.shape;
  return ForEachField(fields_,
                      [&](int32_t, IField* field) { layout.fieldTypes.push_back(TypeOf(field)); });
}

HRESULT ClassFields::AttributeIndexes(IIndexes** indexes) {
  RETURN_IF_FAILED(ClearOut(indexes));
  if (!attributeIndexes_) attributeIndexes_ = CreateObject<IIndexes>(kIndexesClass);
  return Answer(indexes, attributeIndexes_);
}

}  // namespace morvath
