#pragma once

// The associations of a utility network that a script's "edit" payload asks for: between the
// triggering row and an entry's row, or directly in a "^UN_Association" block. Nothing here writes
// the association table: the requests are handed to the network's own operations.

#include <cstdint>
#include <unordered_map>

#include "morvath/model/rows/row.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IBaseNetwork;
struct IDEDataset;
struct IPropertySet;
struct IUtilityNetworkCore;
struct IWorkspace;

namespace AttributeRuleUtil {

/// The rows of one payload by the tags that its entries gave them; the first entry keeps a tag.
using TaggedDMLRecords = std::unordered_map<String, IRowPtr>;

/// The associations to create, in twelve arrays in step, appended one at a time and handed to the
/// network as a whole.
class AssociationTupleList {
 public:
  /// Makes the arrays; Valid() tells whether that worked.
  AssociationTupleList();

  struct End {
    IRow* row = nullptr;  ///< null when only the ids are known
    int32_t networkSourceId = -1;
    String globalId;
    int32_t terminalId = 1;
  };

  bool Valid() const;
  int32_t Count() const { return count_; }
  HRESULT Append(int32_t type, const End& from, const End& to, int32_t isContentVisible,
                 double percentAlong);
  /// Hands every association to the network's create operation; S_OK at once when there are none.
  HRESULT CreateIn(IUnknown* network) const;

 private:
  int32_t count_ = 0;
  ILongArrayPtr types_;
  IStringArrayPtr globalIds_;
  IArrayPtr fromRows_;
  ILongArrayPtr fromSourceIds_;
  IStringArrayPtr fromGlobalIds_;
  ILongArrayPtr fromTerminalIds_;
  IArrayPtr toRows_;
  ILongArrayPtr toSourceIds_;
  IStringArrayPtr toGlobalIds_;
  ILongArrayPtr toTerminalIds_;
  ILongArrayPtr isContentVisible_;
  IDoubleArrayPtr percentAlong_;
};

/// One association between the triggering row and an entry's row, named by the entry's word
/// ("connected", "container", "content", "structure", "attached", "junctionEdgeFrom", "midspan",
/// "junctionEdgeTo", in any case). Without `apply` the ends are read and nothing is queued.
HRESULT ProcessAssociationType(IRow* trigger, IRow* row, TextView associationType,
                               IUtilityNetworkCore* network, IDEDataset* networkDefinition,
                               TextView fromTerminal, TextView toTerminal, int16_t isContentVisible,
                               double percentAlong, bool apply, AssociationTupleList& list);

/// A "^UN_Association" block: its adds, updates and deletes. The deletes by object ID go first,
/// then those by global ID, then every association is created in one call.
HRESULT ProcessDMLAssociationContent(IWorkspace* workspace, IBaseNetwork* network,
                                     IPropertySet* block, TaggedDMLRecords& tags);

/// How a value of a script reads as a flag: "TRUE" in any case, a number that is not 0, or true.
bool ScriptFlagOf(const VARIANT& value);
/// A number of any kind as a double; 0 for anything else.
double ScriptNumberOf(const VARIANT& value);

}  // namespace AttributeRuleUtil
}  // namespace morvath
