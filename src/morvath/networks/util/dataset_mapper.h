#pragma once

// Rewriting the names inside a utility network's data element for another workspace, and writing
// the rewritten network into that workspace's item catalog.

#include <cstdint>

#include "morvath/model/networks/network_elements.h"
#include "morvath/model/workspace/database_connection.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/bstring.h"

namespace morvath {

/// One rewrite of names from a source workspace to a target workspace.
class DatasetMapper {
 public:
  /// Missing interfaces leave their members null; nothing fails here.
  DatasetMapper(const IWorkspacePtr& source, const IWorkspacePtr& target);

  /// The bare table name as the target qualifies it.
  HRESULT ConvertDataset(const BString& name, BSTR* converted);
  /// The column qualified by the target with the table part as the source gave it.
  HRESULT ConvertField(const BString& name, BSTR* converted);
  /// A path of the dataset's converted name alone.
  HRESULT ConvertCatalogPath(const BString& path, BSTR* converted);
  /// Renames the source for the target and gives it the ID of the target's class of that name,
  /// 2147483647 when the target has none. S_FALSE for a source without a name.
  HRESULT ConvertNetworkSource(const INetworkSourcePtr& source);

 private:
  HRESULT CheckReady(const BString& text, BSTR* converted) const;

  ISQLSyntaxPtr sourceSyntax;
  ISQLSyntaxPtr targetSyntax;
  IDatabaseConnectionViewPtr targetConnection;  ///< null when the target is no server connection
  BString targetText1;
  BString targetText2;
};

class UNDataElementSqliteHelper {
 public:
  /// Copies the network's data element with every name rewritten for the target, adds it to the
  /// target's catalog and gives the new item's ID. The source network is not changed.
  HRESULT WriteMappedUNDataElement(const IWorkspacePtr& source, const BString& networkName,
                                   const IWorkspacePtr& target, int32_t* id);
};

}  // namespace morvath
