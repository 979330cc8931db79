#include "morvath/inmemory/class/in_memory_class.h"
#include "morvath/core/rows/feature_forms.h"

#include <limits>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/basic_values.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/queries/filter_analysis.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/formats/shapes/shape_compressor.h"
#include "morvath/inmemory/class/in_memory_cursor.h"
#include "morvath/inmemory/class/in_memory_selection_set.h"
#include "morvath/inmemory/workspace/in_memory_workspace.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/errors/sql.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/model/naming/class_names.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/model/schema/indexes.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/safe_array.h"
#include "morvath/platform/framework/errors/conversion_log.h"
#include "morvath/platform/framework/errors/not_built_yet.h"
#include "morvath/sql/parser/sql_parse.h"

namespace morvath {
namespace {

/// For a filter that carries conditions that only some storage modules run.
template <class Out>
HRESULT NotSupported(Out* out) {
  RETURN_IF_FAILED(ClearOut(out));
  return kErrorNotSupported;
}

constexpr TextView kCategory = u"InMemory Feature Class";  // for tables too

/// The ids of an array of VT_I4 or VT_I8; E_INVALIDARG for anything else.
HRESULT ReadIdArray(const VARIANT& oids, IFIDSetPtr& ids) {
  if (oids.vt != (VT_ARRAY | VT_I4) && oids.vt != (VT_ARRAY | VT_I8)) return E_INVALIDARG;
  ids = MakeFIDSet();
  if (!ids) return E_OUTOFMEMORY;
  return ids->AddSafeArray(oids);
}

/// Keeps the class's rows in sight of `cursor` while it is counted on.
template <class Interface>
HRESULT HandOut(const ComPtr<InMemoryClassCursor>& cursor, Interface** out) {
  const ComPtr<Interface> wanted(cursor->AsUnknown());
  if (!wanted) return E_NOINTERFACE;
  return Answer(out, wanted);
}

const auto kRegistered = RegisterClass<InMemoryClass>(kInMemoryTableClass);

}  // namespace

InMemoryClassBase::InMemoryClassBase()
    : extension_(std::make_unique<InMemoryClassExtension>()),
      store_(*this, packing_),
      edits_(store_) {
  AddConnectionPoint(IObjectClassEvents::kId);
  AddConnectionPoint(IObjectClassSchemaEvents::kId);
}
InMemoryClassBase::~InMemoryClassBase() = default;

void InMemoryClassBase::FinalRelease() {
  FreeExtension();
  store_.DeleteAllRecords();
  Implements::FinalRelease();
}

HRESULT InMemoryClassBase::GetCLSID(GUID* classId) { return Answer(classId, kInMemoryTableClass); }

HRESULT InMemoryClassBase::InternalQueryInterface(const GUID& iid, void** object) {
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
  if (!fields) return E_POINTER;
  if (name.empty() || rowClassId == GUID{}) return E_INVALIDARG;
  identity_.name = name;
  identity_.rowClassId = rowClassId;
  workspace_ = WeakPtr<IWorkspace>(workspace);
  identity_.featureType = featureType;
  RETURN_IF_FAILED(fields_.Take(fields));
  if (shapeFieldIndex != -1) RETURN_IF_FAILED(TakeShapeField(shapeFieldIndex));
  RETURN_IF_FAILED(BuildLayout());
  if (HasShape() && !store_.UsesSwapFile()) {
    RETURN_IF_FAILED(put_UseShapeCompression(VARIANT_TRUE));
  }
  return S_OK;
}

HRESULT InMemoryClassBase::TakeShapeField(int32_t shapeFieldIndex) {
  RETURN_IF_FAILED(shape_.Take(FieldAt(fields_.List(), shapeFieldIndex)));
  fields_.SetShapeIndex(shapeFieldIndex);
  RETURN_IF_FAILED(extent_.Create(shape_.Reference(), shape_.ZAware(), shape_.MAware()));
  RETURN_IF_FAILED(shape_.MakeTemplate());
  packing_.SetGeometryType(shape_.GeometryType());
  packing_.SetSpatialReference(shape_.Reference());
  return S_OK;
}

HRESULT InMemoryClassBase::BuildLayout() {
  RecordLayout layout;
  RETURN_IF_FAILED(fields_.Layout(layout));
  RETURN_IF_FAILED(store_.SetLayout(std::move(layout)));
  store_.RebuildDatetimeFieldIndexAndTypeMap();
  return S_OK;
}

HRESULT InMemoryClassBase::CheckOID(int64_t oid) const {
  if (HasOID64() || oid <= std::numeric_limits<int32_t>::max()) return S_OK;
  LogOIDConversionError(oid);
  return kErrorTableObjectIdTooLarge;
}

HRESULT InMemoryClassBase::CreateRowObject(IFields* fields, IRow** row) {
  return ::morvath::CreateRowObject(identity_.rowClassId, this, fields, fields_.Indexes(), row);
}

HRESULT InMemoryClassBase::ColumnOf(TextView name, String& column) {
  column = name;
  if (IndexOfField(fields_.List(), name) >= 0) return S_OK;
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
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

HRESULT InMemoryClassBase::ExpandExtent(IGeometry* shape) { return extent_.Expand(shape); }

// ---- IInMemoryClassImpl

HRESULT InMemoryClassBase::putref_Workspace(IWorkspace* workspace) {
  workspace_ = WeakPtr<IWorkspace>(workspace);
  return S_OK;
}

HRESULT InMemoryClassBase::put_SaveRowsOnPersist(VARIANT_BOOL save) {
  persist_.saveRows = save == VARIANT_TRUE;
  return S_OK;
}
HRESULT InMemoryClassBase::get_SaveRowsOnPersist(VARIANT_BOOL* save) {
  return Answer(save, persist_.saveRows);
}
HRESULT InMemoryClassBase::put_LoadRowsOnPersist(VARIANT_BOOL load) {
  persist_.loadRows = load == VARIANT_TRUE;
  return S_OK;
}
HRESULT InMemoryClassBase::get_LoadRowsOnPersist(VARIANT_BOOL* load) {
  return Answer(load, persist_.loadRows);
}

HRESULT InMemoryClassBase::put_UseShapeCompression(VARIANT_BOOL use) {
  if (store_.GetRowCount() > 0 || IsEditing() || updating_) return E_FAIL;
  const bool on = use == VARIANT_TRUE;
  if (on && (!HasShape() || !shape_.Reference())) return E_INVALIDARG;
  packing_.SetCompressor(nullptr);
  persist_.shapeCompression = on;
  packing_.SetCompression(on);
  if (!on) return S_OK;
  CoordRef grid{};
  RETURN_IF_FAILED(shape_.CompressionGrid(grid));
  packing_.SetCompressor(std::make_unique<ShapeCompressor>(shape_.GeometryType(), grid));
  return S_OK;
}

HRESULT InMemoryClassBase::get_UseShapeCompression(VARIANT_BOOL* use) {
  return Answer(use, persist_.shapeCompression);
}

HRESULT InMemoryClassBase::put_UseSwapFile(VARIANT_BOOL use) {
  if (updating_) return E_FAIL;
  return store_.SetUseSwapFile(use == VARIANT_TRUE);
}
HRESULT InMemoryClassBase::get_UseSwapFile(VARIANT_BOOL* use) {
  return Answer(use, store_.UsesSwapFile());
}

HRESULT InMemoryClassBase::DeleteAllRows() {
  if (IsEditing() || updating_) {
    ICursorPtr cursor;
    RETURN_IF_FAILED(Update(nullptr, VARIANT_TRUE, &cursor));
    RETURN_IF_FAILED(ForEachRow(cursor, [&](IRow*) { return cursor->DeleteRow(); }));
  } else {
    store_.DeleteAllRecords();
    store_.ResetOIDs();
  }
  return extent_.SetEmpty();
}

HRESULT InMemoryClassBase::ResetOIDs() {
  if (IsEditing() || updating_ || store_.GetRowCount() > 0) return E_FAIL;
  store_.ResetOIDs();
  return S_OK;
}

HRESULT InMemoryClassBase::TransfertRow(IRow* row) {
  if (!row) return E_POINTER;
  // The row carries one value for each field of this class, in its order: the row of a class
  // made with the same fields, as a copy makes it.
  const int32_t count = FieldCountOf(fields_.List());
  std::vector<tagFieldValue> values(static_cast<size_t>(count));
  for (auto& entry : values) VariantInit(&entry.value), entry.length = 0;
  int64_t oid = -1;
  HRESULT result = ForEachIndex(count, [&](int32_t index) -> HRESULT {
    Variant value;
    RETURN_IF_FAILED(row->get_Value(index, &value));
    values[static_cast<size_t>(index)].value = value.Detach();
    return S_OK;
  });
  if (SUCCEEDED(result)) {
    Variant id;
    result =
        VariantChangeType(&id, values[static_cast<size_t>(fields_.Indexes().oid)].value, VT_I8);
    oid = id.llVal;
  }
  if (SUCCEEDED(result)) result = CheckOID(oid);
  if (SUCCEEDED(result)) result = store_.InsertRecordWithOID(values, {}, oid);
  for (auto& entry : values) VariantClear(&entry.value);
  RETURN_IF_FAILED(result);
  // The next id assigned skips one after a transferred row with the highest id.
  if (oid >= store_.HighestOID()) store_.RaiseHighestOID(oid + 1);
  return S_OK;
}

// ---- edit sessions

HRESULT InMemoryClassBase::IsBeingEdited(VARIANT_BOOL* editing) {
  return Answer(editing, IsEditing());
}

HRESULT InMemoryClassBase::IsBeingEdited(VARIANT_BOOL* editing, HRESULT* reasonNotEditable) {
  if (!editing || !reasonNotEditable) return E_POINTER;
  *reasonNotEditable = S_OK;
  return Answer(editing, IsEditing());
}

HRESULT InMemoryClassBase::get_NativeType(INativeType** type) {
  RETURN_IF_FAILED(ClearOut(type));
  const IWorkspaceNativeTypeInfoImplPtr types(workspace_.Get());
  return types ? types->get_NativeType(qeltDTFeatureClass, identity_.name, type) : S_OK;
}

HRESULT InMemoryClassBase::StartEditing(VARIANT_BOOL withUndoRedo) {
  if (IsEditing()) return S_OK;
  if (updating_) return E_FAIL;
  // A derived class may say that it can't be edited.
  VARIANT_BOOL canEdit = VARIANT_FALSE;
  RETURN_IF_FAILED(get_CanEdit(&canEdit));
  if (canEdit == VARIANT_FALSE) return S_FALSE;
  return edits_.StartEditing(withUndoRedo == VARIANT_TRUE);
}

HRESULT InMemoryClassBase::StopEditing(VARIANT_BOOL saveEdits) {
  const bool wasEditing = IsEditing();
  const HRESULT stopped = edits_.StopEditing(saveEdits == VARIANT_TRUE);
  if (!wasEditing) return stopped;
  const HRESULT extent = UpdateExtent();
  return FAILED(stopped) ? stopped : extent;
}

HRESULT InMemoryClassBase::UpdateExtent() {
  if (!extent_.Exists()) return S_OK;
  IEnvelopePtr grown = CreateObject<IEnvelope>(kEnvelopeClass);
  if (!grown) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(grown->SetEmpty());
  RETURN_IF_FAILED(grown->putref_SpatialReference(shape_.Reference()));
  ICursorPtr cursor;
  RETURN_IF_FAILED(SearchBasic(nullptr, VARIANT_TRUE, &cursor));
  RETURN_IF_FAILED(ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    Variant shape;
    RETURN_IF_FAILED(row->get_Value(fields_.Indexes().shape, &shape));
    const IGeometryPtr geometry = shape.vt == VT_UNKNOWN ? IGeometryPtr(shape.punkVal) : nullptr;
    if (!geometry || FlagOf(geometry, &IGeometry::get_IsEmpty)) return S_OK;
    IEnvelopePtr bounds;
    RETURN_IF_FAILED(geometry->get_Envelope(&bounds));
    return grown->Union(bounds);
  }));
  return extent_.Replace(grown);
}

