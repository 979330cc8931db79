// Whether the measured value meets the goal, which describes the error.
function goalHolds(goal, value, limit, lower, upper) {
  switch (goal) {
    case "is less than": return value < limit;
    case "is less than or equal to": return value <= limit;
    case "is greater than": return value > limit;
    case "is greater than or equal to": return value >= limit;
    case "is equal to": return value == limit;
    case "is not equal to": return value != limit;
    case "is between (including bounds)": return lower <= value && value <= upper;
    case "is between (excluding bounds)": return lower < value && value < upper;
    case "is not between (including bounds)": return value < lower || value > upper;
    case "is not between (excluding bounds)": return value <= lower || value >= upper;
    default: return false;
  }
}
