#pragma once

#include <map>
#include <set>

#include "morvath/platform/framework/text/string.h"

// The other objects of its workspace that a script names: the tables of its data-access calls, the
// sequences of `NextSequenceValue` and the classes of the edits that it returns, under "ClassName".

namespace morvath {

struct IWorkspace;

namespace TamzoKivUtils {

inline constexpr char16_t kNextSequenceValue[] = u"NextSequenceValue";
inline constexpr char16_t kClassNameKey[] = u"ClassName";

using NameSet = std::set<String>;
/// From an old name to the new one.
using NameMap = std::map<String, String>;

/// True for the names that stand for a utility network's association and subnetwork tables before
/// those have names of their own.
bool IsTableNameSentinalValue(String name);

/// The name under which the workspace's catalog knows a class, and its table part.
HRESULT QualifyClassName(TextView name, IWorkspace* workspace, BSTR* qualified, BSTR* tablePart);

/// Adds the names of the classes and sequences that the script uses.
HRESULT GetObjectInfoFromExpression(IWorkspace* workspace, TextView script, NameSet& classes,
                                    NameSet& sequences);
HRESULT GetSequenceInfoFromExpression(TextView script, NameSet& sequences);

/// The new name of a class that goes by either name, without regard to case; empty if it has none.
String FindClassName(const NameMap& classNames, TextView name, TextView otherName);

/// Renames the classes and sequences of a script. Class names match their keys without regard to
/// case, also by their table part; sequence names match exactly. The script changes only when every
/// name has a new one.
HRESULT ReplaceFeatureSetSequenceTableNames(IWorkspace* workspace, String& script,
                                            const NameMap& classNames,
                                            const NameMap& sequenceNames);

/// Writes the classes of the script's edits in the workspace's form. `changed` is only ever set.
HRESULT ReplaceClassNameAsQualified(IWorkspace* workspace, String& script, bool& changed);

}  // namespace TamzoKivUtils
}  // namespace morvath
