#pragma once

// The attribute rules of an object class copied into a class of another workspace, with the
// database sequences that their scripts draw from. Both workspaces keep their schema in the item
// catalog; between any others nothing is copied.

#include <cstdint>

#include "morvath/core/scripts/object_names.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IWorkspace;

namespace KivCopyUtil {

/// Adds a copy of each rule of the source class, in evaluation order, to the target class, but no
/// rule that records manually reviewed errors. The copies name in their scripts the classes that
/// `classNames` gives and the sequences made for them in the target, and in the parameters of a
/// data-quality rule the tables beside the target class. Every row of the target then needs
/// validation or calculation as the copied rules ask. The source's rules stay as they were; what
/// was added before a failure stays too.
HRESULT CopyAttributeRules(IWorkspace* source, IWorkspace* target, int32_t sourceClassId,
                           int32_t targetClassId, const TamzoKivUtils::NameMap& classNames);

/// Makes in the target, for each sequence of `names`, a sequence that steps as the source's does
/// and starts one above the last value that it drew (one below, when it counts down by one), or at
/// its start when it drew nothing, under its name or else the first of "name_1", "name_2"... that
/// is free, and records it in `made`, where a name that `made` has already keeps its entry.
HRESULT CreateTargetSequence(IWorkspace* source, IWorkspace* target, TamzoKivUtils::NameSet names,
                             TamzoKivUtils::NameMap& made);

}  // namespace KivCopyUtil
}  // namespace morvath
