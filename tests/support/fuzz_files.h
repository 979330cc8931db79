#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// Writes a fuzzer's input to files of these names in a folder of the process's own, and answers
/// the path of the first. The line "\n==\n" divides the input between them.
String WriteFuzzFiles(const uint8_t* data, size_t size, std::initializer_list<TextView> names);

}  // namespace morvath
