#include "morvath/storage/sqlite/engine/aggregates.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <vector>

namespace morvath::sqlite {
namespace {

/// A number, none for a null; false for what is no number.
bool ReadNumber(sqlite3_value* value, std::optional<double>& number) {
  switch (sqlite3_value_numeric_type(value)) {
    case SQLITE_NULL:
      number.reset();
      return true;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      number = sqlite3_value_double(value);
      return true;
    default:
      return false;
  }
}

/// The state of one aggregate, kept behind a pointer in SQLite's zeroed context memory.
template <class State>
State* StateOf(sqlite3_context* call, bool create) {
  auto** slot = static_cast<State**>(sqlite3_aggregate_context(call, create ? sizeof(State*) : 0));
  if (!slot) return nullptr;
  if (!*slot && create) *slot = new (std::nothrow) State();
  return *slot;
}

template <class State>
void Step(sqlite3_context* call, int count, sqlite3_value** values) {
  State* state = StateOf<State>(call, true);
  if (!state) return sqlite3_result_error_nomem(call);
  try {
    if (!state->Add(values, count, 1)) sqlite3_result_error(call, "not a number", -1);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(call);
  }
}

template <class State>
void Inverse(sqlite3_context* call, int count, sqlite3_value** values) {
  if (State* state = StateOf<State>(call, false)) state->Add(values, count, -1);
}

template <class State>
void Value(sqlite3_context* call) {
  const State* state = StateOf<State>(call, false);
  const std::optional<double> result = state ? state->Result() : std::nullopt;
  if (result && std::isfinite(*result)) {
    sqlite3_result_double(call, *result);
  } else {
    sqlite3_result_null(call);
  }
}

template <class State>
void Final(sqlite3_context* call) {
  Value<State>(call);
  delete StateOf<State>(call, false);
}

/// Count, mean and sum of squared deviations, by Welford's method, which can also take a value
/// out again.
struct Moments {
  double count = 0;
  double mean = 0;
  double squares = 0;

  bool Add(sqlite3_value** values, int, int sign) {
    std::optional<double> value;
    if (!ReadNumber(values[0], value)) return false;
    if (!value) return true;
    if (sign < 0 && count <= 1) {
      *this = {};
      return true;
    }
    const double before = mean;
    count += sign;
    mean += sign * (*value - before) / count;
    squares += sign * (*value - before) * (*value - mean);
    return true;
  }

  std::optional<double> SampleVariance() const {
    if (count < 2) return std::nullopt;
    return std::max(0.0, squares / (count - 1));
  }
};

struct Variance : Moments {
  std::optional<double> Result() const { return SampleVariance(); }
};

struct StandardDeviation : Moments {
  std::optional<double> Result() const {
    const std::optional<double> variance = SampleVariance();
    return variance ? std::optional(std::sqrt(*variance)) : std::nullopt;
  }
};

/// The values of a group, for a percentile of them in either order.
struct Values {
  std::vector<double> values;
  double fraction = 0;
  bool descending = false;

  bool Add(sqlite3_value** arguments, int count, int sign) {
    if (count != 3) return false;
    std::optional<double> fraction, value, order;
    if (!ReadNumber(arguments[0], fraction) || !ReadNumber(arguments[1], value) ||
        !ReadNumber(arguments[2], order)) {
      return false;
    }
    if (!fraction || *fraction < 0 || *fraction > 1) return false;
    this->fraction = *fraction;
    descending = order && *order != 0;
    if (!value) return true;
    if (sign > 0) {
      values.push_back(*value);
    } else if (const auto found = std::ranges::find(values, *value); found != values.end()) {
      values.erase(found);
    }
    return true;
  }