// ---- IGeoDataset

HRESULT InMemoryClassBase::get_SpatialReference(ISpatialReference** reference) {
  return Answer(reference, shape_.Reference());
}

HRESULT InMemoryClassBase::get_Extent(IEnvelope** extent) { return extent_.Copy(extent); }

// ---- IDataset

HRESULT InMemoryClassBase::get_Name(BSTR* name) { return Answer(name, identity_.name); }
HRESULT InMemoryClassBase::get_FullName(IName** name) {
  RETURN_IF_FAILED(ClearOut(name));
  const IDatasetNamePtr made =
      CreateObject<IDatasetName>(HasShape() ? kFeatureClassNameClass : kTableNameClass);
  if (!made) return REGDB_E_CLASSNOTREG;
  RETURN_IF_FAILED(made->put_Name(identity_.name));
  RETURN_IF_FAILED(made->put_Category(kCategory));
  if (const IDatasetPtr workspace(workspace_.Get()); workspace) {
    const IWorkspaceNamePtr workspaceName(ObjectOf(workspace, &IDataset::get_FullName));
    if (workspaceName) RETURN_IF_FAILED(made->putref_WorkspaceName(workspaceName));
  }
  if (const IFeatureClassNamePtr features(made); features && HasShape()) {
    RETURN_IF_FAILED(features->put_ShapeType(shape_.GeometryType()));
    RETURN_IF_FAILED(features->put_FeatureType(identity_.featureType));
    RETURN_IF_FAILED(
        features->put_ShapeFieldName(NameOf(FieldAt(fields_.List(), fields_.Indexes().shape))));
  }
  return Answer(name, made);
}
HRESULT InMemoryClassBase::get_BrowseName(BSTR* name) {
  return Answer(name, identity_.browseName.empty() ? identity_.name : identity_.browseName);
}
HRESULT InMemoryClassBase::put_BrowseName(TextView name) {
  identity_.browseName = name;
  return S_OK;
}
HRESULT InMemoryClassBase::get_Type(qeltDatasetType* type) {
  return Answer(type, HasShape() ? qeltDTFeatureClass : qeltDTTable);
}
HRESULT InMemoryClassBase::get_Category(BSTR* category) { return Answer(category, kCategory); }
HRESULT InMemoryClassBase::get_Subsets(IEnumDataset** datasets) {
  return Answer(datasets, MakeObject<EmptyEnum<IEnumDataset, IDataset>>());
}
HRESULT InMemoryClassBase::get_Workspace(IWorkspace** workspace) {
  return Answer(workspace, workspace_.Get());
}
HRESULT InMemoryClassBase::get_PropertySet(IPropertySet** properties) {
  return ClearOut(properties);
}
HRESULT InMemoryClassBase::CanDelete(VARIANT_BOOL* can) { return Answer(can, true); }

