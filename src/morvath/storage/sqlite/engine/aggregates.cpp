#include "morvath/storage/sqlite/engine/aggregates.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "morvath/platform/sqlite/functions.h"

namespace morvath::sqlite {
namespace {

/// A number, none for a null; false for what is no number.
bool ReadNumber(StoredValue value, std::optional<double>& number) {
  switch (value.NumericClass()) {
    case StorageClass::kNull:
      number.reset();
      return true;
    case StorageClass::kInteger:
    case StorageClass::kReal:
      number = value.Real();
      return true;
    default:
      return false;
  }
}

/// A statistic over the numbers of the rows: `Statistic::Add` tells whether the row's arguments
/// were numbers or nulls, and `Statistic::Result` is none when there are too few of them.
template <class Statistic>
struct NumberAggregate : Statistic {
  void Add(FunctionResult& result, FunctionArguments arguments, int sign) {
    if (!Statistic::Add(arguments, sign) && sign > 0) result.SetError("not a number");
  }

  void Give(FunctionResult& result) const {
    const std::optional<double> value = Statistic::Result();
    if (value && std::isfinite(*value)) {
      result.SetReal(*value);
    } else {
      result.SetNull();
    }
  }
};

/// Count, mean and sum of squared deviations, by Welford's method, which can also take a value
/// out again.
struct Moments {
  double count = 0;
  double mean = 0;
  double squares = 0;

  bool Add(FunctionArguments values, int sign) {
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

  bool Add(FunctionArguments arguments, int sign) {
    if (arguments.size() != 3) return false;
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

  bool Add(FunctionArguments values, int sign) {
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
  int (*add)(sqlite3*, const char*, int);
};

template <class Statistic>
constexpr Aggregate AggregateOf(const char* name, int argumentCount) {
  return {name, argumentCount, AddAggregate<NumberAggregate<Statistic>>};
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
  for (const Aggregate& aggregate : kAggregates) {
    const int code = aggregate.add(connection, aggregate.name, aggregate.argumentCount);
    if (code != SQLITE_OK) return code;
  }
  return SQLITE_OK;
}

}  // namespace morvath::sqlite
