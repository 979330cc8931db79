// The system tables that a new workspace starts with.

#include <algorithm>
#include <tuple>

#include "morvath/catalog/definitions/define_table.h"
#include "morvath/catalog/definitions/system_table_defs.h"
#include "morvath/catalog/elements/definition_fields.h"
#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/releases.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/storage/sqlite/connection_properties.h"
#include "morvath/storage/sqlite/schema/shape_columns.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"

namespace morvath::sqlite {
namespace {

using Release = TableDefEx::Release;

constexpr TextView kDefaultSchema = kCatalogSchema;
constexpr int32_t kOldestProductWithCatalog = 100;
constexpr Release kPerKindRelease{2, 3, 0};

/// Right for a `release` that is no pre-release.
bool HasReached(const Release& release, const Release& other) {
  // Compares major first, then minor, then bugfix: 2.3.0 has reached 2.2.9, because 3 against 2
  // decides before the last number counts.
  return std::tie(release.major, release.minor, release.bugfix) >=
         std::tie(other.major, other.minor, other.bugfix);
}

HRESULT DefineTablesOf(const Release& release, IWorkspace* workspace) {
  for (const TableDefEx& entry : c_kivSystemTableDefs) {
    // An entry covers the releases from `from` up to but not including `until`. For 2.3.0, a table
    // whose `until` is 2.3.0 is left out, and one that starts at 2.3.0 and ends later is defined,
    // so two entries that meet at a release don't both apply.
    if (HasReached(release, entry.from) && !HasReached(release, entry.until)) {
      RETURN_IF_FAILED(KivCoreUtil::DefineTable(workspace, *entry.table));
    }
  }
  return S_OK;
}

HRESULT AddRootFolder(IWorkspace* workspace) {
  ICatalogEditPtr catalog;
  ICatalogItemPtr root;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &catalog));
  RETURN_IF_FAILED(CreateObject(kCatalogItemClass, &root));
  root->put_Type(kFolderItemType);
  root->put_Path(u"\\");
  return catalog->AddItem(root, kPathlessContainerId, nullptr);
}

}  // namespace

// An empty form means the catalog schema, and forms match without regard to case. kNoSchema
// succeeds with nothing created, while an unknown form fails before any table is made.
HRESULT SqliteWorkspace::CreateSchema(TextView form) {
  if (form.empty()) form = kDefaultSchema;
  if (EqualsNoCase(form, kCatalogSchema)) return CreateCatalogSchema();
  if (EqualsNoCase(form, kPerKindSchema)) return CreatePerKindSchema();
  if (EqualsNoCase(form, kNoSchema)) return S_OK;
  return FdaCoreUtil::ChainError(E_INVALIDARG, IWorkspaceFactory::kId,
                                 Format(u"\"%s\" is not a form of schema.", form));
}

HRESULT SqliteWorkspace::CreateCatalogSchema() {
  TableDefEx::Release release{};
  RETURN_IF_FAILED(KivCoreUtil::GetReleaseToCreate(kOldestProductWithCatalog, release.major,
                                                   release.minor, release.bugfix));
  // These tables have to exist before the steps below record the item shapes, add the types and
  // put in the root folder.
  for (const TableDef* table : {&s_tblCatalogItems, &s_tblCatalogItemTypes,
                                &s_tblCatalogRelationships, &s_tblCatalogRelationshipTypes}) {
    RETURN_IF_FAILED(KivCoreUtil::DefineTable(this, *table));
  }
  RETURN_IF_FAILED(RecordItemShapes());
  RETURN_IF_FAILED(PopulateCatalogTypes());
  RETURN_IF_FAILED(AddRootFolder(this));
  RETURN_IF_FAILED(CreateReleaseInfo(release.major, release.minor, release.bugfix));

  // The catalog was opened before it had the item that gives it its id.
  RETURN_IF_FAILED(DehydrateKIVCatalog());
  return InitializeCatalog();
}

// Takes the geometry type and spatial reference from a field built out of the static definition,
// not from the table just made, and hands both to CreateShapeTables.
HRESULT SqliteWorkspace::RecordItemShapes() {
  const auto shapeField =
      std::ranges::find(s_tblCatalogItems.fields, qeltFieldTypeGeometry, &FieldDef::type);
  // Without a geometry field in the definition there is no name to give the field or the shape
  // column.
  if (shapeField == s_tblCatalogItems.fields.end()) return E_UNEXPECTED;
  const IFieldEditPtr field = MakeField(shapeField->name, qeltFieldTypeGeometry);
  if (!field) return E_OUTOFMEMORY;
  // The spatial reference is read back from this field below, so it has to be added first.
  RETURN_IF_FAILED(KivCatalogUtil::AddSpatialRefToItemsTable(field));
  const IGeometryDefPtr geometry = ObjectOf(IFieldPtr(field), &IField::get_GeometryDef);
  ShapeColumn shapes{String(c_tnCatalogItems), String(shapeField->name),
                     ValueOf(geometry, &IGeometryDef::get_GeometryType, qeltGeometryNull)};
  return CreateShapeTables(shapes, ObjectOf(geometry, &IGeometryDef::get_SpatialReference));
}

HRESULT SqliteWorkspace::CreatePerKindSchema() {
  RETURN_IF_FAILED(DefineTablesOf(kPerKindRelease, this));
  const auto [major, minor, bugfix] = kPerKindRelease;
  // With no column list the values go in by position, so the release table must have exactly three
  // columns, in the order major, minor, bugfix; the statement ends in VALUES (2, 3, 0). The table
  // must exist by now, so this comes after DefineTablesOf.
  return ExecuteSQL(
      Format(u"INSERT INTO %s VALUES (%d, %d, %d)", c_tnRelease, major, minor, bugfix));
}

}  // namespace morvath::sqlite
