#include "morvath/core/rows/change_generations.h"

namespace morvath {

// 0 is no generation: a row that was never changed.
std::atomic<uint64_t> ChangeGenerations::current_{1};

}  // namespace morvath