  /// The values in the order asked for.
  std::vector<double> Sorted() const {
    std::vector<double> sorted = values;
    if (descending) {
      std::ranges::sort(sorted, std::greater<>());
    } else {
      std::ranges::sort(sorted);
    }
    return sorted;
  }
};

/// Interpolates between the two values around the fraction's position.
struct ContinuousPercentile : Values {
  std::optional<double> Result() const {
    if (values.empty()) return std::nullopt;
    const std::vector<double> sorted = Sorted();
    const double position = fraction * static_cast<double>(sorted.size() - 1);
    const auto lower = static_cast<size_t>(std::floor(position));
    const size_t upper = std::min(lower + 1, sorted.size() - 1);
    return sorted[lower] +
           (position - static_cast<double>(lower)) * (sorted[upper] - sorted[lower]);
  }
};

/// The first value whose cumulative share reaches the fraction.
struct DiscretePercentile : Values {
  std::optional<double> Result() const {
    if (values.empty()) return std::nullopt;
    const std::vector<double> sorted = Sorted();
    const double rank = std::ceil(fraction * static_cast<double>(sorted.size()));
    const size_t index = rank < 1 ? 0 : static_cast<size_t>(rank) - 1;
    return sorted[std::min(index, sorted.size() - 1)];
  }
};

/// Sums over the rows where both y and x are numbers.
struct Sums {
  double n = 0, x = 0, y = 0, xx = 0, yy = 0, xy = 0;

  bool Add(sqlite3_value** values, int, int sign) {
    std::optional<double> y, x;
    if (!ReadNumber(values[0], y) || !ReadNumber(values[1], x)) return false;
    if (!y || !x) return true;
    n += sign;
    this->x += sign * *x;
    this->y += sign * *y;
    xx += sign * *x * *x;
    yy += sign * *y * *y;
    xy += sign * *x * *y;
    return true;
  }

  double Sxx() const { return n * xx - x * x; }
  double Syy() const { return n * yy - y * y; }
  double Sxy() const { return n * xy - x * y; }

  std::optional<double> SlopeValue() const {
    if (n < 1 || Sxx() == 0) return std::nullopt;
    return Sxy() / Sxx();
  }
};

struct Slope : Sums {
  std::optional<double> Result() const { return SlopeValue(); }
};

struct Intercept : Sums {
  std::optional<double> Result() const {
    const std::optional<double> slope = SlopeValue();
    return slope ? std::optional((y - *slope * x) / n) : std::nullopt;
  }
};

/// The square of the correlation; 1 when all y are equal, and none when all x are.
struct Determination : Sums {
  std::optional<double> Result() const {
    if (n < 1 || Sxx() == 0) return std::nullopt;
    if (Syy() == 0) return 1.0;
    return Sxy() * Sxy() / (Sxx() * Syy());
  }
};

struct Aggregate {
  const char* name;
  int argumentCount;
  void (*step)(sqlite3_context*, int, sqlite3_value**);
  void (*final)(sqlite3_context*);
  void (*value)(sqlite3_context*);
  void (*inverse)(sqlite3_context*, int, sqlite3_value**);
};

template <class State>
constexpr Aggregate AggregateOf(const char* name, int argumentCount) {
  return {name, argumentCount, Step<State>, Final<State>, Value<State>, Inverse<State>};
}

constexpr Aggregate kAggregates[] = {
    AggregateOf<StandardDeviation>("stddev", 1),
    AggregateOf<Variance>("var", 1),
    AggregateOf<ContinuousPercentile>("percentile_cont", 3),
    AggregateOf<DiscretePercentile>("percentile_disc", 3),
    AggregateOf<Slope>("regr_slope", 2),
    AggregateOf<Intercept>("regr_intercept", 2),
    AggregateOf<Determination>("regr_r2", 2),
};

}  // namespace

int RegisterAggregates(sqlite3* connection) {
  constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY;
  for (const Aggregate& aggregate : kAggregates) {
    const int code = sqlite3_create_window_function(
        connection, aggregate.name, aggregate.argumentCount, kFlags, nullptr, aggregate.step,
        aggregate.final, aggregate.value, aggregate.inverse, nullptr);
    if (code != SQLITE_OK) return code;
  }
  return SQLITE_OK;
}

}  // namespace morvath::sqlite