HRESULT InMemoryClassBase::Delete() {
  // The session's edits go, then the rows, then the class leaves its workspace. The object stays
  // alive for those who hold it, empty.
  if (IsEditing()) RETURN_IF_FAILED(StopEditing(VARIANT_FALSE));
  store_.DeleteAllRecords();
  if (store_.UsesSwapFile()) RETURN_IF_FAILED(store_.SetUseSwapFile(false));
  RETURN_IF_FAILED(extent_.SetEmpty());
  auto* workspace = ImplementationOf<InMemoryWorkspaceBase>(workspace_.Get());
  if (!workspace) return S_OK;
  const ComPtr<InMemoryWorkspaceBase> held(workspace);
  workspace_ = WeakPtr<IWorkspace>();
  RETURN_IF_FAILED(workspace->UnregisterTable(identity_.name));
  const IWorkspaceEventsImplPtr events(static_cast<IWorkspace*>(workspace));
  if (!events) return S_OK;
  const HRESULT announced = events->BroadcastDatasetDeleted(static_cast<IDataset*>(this));
  return FAILED(announced) ? announced : S_OK;
}

HRESULT InMemoryClassBase::CanRename(VARIANT_BOOL* can) { return Answer(can, false); }
HRESULT InMemoryClassBase::Rename(TextView) { return E_NOTIMPL; }

