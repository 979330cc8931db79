#pragma once

// Frondel is the geometry kernel: plain C++ values and operators that report failures by throwing.
// Its names are in snake case throughout. `docs/geometry.md` is the guide.

#include <memory>
#include <stdexcept>
#include <string>

namespace morvath {
namespace QELT::Frondel {

template <class T>
using Smart_ptr = std::shared_ptr<T>;

enum class Failure { invalid_argument, corrupt_shape, wrong_type, projection, engine };

class Geometry_exception : public std::runtime_error {
 public:
  Geometry_exception(Failure failure, const std::string& reason)
      : std::runtime_error(reason), failure_(failure) {}

  Failure failure() const { return failure_; }

 private:
  Failure failure_;
};

/// The base of an operator. Operators have no state, so one instance serves every thread.
template <class Operator>
struct Shared_operator {
  static const Operator* local() {
    static constexpr Operator instance{};
    return &instance;
  }
};

}  // namespace QELT::Frondel

namespace Frondel = QELT::Frondel;

}  // namespace morvath
