// An in-memory class: its making, what it is called, and its answers about its fields and its
// shape.

#include <limits>

#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/rows/row_buffers.h"
#include "morvath/core/values/getters.h"
#include "morvath/inmemory/class/in_memory_class.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/errors/sql.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/errors/conversion_log.h"
#include "morvath/sql/parser/sql_parse.h"

namespace morvath {
namespace {

// The constant exists for its initialiser, which registers the class during static initialisation
// under the same id that `GetCLSID` answers.
const auto kRegistered = RegisterClass<InMemoryClass>(kInMemoryTableClass);

}  // namespace

// The store is given the packing, and the edit log keeps a reference to the store. Members are
// initialised in the order of their declaration, so the header must keep `packing_`, `store_` and
// `edits_` in that order.
InMemoryClassBase::InMemoryClassBase()
    : extension_(std::make_unique<InMemoryClassExtension>()),
      store_(*this, packing_),
      edits_(store_) {
  AddConnectionPoint(IObjectClassEvents::kId);
  AddConnectionPoint(IObjectClassSchemaEvents::kId);
}
InMemoryClassBase::~InMemoryClassBase() = default;

// The extension is shut down while the records still exist, then the records go, and the base's
// own release comes last.
void InMemoryClassBase::FinalRelease() {
  FreeExtension();
  store_.DeleteAllRecords();
  Implements::FinalRelease();
}

HRESULT InMemoryClassBase::GetCLSID(GUID* classId) { return Answer(classId, kInMemoryTableClass); }

HRESULT InMemoryClassBase::InternalQueryInterface(const GUID& iid, void** object) {
  // `HasShape()` reads the shape index that `Create` sets, so these four interfaces are refused
  // until a shape field has been taken. Other ids go on to the base.
  if (!HasShape() && (iid == IFeatureClass::kId || iid == IFeatureClassUtil::kId ||
                      iid == IFeatureClassWrite::kId || iid == IFeatureClassManage::kId)) {
    return NoInterface(object);
  }
  return Implements::InternalQueryInterface(iid, object);
}

// ---- creation

HRESULT InMemoryClassBase::Create(IWorkspace* workspace, TextView name, IFields* fields,
                                  int32_t shapeFieldIndex, const GUID& rowClassId,
                                  qeltFeatureType featureType) {
  // The arguments are checked before anything is stored. A failure further down leaves the class
  // partly filled, with no rollback.
  if (!fields) return E_POINTER;
  if (name.empty() || rowClassId == GUID{}) return E_INVALIDARG;
  identity_.name = name;
  identity_.rowClassId = rowClassId;
  workspace_ = WeakPtr<IWorkspace>(workspace);
  identity_.featureType = featureType;
  RETURN_IF_FAILED(fields_.Take(fields));
  // The shape field is looked up in the list that `fields_` has just taken, and the layout is
  // built once both are known.
  if (shapeFieldIndex != -1) RETURN_IF_FAILED(TakeShapeField(shapeFieldIndex));
  RETURN_IF_FAILED(BuildLayout());
  // Compression is the default for a class with shapes unless the store uses a swap file. It is
  // switched on last, when the reference and the layout are in place.
  if (HasShape() && !store_.UsesSwapFile()) {
    RETURN_IF_FAILED(put_UseShapeCompression(VARIANT_TRUE));
  }
  return S_OK;
}

HRESULT InMemoryClassBase::TakeShapeField(int32_t shapeFieldIndex) {
  RETURN_IF_FAILED(shape_.Take(FieldAt(fields_.List(), shapeFieldIndex)));
  // From here on `HasShape()` is true. A field that `shape_` refuses leaves the index unset, but a
  // failure in a later step does not take it back.
  fields_.SetShapeIndex(shapeFieldIndex);
  RETURN_IF_FAILED(extent_.Create(shape_.Reference(), shape_.ZAware(), shape_.MAware()));
  RETURN_IF_FAILED(shape_.MakeTemplate());
  // `GeometryPacking` makes its new geometries from this type and reference, so both must be set
  // before a shape is unpacked.
  packing_.SetGeometryType(shape_.GeometryType());
  packing_.SetSpatialReference(shape_.Reference());
  return S_OK;
}

HRESULT InMemoryClassBase::BuildLayout() {
  RecordLayout layout;
  RETURN_IF_FAILED(fields_.Layout(layout));
  RETURN_IF_FAILED(store_.SetLayout(std::move(layout)));
  // Rebuilt after each new layout, so that the store's index and type map don't describe the
  // fields of the former one.
  store_.RebuildDatetimeFieldIndexAndTypeMap();
  return S_OK;
}

HRESULT InMemoryClassBase::CheckOID(int64_t oid) const {
  // With 32-bit ids 2147483647 passes and 2147483648 is refused. Only the upper bound is checked,
  // so a negative id passes.
  if (HasOID64() || oid <= std::numeric_limits<int32_t>::max()) return S_OK;
  LogOIDConversionError(oid);
  return kErrorTableObjectIdTooLarge;
}

HRESULT InMemoryClassBase::CreateRowObject(IFields* fields, IRow** row) {
  // The qualifier is needed because the member of the same name hides the free function.
  return ::morvath::CreateRowObject(identity_.rowClassId, this, fields, fields_.Indexes(), row);
}

HRESULT InMemoryClassBase::ColumnOf(TextView name, String& column) {
  // A name that matches a field as it stands is kept whole, even if it contains dots; only other
  // names are split.
  column = name;
  if (IndexOfField(fields_.List(), name) >= 0) return S_OK;
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  // SQL's own splitting below serves when there is no workspace or it offers no `ISQLSyntax`. A
  // name that the workspace's dialect can't split is an error and isn't tried again there.
  if (const ISQLSyntaxPtr syntax(workspace); syntax) {
    BString database, owner, table, bare;
    if (FAILED(syntax->ParseColumnName(name, &database, &owner, &table, &bare))) {
      return FdaCoreUtil::ChainError(kErrorInvalidSql, IWorkspace::kId);
    }
    column = bare.View();
    return S_OK;
  }
  String database, owner, table;
  if (!SqlParse::ParseColumnName(name, database, owner, table, column)) {
    return FdaCoreUtil::ChainError(kErrorInvalidSql, IWorkspace::kId);
  }
  return S_OK;
}

// ---- IGeoDataset

HRESULT InMemoryClassBase::get_SpatialReference(ISpatialReference** reference) {
  return Answer(reference, shape_.Reference());
}

HRESULT InMemoryClassBase::get_Extent(IEnvelope** extent) { return extent_.Copy(extent); }

// ---- IClass, IObjectClass

HRESULT InMemoryClassBase::FindField(TextView name, int32_t* index) {
  if (!index) return E_POINTER;
  // A name that isn't found is no error: the answer is S_OK with a negative index, which callers
  // have to test.
  return Answer(index, IndexOfField(fields_.List(), name));
}
HRESULT InMemoryClassBase::get_Fields(IFields** fields) { return Answer(fields, fields_.List()); }
// A class in memory keeps no index of its own: the collection stays empty.
HRESULT InMemoryClassBase::get_Indexes(IIndexes** indexes) {
  return fields_.AttributeIndexes(indexes);
}
// Null is told apart from a real index, which is refused because indexes aren't supported;
// `DeleteIndex` does the same.
HRESULT InMemoryClassBase::AddIndex(IIndex* index) { return index ? E_NOTIMPL : E_POINTER; }
HRESULT InMemoryClassBase::DeleteIndex(IIndex* index) { return index ? E_NOTIMPL : E_POINTER; }
HRESULT InMemoryClassBase::get_HasOID(VARIANT_BOOL* hasOid) {
  return Answer(hasOid, fields_.Indexes().oid != -1);
}
HRESULT InMemoryClassBase::get_OIDFieldName(BSTR* name) {
  // Without an object-id field the name is an empty string and the call succeeds; the test also
  // keeps -1 from being used as a field position.
  return Answer(name, fields_.Indexes().oid == -1
                          ? String()
                          : NameOf(FieldAt(fields_.List(), fields_.Indexes().oid)));
}
HRESULT InMemoryClassBase::get_ObjectClassID(int32_t* id) { return Answer(id, -1); }
HRESULT InMemoryClassBase::get_RelationshipClasses(qeltRelRole, IEnumRelationshipClass** classes) {
  // An enumerator with no members is handed out instead of null, so callers can walk it without a
  // special case.
  return Answer(classes, MakeObject<EmptyEnum<IEnumRelationshipClass, IRelationshipClass>>());
}

// ---- IFeatureClass answers

HRESULT InMemoryClassBase::get_ShapeType(qeltGeometryType* type) {
  return Answer(type, shape_.GeometryType());
}
HRESULT InMemoryClassBase::get_FeatureType(qeltFeatureType* type) {
  return Answer(type, identity_.featureType);
}
HRESULT InMemoryClassBase::get_ShapeFieldName(BSTR* name) {
  // For a table the shape index is -1, so the field is looked up only when there is a shape.
  return Answer(name,
                HasShape() ? NameOf(FieldAt(fields_.List(), fields_.Indexes().shape)) : String());
}
HRESULT InMemoryClassBase::get_FeatureDataset(IFeatureDataset** dataset) {
  return ClearOut(dataset);
}
HRESULT InMemoryClassBase::get_FeatureClassID(int32_t* id) { return Answer(id, -1); }

}  // namespace morvath
