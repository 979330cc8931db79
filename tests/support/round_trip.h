#pragma once

#include <gtest/gtest.h>

#include "morvath/platform/com/com_ptr.h"

namespace morvath {

/// The object read back from its stream form, or from its XML form. Null fails the test.
IUnknownPtr ThroughStream(IUnknown* object);
IUnknownPtr ThroughXml(IUnknown* object);

/// Passes when a clone, the stream form and the XML form each give another, equal object, and no
/// shortened stream can be loaded.
testing::AssertionResult SurvivesCopying(IUnknown* object);

}  // namespace morvath
