#pragma once

// What a split of a utility network's line means for its containment associations: after the
// caller has split the line at a point, the piece that keeps its object ID and the new pieces take
// over the line's content and its containers, and the device terminals where the pieces meet are
// cleared.

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IFeature;
struct IGeometry;
struct ISet;

namespace UtilityNetworkUtil {

/// `pieces` holds the new pieces; on return it also holds `splitLine`. Only lines of a utility
/// network in a file, mobile, SQLite or enterprise workspace are handled; for any other feature
/// nothing changes and the answer is S_OK. The writes are one step: in an edit session without an
/// open operation they run in an operation of their own, outside an edit session in a transaction
/// of their own, and a failure takes them all back. Inside the caller's operation a failure is
/// returned for the caller to abort.
HRESULT SplitForUtilityNetwork(IGeometry* splitPoint, IFeature* splitLine, ISet* pieces);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