// ---- IClass, IObjectClass

HRESULT InMemoryClassBase::FindField(TextView name, int32_t* index) {
  if (!index) return E_POINTER;
  return Answer(index, IndexOfField(fields_.List(), name));
}
HRESULT InMemoryClassBase::get_Fields(IFields** fields) { return Answer(fields, fields_.List()); }
// A class in memory keeps no index of its own: the collection stays empty.
HRESULT InMemoryClassBase::get_Indexes(IIndexes** indexes) {
  return fields_.AttributeIndexes(indexes);
}
HRESULT InMemoryClassBase::AddIndex(IIndex* index) { return index ? E_NOTIMPL : E_POINTER; }
HRESULT InMemoryClassBase::DeleteIndex(IIndex* index) { return index ? E_NOTIMPL : E_POINTER; }
HRESULT InMemoryClassBase::get_HasOID(VARIANT_BOOL* hasOid) {
  return Answer(hasOid, fields_.Indexes().oid != -1);
}
HRESULT InMemoryClassBase::get_OIDFieldName(BSTR* name) {
  return Answer(name, fields_.Indexes().oid == -1
                          ? String()
                          : NameOf(FieldAt(fields_.List(), fields_.Indexes().oid)));
}
HRESULT InMemoryClassBase::get_ObjectClassID(int32_t* id) { return Answer(id, -1); }
HRESULT InMemoryClassBase::get_RelationshipClasses(qeltRelRole, IEnumRelationshipClass** classes) {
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
  return Answer(name,
                HasShape() ? NameOf(FieldAt(fields_.List(), fields_.Indexes().shape)) : String());
}
HRESULT InMemoryClassBase::get_FeatureDataset(IFeatureDataset** dataset) {
  return ClearOut(dataset);
}
HRESULT InMemoryClassBase::get_FeatureClassID(int32_t* id) { return Answer(id, -1); }

// ---- the rows as the store has them

