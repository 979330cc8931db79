#include "morvath/core/fields/field_makers.h"

#include <algorithm>
#include <initializer_list>

#include "morvath/model/class_ids/schema.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

/// `object`, unless one of the steps that filled it failed.
template <class Interface>
ComPtr<Interface> IfFilled(const ComPtr<Interface>& object, std::initializer_list<HRESULT> steps) {
  return std::ranges::all_of(steps, SUCCEEDED) ? object : nullptr;
}

}  // namespace

IFieldEditPtr MakeField(TextView name, qeltFieldType type, const FieldOptions& options) {
  const auto field = CreateObject<IFieldEdit>(kFieldClass);
  if (!field) return nullptr;
  return IfFilled(field,
                  {field->put_Name(name), field->put_Type(type), field->put_Length(options.length),
                   field->put_IsNullable(ToVariantBool(options.nullable)),
                   field->put_Editable(ToVariantBool(options.editable)),
                   field->put_Required(ToVariantBool(options.required))});
}

IFieldEditPtr MakeOIDField(TextView name, int32_t length) {
  return MakeField(name, qeltFieldTypeOID,
                   {.length = length, .nullable = false, .editable = false, .required = true});
}

IFieldEditPtr MakeGeometryField(TextView name, qeltGeometryType type, ISpatialReference* reference,
                                bool hasZ, bool hasM) {
  const auto field = MakeField(name, qeltFieldTypeGeometry, {.required = true});
  const auto definition = CreateObject<IGeometryDefEdit>(kGeometryDefClass);
  if (!field || !definition) return nullptr;
  return IfFilled(
      field,
      {definition->put_GeometryType(type), definition->put_GridCount(1),
       definition->put_HasZ(ToVariantBool(hasZ)), definition->put_HasM(ToVariantBool(hasM)),
       definition->putref_SpatialReference(reference), field->putref_GeometryDef(definition)});
}

IFieldsEditPtr MakeFields(const std::vector<IFieldPtr>& fields) {
  auto collection = CreateObject<IFieldsEdit>(kFieldsClass);
  if (!collection) return nullptr;
  for (IField* field : fields) {
    if (FAILED(collection->AddField(field))) return nullptr;
  }
  return collection;
}

IIndexEditPtr MakeIndex(TextView name, const std::vector<IFieldPtr>& fields, bool unique) {
  const auto index = CreateObject<IIndexEdit>(kIndexClass);
  if (!index) return nullptr;
  return IfFilled(index, {index->put_Name(name), index->put_IsUnique(ToVariantBool(unique)),
                          index->putref_Fields(MakeFields(fields))});
}

}  // namespace morvath
