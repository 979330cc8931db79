#include "morvath/rules/quality/import/import_check_context.h"
#include "morvath/quality/utilities/check_logging.h"

#include <vector>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/data_elements/field_descriptions.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/rules/quality/quality_utilities.h"

namespace morvath::AttributeRuleUtil {
namespace {

bool IsCheckedShape(qeltGeometryType type) {
  return type == qeltGeometryPoint || type == qeltGeometryMultipoint ||
         type == qeltGeometryPolyline || type == qeltGeometryPolygon;
}

}  // namespace

HRESULT ImportCheck::Open() {
  const IDatasetPtr dataset(table_);
  if (!dataset) return S_FALSE;
  qeltDatasetType type = qeltDTAny;
  RETURN_IF_FAILED(dataset->get_Type(&type));
  if (type != qeltDTTable) {
    featureClass_ = IFeatureClassPtr(table_);
    if (!featureClass_) return S_FALSE;
    RETURN_IF_FAILED(featureClass_->get_ShapeType(&geometry_));
  }
  RETURN_IF_FAILED(dataset->get_Workspace(&workspace_));
  if (!workspace_) return E_FAIL;
  enterprise_ = KivCoreUtil::IsEnterpriseVornast(workspace_);
  mobile_ = KivCoreUtil::IsMobileVornast(workspace_);
  return featureClass_ && !IsCheckedShape(geometry_) ? S_FALSE : S_OK;
}

std::optional<String> ImportCheck::Text(TextView key) const {
  const Variant value = PropertyOf(parameters_, key);
  if (value.vt != VT_BSTR) return std::nullopt;
  return String(TextOf(value));
}

std::optional<String> ImportCheck::NonEmptyText(TextView key) const {
  auto text = Text(key);
  return text && !text->empty() ? text : std::nullopt;
}

std::optional<bool> ImportCheck::Boolean(TextView key) const {
  const Variant value = PropertyOf(parameters_, key);
  if (value.vt != VT_BOOL) return std::nullopt;
  return value.boolVal != VARIANT_FALSE;
}

bool ImportCheck::Has(TextView key) const { return PropertyOf(parameters_, key).vt != VT_EMPTY; }

void ImportCheck::Put(TextView key, TextView value) const {
  parameters_->SetProperty(key, Variant(String(value)));
}

void ImportCheck::Log(TextView message) const { VettorUtilities::AddLogMessage(message, start_); }

bool ImportCheck::Refuse(TextView message) const {
  Log(message);
  return false;
}

ComPtr<IField> ImportCheck::FieldNamed(TextView name) const {
  return name.empty() ? nullptr : morvath::FieldNamed(ObjectOf(table_, &ITable::get_Fields), name);
}

bool ImportCheck::HasZ() const {
  const IFieldPtr shape = FieldNamed(TextOf(featureClass_, &IFeatureClass::get_ShapeFieldName));
  return FlagOf(ObjectOf(shape, &IField::get_GeometryDef), &IGeometryDef::get_HasZ);
}

bool ImportCheck::HasM() const {
  const IFieldPtr shape = FieldNamed(TextOf(featureClass_, &IFeatureClass::get_ShapeFieldName));
  return FlagOf(ObjectOf(shape, &IField::get_GeometryDef), &IGeometryDef::get_HasM);
}

bool ImportCheck::HasVerticalSystem() const {
  const ISpatialReferencePtr reference =
      ObjectOf(IGeoDatasetPtr(table_), &IGeoDataset::get_SpatialReference);
  return ObjectOf(ISpatialReferenceExtensionsPtr(reference),
                  &ISpatialReferenceExtensions::get_VerticalCoordinateSystem) != nullptr;
}

HRESULT MakeFieldListDefinition(ITable& table, ComPtr<IDETableInfo>& definition) {
  definition = CreateObject<IDETableInfo>(kTableInfoClass);
  if (!definition) return REGDB_E_CLASSNOTREG;
  IFieldsPtr fields;
  RETURN_IF_FAILED(table.get_Fields(&fields));
  std::vector<IUnknownPtr> infos;
  RETURN_IF_FAILED(ForEachField(fields, [&](int32_t, IField* field) -> HRESULT {
    const auto info = CreateObject<IGPFieldInfoEx>(kGPFieldInfoExClass);
    if (!info) return REGDB_E_CLASSNOTREG;
    RETURN_IF_FAILED(info->put_Name(NameOf(field)));
    RETURN_IF_FAILED(info->put_FieldType(ValueOf(field, &IField::get_Type)));
    infos.emplace_back(info);
    return S_OK;
  }));
  return definition->putref_FieldInfos(MakeArray(infos));
}

}  // namespace morvath::AttributeRuleUtil
