// Copying an in-memory class into a workspace: a new table or feature class with the same fields
// under a name not yet used there, filled with every row. Into another class in memory the rows go
// record by record with their ids; into any other, through an insert cursor.

#include <map>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/inmemory/class/in_memory_class.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/cursor_internals.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/versions/versioned_object.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {

HRESULT InMemoryClassBase::CanCopy(VARIANT_BOOL* can) { return Answer(can, true); }

HRESULT InMemoryClassBase::Copy(TextView name, IWorkspace* target, IDataset** copy) {
  if (!copy || !target) return E_POINTER;
  *copy = nullptr;
  BString unique;
  RETURN_IF_FAILED(GenerateUniqueName(name, target, &unique));
  IDatasetPtr made;
  RETURN_IF_FAILED(CreateOutputDataset(unique.View(), target, &made));
  const IInMemoryClassImplPtr inMemory(made);
  const HRESULT copied = inMemory ? CopyToInMemoryClass(inMemory) : CopyTo(made);
  if (FAILED(copied)) {
    made->Delete();  // the rows copied so far go with it
    return copied;
  }
  return Answer(copy, made);
}

HRESULT InMemoryClassBase::GenerateUniqueName(TextView name, IWorkspace* target, BSTR* unique) {
  RETURN_IF_FAILED(ClearOut(unique));
  const IWorkspace2Ptr names(target);
  if (!names) return E_UNEXPECTED;
  const String base = name.empty() ? identity_.name : String(name);
  String candidate = base;
  for (int32_t counter = 1;; ++counter) {
    VARIANT_BOOL exists = VARIANT_FALSE;
    if (FAILED(names->get_NameExists(qeltDTFeatureClass, candidate, &exists)) || !exists) break;
    candidate = Format(u"%s_%ld", base, counter);
  }
  return Answer(unique, candidate);
}

HRESULT InMemoryClassBase::CreateOutputDataset(TextView name, IWorkspace* target, IDataset** made) {
  RETURN_IF_FAILED(ClearOut(made));
  const IFeatureWorkspacePtr workspace(target);
  if (!workspace) return E_NOTIMPL;
  const IUIDPtr rowClass = MakeUID(identity_.rowClassId);
  if (!HasShape()) {
    ITablePtr table;
    RETURN_IF_FAILED(workspace->CreateTable(name, fields_.List(), rowClass, nullptr, u"", &table));
    return Answer(made, IDatasetPtr(table));
  }
  IFeatureClassPtr features;
  RETURN_IF_FAILED(workspace->CreateFeatureClass(
      name, fields_.List(), rowClass, nullptr, identity_.featureType,
      NameOf(FieldAt(fields_.List(), fields_.Indexes().shape)), u"", &features));
  return Answer(made, IDatasetPtr(features));
}

HRESULT InMemoryClassBase::CopyToInMemoryClass(IInMemoryClassImpl* target) {
  if (!target) return E_POINTER;
  ICursorPtr cursor;
  RETURN_IF_FAILED(SearchBasic(nullptr, VARIANT_TRUE, &cursor));
  return ForEachRow(cursor, [&](IRow* row) { return target->TransfertRow(row); });
}

HRESULT InMemoryClassBase::CopyTo(IDataset* target) {
  if (fields_.Indexes().oid < 0) return E_UNEXPECTED;
  const ITablePtr table(target);
  if (!table) return E_NOTIMPL;
  // Storage may put off its spatial index while the rows come; the switch is off again after.
  const IFeatureClassLoadPtr load(target);
  if (load && !FlagOf(load, &IFeatureClassLoad::get_LoadOnlyMode)) {
    load->put_LoadOnlyMode(VARIANT_TRUE);
  }
  const HRESULT copied = CopyRowsInto(table);
  if (load && FlagOf(load, &IFeatureClassLoad::get_LoadOnlyMode)) {
    load->put_LoadOnlyMode(VARIANT_FALSE);
  }
  return copied;
}

HRESULT InMemoryClassBase::CopyRowsInto(ITable* target) {
  ICursorPtr insert;
  if (const IVersionedDatasetImplPtr keepsIds(target); keepsIds) {
    const ITableImplPtr basic(target);
    if (!basic) return E_UNEXPECTED;
    RETURN_IF_FAILED(basic->InsertBasicWithOID(VARIANT_FALSE, &insert));
  } else {
    RETURN_IF_FAILED(target->Insert(VARIANT_FALSE, &insert));
  }
  IRowBufferPtr buffer;
  RETURN_IF_FAILED(target->CreateRowBuffer(&buffer));
  int32_t area = -1, length = -1;
  if (const IFeatureClassImplPtr features(target); features) {
    features->get_AreaFieldIndex(&area);
    features->get_LengthFieldIndex(&length);
  }

  // Each field of this class that the target has, by name, but for the object id and the
  // target's own measures.
  std::map<int32_t, int32_t> pairs;
  RETURN_IF_FAILED(ForEachField(fields_.List(), [&](int32_t index, IField* field) -> HRESULT {
    if (index == fields_.Indexes().oid) return S_OK;
    const String name = NameOf(field);
    if (name.empty()) return S_OK;
    int32_t found = -1;
    if (FAILED(insert->FindField(name, &found)) || found < 0) return S_OK;
    if (found == area || found == length) return S_OK;
    pairs.emplace(index, found);
    return S_OK;
  }));
  const ICursorInternalPtr inserter(insert);
  const IRowBufferImplPtr setter(buffer);
  if (!setter) return E_NOTIMPL;

  ICursorPtr rows;
  RETURN_IF_FAILED(SearchBasic(nullptr, VARIANT_TRUE, &rows));
  return ForEachRow(rows, [&](IRow* row) -> HRESULT {
    Variant oid;
    RETURN_IF_FAILED(row->get_Value(fields_.Indexes().oid, &oid));
    Variant wide;
    RETURN_IF_FAILED(VariantChangeType(&wide, oid, VT_I8));
    RETURN_IF_FAILED(setter->put_InternalObjectID(wide.llVal));
    for (const auto& [from, to] : pairs) {
      Variant value;
      RETURN_IF_FAILED(row->get_Value(from, &value));
      RETURN_IF_FAILED(buffer->put_Value(to, value));
    }
    // A cursor that can't take the id gives the row one of its own.
    return inserter ? inserter->InsertRowWithOID(buffer) : insert->InsertRow(buffer, nullptr);
  });
}

}  // namespace morvath
