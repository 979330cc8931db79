/*
 * Keeps one ScratchHome alive around the whole test run, whose result becomes the exit code.
 */
#include "runner/native_unit_test.h"
#include "support/scratch_home.h"

int main(int argc, char** argv) {
  const morvath::ScratchHome home;
  return qeltRunNativeUnitTest(argc, argv);
}