HRESULT InMemoryClassBase::CreateRowBasic(IRow** row) {
  RETURN_IF_FAILED(ClearOut(row));
  IRowPtr created;
  RETURN_IF_FAILED(CreateRowObject(fields_.List(), &created));
  std::span<tagFieldValue> values;
  RETURN_IF_FAILED(IRowBufferStatePtr(created)->GetValueRecords(&values));
  RETURN_IF_FAILED(ForEachField(fields_.List(), [&](int32_t index, IField* field) {
    tagFieldValue& entry = values[static_cast<size_t>(index)];
    VariantClear(&entry.value);
    if (FlagOf(field, &IField::get_IsNullable)) {
      entry.value.vt = VT_NULL;
    } else {
      KivCoreUtil::AssignDefaultValueBasic(TypeOf(field), entry.value, entry.length, false);
    }
  }));
  const int64_t oid = store_.HighestOID() + 1;
  RETURN_IF_FAILED(CheckOID(oid));
  RETURN_IF_FAILED(store_.InsertRecordWithOID(values, {}, oid));
  return GetRowBasic(oid, row);
}

HRESULT InMemoryClassBase::GetRowBasic(int64_t oid, IRow** row) {
  RETURN_IF_FAILED(ClearOut(row));
  IRowPtr read;
  RETURN_IF_FAILED(CreateRowObject(fields_.List(), &read));
  std::span<tagFieldValue> values;
  RETURN_IF_FAILED(IRowBufferStatePtr(read)->GetValueRecords(&values));
  RETURN_IF_FAILED(store_.GetValues(oid, values, {}, nullptr, nullptr));
  if (HasShape()) {
    const VARIANT& shape = values[static_cast<size_t>(fields_.Indexes().shape)].value;
    if (shape.vt == VT_UNKNOWN) {
      if (const IGeometryPtr geometry(shape.punkVal); geometry) {
        RETURN_IF_FAILED(geometry->putref_SpatialReference(shape_.Reference()));
      }
    }
  }
  return Answer(row, read);
}

HRESULT InMemoryClassBase::WriteRowBasic(IRow* row) {
  if (!row) return E_POINTER;
  int64_t oid = -1;
  RETURN_IF_FAILED(row->get_OID(&oid));
  RETURN_IF_FAILED(CheckOID(oid));
  const IRowBufferStatePtr state(row);
  if (!state) return E_FAIL;
  std::span<tagFieldValue> values;
  RETURN_IF_FAILED(state->GetValueRecords(&values));
  IFieldsPtr rowFields;
  RETURN_IF_FAILED(state->get_RowFields(&rowFields));
  std::span<const int32_t> map;
  if (const IFieldsSubsetPtr subset(rowFields); subset) {
    const int32_t* entries = nullptr;
    RETURN_IF_FAILED(subset->get_FieldMap(&entries));
    if (entries)
      map = std::span<const int32_t>(entries, static_cast<size_t>(FieldCountOf(fields_.List())));
  }
  return store_.PutValues(oid, values, map);
}

HRESULT InMemoryClassBase::WriteRowsBasic(ISet* rows) {
  if (!rows) return E_POINTER;
  return ForEachMember<IRow>(rows, [&](IRow* row) { return WriteRowBasic(row); });
}

HRESULT InMemoryClassBase::RemoveRowBasic(IRow* row) {
  if (!row) return E_POINTER;
  int64_t oid = -1;
  RETURN_IF_FAILED(row->get_OID(&oid));
  RETURN_IF_FAILED(CheckOID(oid));
  return store_.DeleteRecord(oid);
}

HRESULT InMemoryClassBase::RemoveRowsBasic(ISet* rows) {
  if (!rows) return E_POINTER;
  return ForEachMember<IRow>(rows, [&](IRow* row) { return RemoveRowBasic(row); });
}

HRESULT InMemoryClassBase::UpdateSearchedRowsBasic(IQueryFilter* filter, IRowBuffer* buffer) {
  if (!buffer) return E_POINTER;
  // The buffer gives the values of the filter's sub-fields, or of every field.
  std::vector<int32_t> given;
  const String subFields = filter ? TextOf(filter, &IQueryFilter::get_SubFields) : String(u"*");
  for (String item : Split(subFields, u',')) {
    item.Trim();
    if (item.empty()) continue;
    if (item == u"*") {
      given.clear();
      ForEachIndex(FieldCountOf(fields_.List()), [&](int32_t index) { given.push_back(index); });
      break;
    }
    String column;
    RETURN_IF_FAILED(ColumnOf(item, column));
    const int32_t index = IndexOfField(fields_.List(), column);
    if (index < 0) return FdaCoreUtil::ChainError(kErrorTableColumnNotFound, ITable::kId);
    given.push_back(index);
  }
  if (subFields.empty()) {
    ForEachIndex(FieldCountOf(fields_.List()), [&](int32_t index) { given.push_back(index); });
  }
  std::erase(given, fields_.Indexes().oid);

  ICursorPtr cursor;
  RETURN_IF_FAILED(Update(filter, VARIANT_TRUE, &cursor));
  return ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    const IRowBufferImplPtr setter(row);
    if (!setter) return E_FAIL;
    for (int32_t index : given) {
      Variant value;
      RETURN_IF_FAILED(buffer->get_Value(index, &value));
      RETURN_IF_FAILED(setter->put_InternalValue(index, value));
    }
    return cursor->UpdateRow(row);
  });
}

