#pragma once

// How a storage module tells which of its tables belong to extensions. Names are compared without
// regard to case.

#include <vector>

#include "morvath/model/naming/dataset_name.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

class FdbWorkspace;
struct IEnumBSTR;
struct ISQLSyntax;

/// A feature class that an extension's dataset keeps for itself.
struct ExtensionDatasetInfo {
  IDatasetNamePtr name;
  IDatasetNamePtr container;  ///< may be null
};

// These two append.
HRESULT GetExtensionDataDictionaryNames(FdbWorkspace& workspace, std::vector<String>& names);
HRESULT GetPrivateDatasetExtensionFeatureClassNames(FdbWorkspace& workspace,
                                                    std::vector<ExtensionDatasetInfo>& infos);

/// The name without its database and owner.
String TablePartOf(ISQLSyntax& syntax, TextView name);

/// Leaves the enumeration, which may be null, at its start.
bool GetIsTableNameInEnumeration(ISQLSyntax& syntax, IEnumBSTR* names, TextView tableName);

/// `componentName` receives the name of the match's container, when it has one.
bool GetIsTableNameInExtensionInfo(ISQLSyntax& syntax,
                                   const std::vector<ExtensionDatasetInfo>& infos,
                                   TextView tableName, String& componentName);

/// The component that stands in step with the table's name. E_FAIL when no name matches, and
/// E_UNEXPECTED when the components end before the names.
HRESULT GetContainingDatasetComponentName(ISQLSyntax& syntax, TextView tableName, IEnumBSTR* names,
                                          IEnumBSTR* components, BSTR* component);

}  // namespace morvath
