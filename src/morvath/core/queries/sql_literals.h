#pragma once

#include "morvath/platform/com/hresult.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// The text in single quotes, with those inside it doubled.
String StringLiteral(TextView text);

namespace FdaCoreUtil {

/// Doubles the single quotes, for a template that has the outer ones already.
HRESULT ProcessSingleQuotes(String text, String& escaped);

}  // namespace FdaCoreUtil

}  // namespace morvath