HRESULT InMemoryClassBase::DeleteSearchedRowsBasic(IQueryFilter* filter) {
  ICursorPtr cursor;
  RETURN_IF_FAILED(Update(filter, VARIANT_TRUE, &cursor));
  return ForEachRow(cursor, [&](IRow*) { return cursor->DeleteRow(); });
}

HRESULT InMemoryClassBase::RowCountBasic(IQueryFilter* filter, int64_t* count) {
  RETURN_IF_FAILED(ClearOut(count));
  if (!FdaCoreUtil::NeedToFilter(filter)) return Answer(count, int64_t{store_.GetRowCount()});
  ICursorPtr cursor;
  RETURN_IF_FAILED(Search(filter, VARIANT_TRUE, &cursor));
  int64_t counted = 0;
  RETURN_IF_FAILED(ForEachRow(cursor, [&](IRow*) { ++counted; }));
  return Answer(count, counted);
}

HRESULT InMemoryClassBase::MakeCursor(IQueryFilter* filter, int32_t mode, bool recycling,
                                      ICursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  const auto made = MakeObject<InMemoryClassCursor>();
  RETURN_IF_FAILED(
      made->Setup(this, filter, static_cast<InMemoryClassCursor::Mode>(mode), recycling));
  return HandOut(made, cursor);
}

HRESULT InMemoryClassBase::SearchBasic(IQueryFilter* filter, VARIANT_BOOL recycling,
                                       ICursor** cursor) {
  if (!cursor) return E_POINTER;
  return MakeCursor(filter, InMemoryClassCursor::kSearch, recycling == VARIANT_TRUE, cursor);
}
HRESULT InMemoryClassBase::UpdateBasic(IQueryFilter* filter, VARIANT_BOOL recycling,
                                       ICursor** cursor) {
  if (!cursor) return E_POINTER;
  return MakeCursor(filter, InMemoryClassCursor::kUpdate, recycling == VARIANT_TRUE, cursor);
}
HRESULT InMemoryClassBase::InsertBasic(VARIANT_BOOL, ICursor** cursor) {
  if (!cursor) return E_POINTER;
  return MakeCursor(nullptr, InMemoryClassCursor::kInsert, false, cursor);
}

HRESULT InMemoryClassBase::WithEveryFieldUnlessRecycling(IQueryFilter* filter,
                                                         VARIANT_BOOL recycling,
                                                         IQueryFilterPtr& used) {
  used = filter;
  if (recycling || !filter) return S_OK;
  const String subFields = TextOf(filter, &IQueryFilter::get_SubFields);
  if (subFields.empty() || subFields == u"*") return S_OK;
  IQueryFilterPtr clone;
  RETURN_IF_FAILED(CloneObject(filter, &clone));
  RETURN_IF_FAILED(clone->put_SubFields(u"*"));
  used = clone;
  return S_OK;
}

HRESULT InMemoryClassBase::MakeIdCursor(const VARIANT& oids, bool recycling,
                                        ISpatialReference* reference, ICursor** cursor) {
  IFIDSetPtr ids;
  RETURN_IF_FAILED(ReadIdArray(oids, ids));
  const auto made = MakeObject<InMemoryClassCursor>();
  RETURN_IF_FAILED(made->SetupIdList(this, ids, reference, recycling));
  return HandOut(made, cursor);
}

// ---- ITable

HRESULT InMemoryClassBase::CreateRow(IRow** row) {
  RETURN_IF_FAILED(CreateRowBasic(row));
  return IRowBufferStatePtr(*row)->put_NeedsStore(VARIANT_TRUE);
}

HRESULT InMemoryClassBase::GetRow(int64_t oid, IRow** row) { return GetRowBasic(oid, row); }

HRESULT InMemoryClassBase::GetRows(const VARIANT& oids, VARIANT_BOOL recycling, ICursor** cursor) {
  return GetRows(oids, recycling, nullptr, cursor);
}

HRESULT InMemoryClassBase::CreateRowBuffer(IRowBuffer** buffer) {
  return FdaCoreUtil::CreateRowBuffer(this, fields_.List(), identity_.rowClassId, HasShape(),
                                      fields_.Indexes().oid, fields_.Indexes().shape, -1, -1,
                                      buffer);
}

