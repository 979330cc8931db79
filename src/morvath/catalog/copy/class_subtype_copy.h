#pragma once

// The subtypes of an object class copied from one workspace to another by class id: their codes
// and names, the default subtype code, and each subtype's default values and field domains. Each
// workspace is read or written in its own form of the system tables.

#include <cstdint>

#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/containers/base_array.h"

namespace morvath {

struct IEnumNameMapping;
struct IWorkspace;

namespace KivCopyUtil {

struct Subtype {
  BString name;
  int32_t code = 0;
};

/// What a subtype gives one field. The code -1 stands for the class itself: its default value is
/// the default subtype code, and its field the subtype field.
struct SubtypeFieldInfo {
  int32_t code = 0;
  BString fieldName;
  Variant defaultValue;  ///< VT_EMPTY for none.
  BString domainName;    ///< Empty for none.
};

using Subtypes = BaseArray<Subtype>;
using SubtypeFieldInfos = BaseArray<SubtypeFieldInfo>;

/// Copies the subtypes of the source class to the target class, giving the fields the names that
/// the target accepts, and the domains the names that `mappings`, which may be null, gives them.
/// S_FALSE when the source class has no subtypes. What was written before a failure stays.
HRESULT CopySubtypes(IWorkspace* source, IWorkspace* target, int32_t sourceClassId,
                     int32_t targetClassId, IEnumNameMapping* mappings);

// The catalog form.

/// Appends what the class's definition holds; nothing at all when it has no subtypes.
HRESULT ReadSubtypesEx(IWorkspace* workspace, int32_t classId, Subtypes& subtypes,
                       SubtypeFieldInfos& infos);
/// Adds the subtypes after those that the class has, and links its item to each domain used.
HRESULT WriteSubtypesEx(IWorkspace* workspace, int32_t classId, const Subtypes& subtypes,
                        const SubtypeFieldInfos& infos);

}  // namespace KivCopyUtil
}  // namespace morvath
