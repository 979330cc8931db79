/*
 * Initialises GoogleMock, which initialises GoogleTest too, then runs the registered tests.
 */
#include "runner/native_unit_test.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

extern "C" int qeltRunNativeUnitTest(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