HRESULT InMemoryClassBase::UpdateSearchedRows(IQueryFilter* filter, IRowBuffer* buffer) {
  return UpdateSearchedRowsBasic(filter, buffer);
}
HRESULT InMemoryClassBase::DeleteSearchedRows(IQueryFilter* filter) {
  return DeleteSearchedRowsBasic(filter);
}
HRESULT InMemoryClassBase::RowCount(IQueryFilter* filter, int64_t* count) {
  if (FdaCoreUtil::HasFilterDefinitions(filter)) return NotSupported(count);
  return RowCountBasic(filter, count);
}

HRESULT InMemoryClassBase::Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) {
  if (!cursor) return E_POINTER;
  *cursor = nullptr;
  if (FdaCoreUtil::HasFilterDefinitions(filter)) return kErrorNotSupported;
  IQueryFilterPtr used;
  RETURN_IF_FAILED(WithEveryFieldUnlessRecycling(filter, recycling, used));
  return SearchBasic(used, used == filter ? recycling : VARIANT_FALSE, cursor);
}

HRESULT InMemoryClassBase::Update(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) {
  if (FdaCoreUtil::HasFilterDefinitions(filter)) return NotSupported(cursor);
  return UpdateRows(filter, recycling, cursor);
}

HRESULT InMemoryClassBase::Insert(VARIANT_BOOL useBuffering, ICursor** cursor) {
  return InsertBasic(useBuffering, cursor);
}

HRESULT InMemoryClassBase::Select(IQueryFilter* filter, qeltSelectionType type,
                                  qeltSelectionOption option, IWorkspace* container,
                                  ISelectionSet** selection) {
  RETURN_IF_FAILED(ClearOut(selection));
  // A set of ids, whose searches pass the ids to the cursor as its id restriction.
  const auto made = MakeObject<InMemorySelectionSet>();
  RETURN_IF_FAILED(made->Init(this, filter, type, option, container));
  return Answer(selection, ISelectionSetPtr(made->AsUnknown()));
}

// ---- IFeatureClass rows

HRESULT InMemoryClassBase::CreateFeature(IFeature** feature) {
  return AsFeatureForm<IRow>(feature, [&](IRow** row) { return CreateRow(row); });
}

HRESULT InMemoryClassBase::GetFeature(int64_t oid, IFeature** feature) {
  return AsFeatureForm<IRow>(feature, [&](IRow** row) { return GetRow(oid, row); });
}

HRESULT InMemoryClassBase::GetFeatures(const VARIANT& oids, VARIANT_BOOL recycling,
                                       IFeatureCursor** cursor) {
  return GetFeatures(oids, recycling, nullptr, cursor);
}

HRESULT InMemoryClassBase::CreateFeatureBuffer(IFeatureBuffer** buffer) {
  return AsFeatureForm<IRowBuffer>(buffer, [&](IRowBuffer** row) { return CreateRowBuffer(row); });
}

HRESULT InMemoryClassBase::FeatureCount(IQueryFilter* filter, int64_t* count) {
  return RowCount(filter, count);
}

HRESULT InMemoryClassBase::Search(IQueryFilter* filter, VARIANT_BOOL recycling,
                                  IFeatureCursor** cursor) {
  return AsFeatureForm<ICursor>(cursor,
                                [&](ICursor** rows) { return Search(filter, recycling, rows); });
}

HRESULT InMemoryClassBase::Update(IQueryFilter* filter, VARIANT_BOOL recycling,
                                  IFeatureCursor** cursor) {
  return AsFeatureForm<ICursor>(cursor,
                                [&](ICursor** rows) { return Update(filter, recycling, rows); });
}

HRESULT InMemoryClassBase::Insert(VARIANT_BOOL useBuffering, IFeatureCursor** cursor) {
  return AsFeatureForm<ICursor>(cursor, [&](ICursor** rows) { return Insert(useBuffering, rows); });
}

// ---- ITableUtil, IFeatureClassUtil

HRESULT InMemoryClassBase::GetRow(int64_t oid, ISpatialReference* reference, IRow** row) {
  RETURN_IF_FAILED(ClearOut(row));
  IRowPtr read;
  RETURN_IF_FAILED(GetRow(oid, &read));
  if (const IFeaturePtr feature(read); reference && feature) {
    IGeometryPtr shape;
    RETURN_IF_FAILED(feature->get_Shape(&shape));
    if (shape) RETURN_IF_FAILED(shape->Project(reference));
  }
  return Answer(row, read);
}

HRESULT InMemoryClassBase::GetRows(const VARIANT& oids, VARIANT_BOOL recycling,
                                   ISpatialReference* reference, ICursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  return MakeIdCursor(oids, recycling == VARIANT_TRUE, reference, cursor);
}

