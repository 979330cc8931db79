#pragma once

/// Runs the cases registered with GoogleTest, under its usual arguments; 0 when all pass.
extern "C" int qeltRunNativeUnitTest(int argc, char** argv);
