/*
 * Collects the names of tables and feature classes that extensions claim, and matches table names
 * against such lists. The collecting functions walk the workspace's extensions and append to the
 * caller's vector, while the matching ones need only the SQL syntax and a list. A sought name is
 * first cut down to its table part. The enumerations are cursors shared with the caller, so their
 * position matters before and after each call.
 */
#include "morvath/workspace/extensions/extension_tables.h"

#include "morvath/core/values/getters.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/workspace/extensions/workspace_extensions.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {

HRESULT GetExtensionDataDictionaryNames(FdbWorkspace& workspace, std::vector<String>& names) {
  const auto append = [&](IWorkspaceExtension* extension) {
    ForEach(ObjectOf(extension, &IWorkspaceExtension::get_DataDictionaryTableNames),
            [&](TextView name) { names.emplace_back(name); });
  };
  RETURN_IF_FAILED(workspace.Extensions().ForEachWorkspaceExtension<IWorkspaceExtension>(append));
  return workspace.Extensions().ForEachDatasetExtension<IWorkspaceExtension>(true, append);
}

HRESULT GetPrivateDatasetExtensionFeatureClassNames(FdbWorkspace& workspace,
                                                    std::vector<ExtensionDatasetInfo>& infos) {
  return workspace.Extensions().ForEachDatasetExtension<IWorkspaceDatasetExtension>(
      true, [&](IWorkspaceDatasetExtension* extension) {
        IEnumDatasetNamePtr classes;
        IEnumDatasetNamePtr containers;
        // An extension that cannot answer is skipped, and the others are still asked.
        if (FAILED(extension->GetPrivateFeatureClassNames(&classes, &containers))) return S_OK;
        if (containers) containers->Reset();
        return ForEach(classes, [&](IDatasetName* name) {
          // One Next for each class pairs the nth container with the nth class. Missing a step
          // would shift every later pair.
          infos.push_back({name, ObjectOf(containers, &IEnumDatasetName::Next)});
        });
      });
}

// Where the syntax divides on dots, `db.owner.roads` gives `roads`.
String TablePartOf(ISQLSyntax& syntax, TextView name) {
  BString database, owner, table;
  syntax.ParseTableName(name, &database, &owner, &table);
  return table;
}

bool GetIsTableNameInEnumeration(ISQLSyntax& syntax, IEnumBSTR* names, TextView tableName) {
  if (!names) return false;
  const String table = TablePartOf(syntax, tableName);
  bool found = false;
  ForEach(names, [&](TextView name) {
    // Assigned anew for each name, so the walk must stop at a match or the next name would undo
    // it.
    found = EqualsNoCase(name, table);
    return found ? kStopLoop : S_OK;
  });
  names->Reset();
  return found;
}

bool GetIsTableNameInExtensionInfo(ISQLSyntax& syntax,
                                   const std::vector<ExtensionDatasetInfo>& infos,
                                   TextView tableName, String& componentName) {
  const String table = TablePartOf(syntax, tableName);
  for (const ExtensionDatasetInfo& info : infos) {
    const String name = NameOf(info.name);
    // A listed name may match by its table part or as a whole. The first match wins, and without a
    // container `componentName` keeps its old value.
    if (!EqualsNoCase(table, TablePartOf(syntax, name)) && !EqualsNoCase(table, name)) continue;
    if (info.container) componentName = NameOf(info.container);
    return true;
  }
  return false;
}

HRESULT GetContainingDatasetComponentName(ISQLSyntax& syntax, TextView tableName, IEnumBSTR* names,
                                          IEnumBSTR* components, BSTR* component) {
  RETURN_IF_FAILED(ClearOut(component));
  if (!names || !components) return E_POINTER;

  const String table = TablePartOf(syntax, tableName);
  HRESULT found = E_FAIL;
  components->Reset();
  RETURN_IF_FAILED(ForEach(names, [&](TextView name) {
    BString inStep;
    // Advanced before the comparison, for names that do not match too. With names a, b, c and
    // components x, y, z, table b gets y.
    if (components->Next(&inStep) != S_OK) return E_UNEXPECTED;
    if (!EqualsNoCase(name, table)) return S_OK;
    found = Answer(component, inStep);
    return kStopLoop;
  }));
  names->Reset();
  components->Reset();
  return found;
}

}  // namespace morvath
