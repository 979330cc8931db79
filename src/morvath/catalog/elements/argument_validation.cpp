/*
 * Checks a data element against a workspace before a class is created from it, and adapts a clone
 * of its fields. Both entry points extract the element's properties, have the workspace judge the
 * class id when a full check is asked for, and clean domains and default values on the clone. The
 * table path stores the clone under conditions, the feature class path whenever its checks
 * succeed, after it has also settled the geometry and the area and length fields.
 */
#include "morvath/catalog/elements/argument_validation.h"

#include "morvath/catalog/elements/element_extractors.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/default_validation.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_sets.h"
#include "morvath/core/fields/geometry_attributes.h"
#include "morvath/core/values/cloning.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/platform/com/variant.h"

namespace morvath::KivCoreUtil {

namespace {

// Chains the code with the id of IFeatureWorkspace, so that the refusal is reported as coming from
// that interface.
HRESULT Refuse(HRESULT code) { return FdaCoreUtil::ChainError(code, IFeatureWorkspace::kId); }

HRESULT CheckClassId(IWorkspace* workspace, qeltFeatureType featureType, IUID* classId) {
  // Starts as true, so a workspace without the check interface accepts any class id.
  VARIANT_BOOL accepted = VARIANT_TRUE;
  if (const IWorkspaceClassIdCheckPtr check{workspace})
    RETURN_IF_FAILED(check->AcceptsClassID(featureType, classId, &accepted));
  return accepted ? S_OK : Refuse(kErrorClassIdNotAccepted);
}

// The same name is not enough: the workspace's domain must also equal the field's. Without a
// domains interface the answer is false, and PrepareField then takes the domain off the field.
bool HasDomain(IWorkspaceDomains* domains, IDomain* domain) {
  IDomainPtr own;
  return domains && SUCCEEDED(domains->get_DomainByName(NameOf(domain), &own)) &&
         AreEqualObjects(own, domain);
}

HRESULT PrepareField(IWorkspaceDomains* domains, IFieldEdit* field) {
  if (!field) return E_NOINTERFACE;

  const IDomainPtr domain = ObjectOf(field, &IField::get_Domain);
  if (domain && !HasDomain(domains, domain)) RETURN_IF_FAILED(field->putref_Domain(nullptr));

  Variant value;
  RETURN_IF_FAILED(field->get_DefaultValue(&value));
  // Only S_OK keeps the default as it is. After any other answer, S_FALSE included, `value` is put
  // into the field as the validation left it.
  return ValidateDefaultValue(field, value, true) == S_OK ? S_OK : field->put_DefaultValue(value);
}

/// Hands out a copy, which the later steps are free to change too.
HRESULT PrepareFieldsForWorkspace(IWorkspace* workspace, IFields* fields, IFields** prepared) {
  // The edits below go to this clone, since the element may still share the original collection
  // with others.
  RETURN_IF_FAILED(KivCopyUtil::CloneFields(fields, prepared));
  const IWorkspaceDomainsPtr domains(workspace);
  return ForEachField(*prepared, [&](int32_t, IField* field) {
    return PrepareField(domains, IFieldEditPtr(field));
  });
}

}  // namespace

HRESULT ValidateTableArguments(IWorkspace* workspace, bool fullCheck, IDETable* element) {
  if (!element) return E_POINTER;

  BString path, name, keyword;
  IFieldsPtr fields, prepared;
  IUIDPtr classId, extensionClassId;
  RETURN_IF_FAILED(ExtractDETableProperties(element, &path, &name, &fields, &classId,
                                            &extensionClassId, &keyword));
  if (fullCheck) RETURN_IF_FAILED(CheckClassId(workspace, qeltFTNone, classId));
  // Fields that can't be prepared are refused, also where the element keeps its own.
  RETURN_IF_FAILED(PrepareFieldsForWorkspace(workspace, fields, &prepared));
  // Either id is enough to go on: with a null class id and an extension id, a full check still
  // stores the prepared fields.
  if (!fullCheck || (!classId && !extensionClassId)) return S_OK;

  RETURN_IF_FAILED(ForceOIDAndShapeFieldsAsRequired(prepared, false));
  return element->putref_Fields(prepared);
}

HRESULT ValidateFeatureClassArguments(IWorkspace* workspace, bool fullCheck,
                                      IDEFeatureClass* element) {
  const IDETablePtr table(element);
  // Covers a null element as well as one that is no table, since both give a null pointer here.
  if (!table) return E_POINTER;

  BString path, name, keyword, shapeField;
  IFieldsPtr fields, prepared;
  IUIDPtr classId, extensionClassId;
  RETURN_IF_FAILED(ExtractDETableProperties(table, &path, &name, &fields, &classId,
                                            &extensionClassId, &keyword));
  RETURN_IF_FAILED(element->get_ShapeFieldName(&shapeField));
  qeltGeometryType shapeType = ValueOf(element, &IDEFeatureClass::get_ShapeType);
  // The geometry definition of the shape field, where the fields contain it, takes precedence over
  // the shape type that the element states.
  if (FieldNamed(fields, shapeField))
    RETURN_IF_FAILED(GetGeometryType(fields, shapeField, &shapeType));
  if (fullCheck)
    RETURN_IF_FAILED(
        CheckClassId(workspace, ValueOf(element, &IDEFeatureClass::get_FeatureType), classId));

  RETURN_IF_FAILED(PrepareFieldsForWorkspace(workspace, fields, &prepared));
  // Runs on the prepared clone and before the element is changed, so that refused geometry leaves
  // the element as it was.
  if (const HRESULT result = ValidateGeometryFields(prepared); FAILED(result))
    return Refuse(result);

  BString areaField, lengthField;
  // Existing area and length fields go first, so that the new ones don't come on top of them. In a
  // full check against a database server none are added back and both names stay empty; elsewhere
  // the next step fills them in.
  if (fullCheck) RETURN_IF_FAILED(DropGeometryAttributes(prepared, shapeField));
  // A database server derives the area and the length itself.
  if (fullCheck && !Supports<IEnterpriseWorkspaceImpl>(workspace)) {
    RETURN_IF_FAILED(AugmentFieldsWithGeometryAttributes(prepared, shapeField, shapeType,
                                                         &areaField, &lengthField));
  }
  RETURN_IF_FAILED(ForceOIDAndShapeFieldsAsRequired(prepared, true));
  RETURN_IF_FAILED(table->putref_Fields(prepared));

  const IDEGeometryAttributesPtr attributes(element);
  if (attributes && HasLengthAttribute(shapeType))
    RETURN_IF_FAILED(attributes->put_LengthFieldName(lengthField));
  if (attributes && HasAreaAttribute(shapeType))
    RETURN_IF_FAILED(attributes->put_AreaFieldName(areaField));
  return S_OK;
}

}  // namespace morvath::KivCoreUtil
