#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvath/platform/com/hresult.h"

namespace morvath {

/// Takes the thread's error information: its descriptions as UTF-8, the outermost first.
std::vector<std::string> TakeErrorDescriptions();

/// The same as one text, a line for each.
std::string TakeErrorText();

/// Passes for any success; a failure is shown with its code and its chained descriptions.
testing::AssertionResult Succeeded(HRESULT result);

/// Ends the test unless the result is a success, by an exception that GoogleTest reports with the
/// same message as `Succeeded`. For the steps of a helper that what follows can't do without, where
/// an ASSERT would end only the helper.
void Must(HRESULT result);

}  // namespace morvath

#define ASSERT_OK(...) ASSERT_TRUE(::morvath::Succeeded(__VA_ARGS__))
#define EXPECT_OK(...) EXPECT_TRUE(::morvath::Succeeded(__VA_ARGS__))
