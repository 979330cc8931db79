#pragma once

// Whether a name may be given to something in a workspace. Nothing here looks whether it is taken.

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IWorkspace;

namespace KivCoreUtil {

/// Not empty, and without blanks, backspaces, tabs and line feeds.
bool IsValidObjectName(TextView name);

bool ValidateName(TextView name, TextView invalidStartingCharacters, TextView invalidCharacters,
                  bool asciiSymbolsOnly);

/// With `enforce`, whether there are only letters, digits, combining marks and ASCII punctuation.
bool IsAlphaNumericAndAsciiSymbols(TextView name, bool enforce);

/// S_OK when the workspace's database takes the name for a table, S_FALSE when not.
HRESULT IsValidNameString(IWorkspace* workspace, TextView name);

/// S_OK or S_FALSE.
HRESULT IsValidDomainName(TextView name);

/// Refuses a new name that is not valid, or would move a dataset to another database or owner.
HRESULT ValidateNewName(IWorkspace* workspace, TextView newName, TextView oldName);

/// Cuts the name to the workspace's limit, if it has one.
HRESULT TruncateFieldNameByCharacterLength(IWorkspace* workspace, TextView name, BSTR* truncated);

}  // namespace KivCoreUtil

}  // namespace morvath
