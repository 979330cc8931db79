/*
 * Works out what a class demands of its editors and keeps the flags from which FdbClass answers
 * questions about editing and selecting. The kind of class sets the starting point, then the
 * extension, the relationship classes and the attribute rules raise the demands further. Identity,
 * membership, extension and catalog definition are read here but not loaded, so they must be
 * filled in beforehand. Feature classes are finally announced to the workspace's dataset
 * extensions. Setters on FdbClass write to the same flags, so a later recalculation replaces what
 * they put into the three requirement flags.
 */
#include "morvath/objectclass/opening/capabilities.h"

#include <algorithm>

#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/workspace/extensions.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/schema/class_extensions.h"
#include "morvath/objectclass/schema/membership.h"
#include "morvath/objectclass/schema/relationship_lists.h"

namespace morvath {
namespace {

// Judges by the text after the last underscore and wants something in front of it:
// `UN_5_Associations` matches, while `Associations` and `_Associations` do not.
bool IsAssociationsTableName(TextView name) {
  const size_t underscore = name.rfind(u'_');
  return underscore != name.npos && underscore > 0 &&
         EqualsNoCase(name.substr(underscore + 1), u"Associations");
}

bool IsCatalogTableName(TextView name) {
  const TextView tables[] = {c_tnCatalogItems, c_tnCatalogRelationships, c_tnCatalogItemTypes,
                             c_tnCatalogRelationshipTypes};
  return std::ranges::any_of(tables, [&](TextView table) { return EqualsNoCase(name, table); });
}

}  // namespace

// The clients' flags are reset only once the requirements are worked out, so a failure there
// leaves them as they were. The announcement comes last, so that the extensions it calls meet a
// class whose flags are already settled.
HRESULT ClassCapabilities::SetupCapabilities() {
  RETURN_IF_FAILED(WorkOutRequirements());
  externClientEditable = externClientSelectable = VARIANT_TRUE;
  return owner_.Identity().isFeatureClass ? AnnounceToDatasetExtensions() : S_OK;
}

HRESULT ClassCapabilities::WorkOutRequirements() {
  const bool isFeatureClass = owner_.Identity().isFeatureClass;
  // Lowered first because most steps below can only raise these flags; a demand that no longer
  // holds would otherwise stay up.
  storeMethodRequired = editSessionRequired = highIsolationRequired = false;

  // Has to come before the other steps: both functions can assign `storeMethodRequired` outright,
  // which would wipe out a demand raised earlier by the extension or a relationship class.
  isFeatureClass ? ConsiderFeatureKind() : ConsiderTableKind();
  ConsiderExtension();
  // The roles are asked for separately because the direction of messages that matters depends on
  // the side the class is on.
  for (const qeltRelRole role : {qeltRelRoleOrigin, qeltRelRoleDestination}) {
    IEnumRelationshipClassPtr relationshipClasses;
    RETURN_IF_FAILED(owner_.get_RelationshipClasses(role, &relationshipClasses));
    RETURN_IF_FAILED(ForEach(relationshipClasses, [&](IRelationshipClass* relationshipClass) {
      return ModifyCapabilities(role, relationshipClass);
    }));
  }
  RETURN_IF_FAILED(ConsiderAttributeRules());
  ConsiderProjection();
  return S_OK;
}

HRESULT ClassCapabilities::ModifyCapabilities(qeltRelRole role,
                                              IRelationshipClass* relationshipClass) {
  const qeltRelNotification notification =
      ValueOf(relationshipClass, &IRelationshipClass::get_Notification, qeltRelNotificationNone);
  const auto sends = [&](qeltRelNotification direction) {
    return notification == direction || notification == qeltRelNotificationBoth;
  };

  // Edits matter when messages travel away from this class: backward from a destination, forward
  // from an origin. With `qeltRelNotificationForward`, the origin class gets both flags and the
  // destination class neither; with `qeltRelNotificationBoth`, both sides get them. A composite
  // relationship binds its origin even without messages.
  bool affectsRelated = role == qeltRelRoleDestination && sends(qeltRelNotificationBackward);
  if (role == qeltRelRoleOrigin) {
    affectsRelated = sends(qeltRelNotificationForward) ||
                     FlagOf(relationshipClass, &IRelationshipClass::get_IsComposite);
  }
  if (affectsRelated) storeMethodRequired = editSessionRequired = true;
  return S_OK;
}

// Neither step lowers a requirement flag, so what relationship classes and attribute rules raised
// earlier survives this late call.
void ClassCapabilities::ConsiderLoadedExtension() {
  ConsiderExtension();
  ConsiderProjection();
}

void ClassCapabilities::RequireIsolatedSession() {
  editSessionRequired = highIsolationRequired = true;
}

void ClassCapabilities::ConsiderTableKind() {
  const ClassIdentity& identity = owner_.Identity();
  const bool hasPlainRows =
      identity.instanceClassId == kRowClass || identity.instanceClassId == kObjectClass;
  const bool holdsAssociations = owner_.Membership().controllerType == qeltDTUtilityNetwork &&
                                 IsAssociationsTableName(identity.name);
  // Plain rows alone are not enough to skip `Store`: a `kObjectClass` table named
  // `UN_5_Associations` needs it inside a utility network, but not outside one.
  storeMethodRequired = !hasPlainRows || holdsAssociations;
}

void ClassCapabilities::ConsiderFeatureKind() {
  const ClassIdentity& identity = owner_.Identity();
  // Raster catalog items with their usual row class keep the lowered flags, whatever topology or
  // network ids they carry. With another row class they go on and need `Store`, as their type is
  // not simple.
  if (identity.featureType == qeltFTRasterCatalogItem &&
      identity.instanceClassId == kRasterCatalogItemClass) {
    return;
  }

  const ClassMembership& membership = owner_.Membership();
  const bool isSimple = identity.featureType == qeltFTSimple;
  const bool hasController = membership.topologyId > 0 || membership.networkId > 0;
  storeMethodRequired = !isSimple || identity.instanceClassId != kFeatureClass;
  // Membership asks for isolation, not for `Store`: a simple `kFeatureClass` class with
  // `topologyId` 7 ends up with both session flags raised and `storeMethodRequired` still false.
  if (owner_.IsNetworkFeatureClass() || (isSimple && hasController)) RequireIsolatedSession();
}

void ClassCapabilities::ConsiderExtension() {
  const IClassExtensionPtr& extension = owner_.Extensions().extension;
  // An extension that offers neither interface adds no demand. The question about edit sessions
  // can be put only through the second interface, so an extension with just the first one affects
  // `storeMethodRequired` alone.
  const IObjectClassInfo2Ptr info2(extension);
  const IObjectClassInfoPtr info =
      info2 ? IObjectClassInfoPtr(info2) : IObjectClassInfoPtr(extension);
  if (info && !FlagOf(info, &IObjectClassInfo::CanBypassStoreMethod)) storeMethodRequired = true;
  if (info2 && !FlagOf(info2, &IObjectClassInfo2::CanBypassEditSession)) RequireIsolatedSession();
}

HRESULT ClassCapabilities::ConsiderAttributeRules() {
  // Classes read from the older system tables have no catalog definition and so bring no rules to
  // consider.
  const IDEKivTable3Ptr definition(owner_.Identity().catalogDefinition);
  if (!definition) return S_OK;

  IArrayPtr rules;
  RETURN_IF_FAILED(definition->get_AttributeRules(&rules));
  return ForEachElement<IGPAttributeRule>(rules, [&](IGPAttributeRule* rule) {
    const bool runsOnEdits = FlagOf(rule, &IGPAttributeRule::get_IsEnabled) &&
                             !FlagOf(rule, &IGPAttributeRule::get_Batch);
    // Batch and disabled rules do not run as rows are edited. One rule that does is enough to
    // settle the flag, so the loop ends there.
    if (!runsOnEdits) return S_OK;
    storeMethodRequired = true;
    return kStopLoop;
  });
}

// Without an extension nothing objects to projecting; with one, it has to agree. Network feature
// classes are refused even when it does.
void ClassCapabilities::ConsiderProjection() {
  const IClassExtensionPtr& extension = owner_.Extensions().extension;
  const bool extensionAgrees = !extension || FlagOf(ISplitPolicyExtensionPtr(extension),
                                                    &ISplitPolicyExtension::get_CanProjectOnStore);
  if (!extensionAgrees || owner_.IsNetworkFeatureClass()) projectsOnStore = false;
}

HRESULT ClassCapabilities::AnnounceToDatasetExtensions() {
  ISQLSyntaxPtr syntax;
  RETURN_IF_FAILED(owner_.GetWorkspaceAs(&syntax));
  BString database, user, table = owner_.Identity().name;
  // The comparison below is with bare table names, so a qualified name is first split into its
  // parts. Without a syntax object the name is compared as it stands.
  if (syntax) {
    RETURN_IF_FAILED(syntax->ParseTableName(owner_.Identity().name, &database, &user, &table));
  }
  // Loading the extensions opens the catalog's own tables.
  if (IsCatalogTableName(table)) return S_OK;

  IWorkspaceExtensionManagerImplPtr manager;
  RETURN_IF_FAILED(owner_.GetWorkspaceAs(&manager));
  if (!manager) return S_OK;

  int32_t count = 0;
  RETURN_IF_FAILED(manager->get_ExtensionCountEx(VARIANT_TRUE, VARIANT_TRUE, &count));
  return ForEachIndex(count, [&](int32_t index) {
    IWorkspaceExtensionPtr extension;
    RETURN_IF_FAILED(manager->get_ExtensionEx(index, VARIANT_TRUE, VARIANT_TRUE, &extension));
    const IWorkspaceDatasetExtensionPtr datasetExtension(extension);
    return datasetExtension ? datasetExtension->OnTableOpened(&owner_) : S_OK;
  });
}

HRESULT FdbClass::CanBypassStoreMethod(VARIANT_BOOL* canBypass) {
  return Answer(canBypass, !capabilities_->storeMethodRequired);
}

HRESULT FdbClass::CanBypassEditSession(VARIANT_BOOL* canBypass) {
  return Answer(canBypass, !capabilities_->editSessionRequired);
}

// The flag is stored the other way round from the argument. It holds until WorkOutRequirements
// decides it again.
HRESULT FdbClass::SetBypassStoreMethod(VARIANT_BOOL canBypass) {
  capabilities_->storeMethodRequired = !canBypass;
  return S_OK;
}

HRESULT FdbClass::RelationshipClassAltered(IRelationshipClass* relationshipClass) {
  if (!relationshipClass) return E_INVALIDARG;
  // Everything is worked out anew, as ModifyCapabilities can only raise flags and could not take
  // back the demand of a relationship class that is gone. The exception below has to follow, or
  // this call would undo it.
  RETURN_IF_FAILED(capabilities_->WorkOutRequirements());
  // A topology's own classes are written outside edit sessions whatever they relate.
  if (membership_->isDirtyAreaClass || membership_->isTopologyErrorClass) {
    capabilities_->editSessionRequired = false;
  }
  return S_OK;
}

HRESULT FdbClass::get_RequiresHighIsolationEditSession(VARIANT_BOOL* required) {
  return Answer(required, capabilities_->highIsolationRequired);
}

// Both flags follow the argument, so VARIANT_FALSE lifts the edit session demand together with the
// isolation.
HRESULT FdbClass::put_RequiresHighIsolationEditSession(VARIANT_BOOL required) {
  capabilities_->highIsolationRequired = capabilities_->editSessionRequired = required;
  return S_OK;
}

HRESULT FdbClass::get_ExternClientEditable(VARIANT_BOOL* editable) {
  return Answer(editable, capabilities_->externClientEditable);
}

HRESULT FdbClass::put_ExternClientEditable(VARIANT_BOOL editable) {
  capabilities_->externClientEditable = editable;
  return S_OK;
}

HRESULT FdbClass::get_ExternClientSelectable(VARIANT_BOOL* selectable) {
  return Answer(selectable, capabilities_->externClientSelectable);
}

HRESULT FdbClass::put_ExternClientSelectable(VARIANT_BOOL selectable) {
  capabilities_->externClientSelectable = selectable;
  return S_OK;
}

HRESULT FdbClass::get_EditingSupervisedByDatasetComponent(VARIANT_BOOL* supervised) {
  return Answer(supervised, capabilities_->editingSupervisedByDatasetComponent);
}

HRESULT FdbClass::put_EditingSupervisedByDatasetComponent(VARIANT_BOOL supervised) {
  capabilities_->editingSupervisedByDatasetComponent = supervised;
  return S_OK;
}

// Selecting needs an object id field as well as the client flag, so setting that flag on a class
// without ids still gives false.
HRESULT FdbClass::get_CanSelect(VARIANT_BOOL* canSelect) {
  return Answer(canSelect, fields_->oid.Exists() && capabilities_->externClientSelectable);
}

}  // namespace morvath