HRESULT InMemoryClassBase::GetFeature(int64_t oid, ISpatialReference* reference,
                                      IFeature** feature) {
  return AsFeatureForm<IRow>(feature, [&](IRow** row) { return GetRow(oid, reference, row); });
}

HRESULT InMemoryClassBase::GetFeatures(const VARIANT& oids, VARIANT_BOOL recycling,
                                       ISpatialReference* reference, IFeatureCursor** cursor) {
  if (oids.vt != (VT_ARRAY | VT_I4) && oids.vt != (VT_ARRAY | VT_I8)) return E_INVALIDARG;
  return AsFeatureForm<ICursor>(
      cursor, [&](ICursor** rows) { return GetRows(oids, recycling, reference, rows); });
}

// ---- ITableWrite, ITableWrite2

HRESULT InMemoryClassBase::WriteRow(IRow* row) { return WriteRowBasic(row); }
HRESULT InMemoryClassBase::WriteRows(ISet* rows) { return WriteRowsBasic(rows); }
HRESULT InMemoryClassBase::RemoveRow(IRow* row) {
  if (!row) return E_POINTER;
  return RemoveRowBasic(row);
}
HRESULT InMemoryClassBase::RemoveRows(ISet* rows) {
  if (!rows) return E_POINTER;
  return RemoveRowsBasic(rows);
}

HRESULT InMemoryClassBase::UpdateRows(IQueryFilter* filter, VARIANT_BOOL recycling,
                                      ICursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  IQueryFilterPtr used;
  RETURN_IF_FAILED(WithEveryFieldUnlessRecycling(filter, recycling, used));
  return UpdateBasic(used, used == filter ? recycling : VARIANT_FALSE, cursor);
}

HRESULT InMemoryClassBase::InsertRows(VARIANT_BOOL useBuffering, ICursor** cursor) {
  return InsertBasic(useBuffering, cursor);
}

HRESULT InMemoryClassBase::StoreRows(ISet* rows) {
  if (!rows) return E_POINTER;
  RETURN_IF_FAILED(rows->Reset());
  for (;;) {
    IUnknownPtr member;
    const HRESULT next = rows->Next(&member);
    RETURN_IF_FAILED(next);
    if (next != S_OK || !member) return S_OK;
    const IRowPtr row(member);
    if (!row) return E_NOINTERFACE;
    RETURN_IF_FAILED(row->Store());
    RETURN_IF_FAILED(rows->Remove(member));
  }
}

HRESULT InMemoryClassBase::DeleteRows(ISet* rows) {
  if (!rows) return E_POINTER;
  std::vector<IUnknownPtr> members;
  RETURN_IF_FAILED(ForEach(rows, [&](IUnknown* member) { members.emplace_back(member); }));
  for (const IUnknownPtr& member : members) {
    // A row that deletes sets takes the whole set at once.
    if (const IRowSetDeletePtr setDelete(member); setDelete) {
      RETURN_IF_FAILED(setDelete->DeleteSet(rows));
      break;
    }
    const IRowPtr row(member);
    if (!row) continue;
    RETURN_IF_FAILED(row->Delete());
    RETURN_IF_FAILED(rows->Remove(member));
  }
  invalidArea_.Reset();
  return S_OK;
}

HRESULT InMemoryClassBase::Truncate() {
  if (IsEditing()) return FdaCoreUtil::ChainError(kErrorTruncateWhileEditing, IWorkspace::kId);
  return DeleteAllRows();
}

HRESULT InMemoryClassBase::LogOriginalUpdatedRows() { return E_NOTIMPL; }

HRESULT InMemoryClassBase::GetRow(const GUID&, IRow** row) {
  return NotImplemented(row);  // the rows of a class in memory have no global ids of their own
}

// ---- IFeatureClassWrite

HRESULT InMemoryClassBase::WriteFeature(IFeature* feature) { return WriteRow(IRowPtr(feature)); }
HRESULT InMemoryClassBase::RemoveFeature(IFeature* feature) { return RemoveRow(IRowPtr(feature)); }

// ---- IRandomAccessTable

HRESULT InMemoryClassBase::GetRandomRows(TextView subFields, VARIANT_BOOL recycling,
                                         IRandomAccessCursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  const IQueryFilterPtr filter = CreateObject<IQueryFilter>(kQueryFilterClass);
  if (!filter) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(filter->put_SubFields(subFields));
  const auto made = MakeObject<InMemoryClassCursor>();
  RETURN_IF_FAILED(
      made->Setup(this, filter, InMemoryClassCursor::kRandomAccess, recycling == VARIANT_TRUE));
  return HandOut(made, cursor);
}

}  // namespace morvath
