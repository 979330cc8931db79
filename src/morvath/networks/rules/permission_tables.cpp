/*
 * Decides by constant tables which kinds of feature may be joined. A caller first turns the usage
 * types of both features into indexes with UsageTypeToRuleMatrixIndex, then passes them with the
 * rule type to RuleMatrixAllows, which picks the table and reads one cell. The index order is
 * shared by the rows and columns of the five tables and by the usage type mapping, so a change to
 * it has to be made in all of them together.
 */
#include "morvath/networks/rules/permission_tables.h"

#include <array>

namespace morvath::UtilityNetworkUtil {
namespace {

using Matrix = std::array<uint8_t, kRuleMatrixSize * kRuleMatrixSize>;

// A row is the second element, a column the first. The indexes, in order: device, junction,
// junction object, line, edge object, assembly, structure junction, structure junction object,
// structure line, structure edge object, structure boundary.

constexpr Matrix JunctionJunctionPermissions = {
    1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0,  //
    1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0,  //
    1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
};

// Direction matters: a structure junction (column 6) may hold a device (row 0), but a device
// (column 0) may not hold a structure junction (row 6). The first five rows accept any column.
constexpr Matrix ContainmentPermissions = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  //
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  //
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  //
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  //
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  //
    0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1,  //
    0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1,  //
    0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1,  //
    0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1,  //
    0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1,  //
    0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1,  //
};

// Only columns 6 and 7 hold ones, so the structure side is a structure junction or a structure
// junction object; lines, edge objects and boundaries have no part on either side.
constexpr Matrix AttachmentPermissions = {
    0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
};

// The edge is the row, so a pair passed the other way round is refused. A line accepts a device or
// a junction, while an edge object also accepts a junction object; the structure rows differ in
// the same way.
constexpr Matrix JunctionEdgePermissions = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
};

// Ones stand on the diagonal alone: an edge kind goes only with itself.
constexpr Matrix EdgeJunctionEdgePermissions = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
};

/// By usage type 0 to 11.
constexpr int32_t kMatrixIndexes[] = {0, 1, 3, 5, -1, 6, 8, 10, 2, 4, 7, 9};

const Matrix* MatrixOf(qeltUtilityNetworkRuleType ruleType) {
  switch (ruleType) {
    case qeltUNRTJunctionJunctionConnectivity:
      return &JunctionJunctionPermissions;
    case qeltUNRTContainment:
      return &ContainmentPermissions;
    case qeltUNRTAttachment:
      return &AttachmentPermissions;
    case qeltUNRTJunctionEdgeConnectivity:
      return &JunctionEdgePermissions;
    case qeltUNRTEdgeJunctionEdgeConnectivity:
      return &EdgeJunctionEdgePermissions;
  }
  // A rule type without a case ends here, and RuleMatrixAllows then refuses each pair for it.
  return nullptr;
}

bool IsIndex(int32_t index) { return index >= 0 && index < kRuleMatrixSize; }

}  // namespace

// The enum's order differs from that of the tables, so its value can't serve as an index: usage
// type 2 gives 3, the line, and 8 gives 2, the junction object.
int32_t UsageTypeToRuleMatrixIndex(qeltUtilityNetworkFeatureClassUsageType usageType) {
  const auto value = static_cast<int32_t>(usageType);
  if (value < 0 || value >= static_cast<int32_t>(std::size(kMatrixIndexes))) return -1;
  return kMatrixIndexes[value];
}

bool RuleMatrixAllows(qeltUtilityNetworkRuleType ruleType, int32_t first, int32_t second) {
  const Matrix* matrix = MatrixOf(ruleType);
  // Both indexes need the check before the arithmetic: first -1 with second 1 would give cell 10,
  // which lies inside the array but belongs to another pair.
  if (!matrix || !IsIndex(first) || !IsIndex(second)) return false;
  // A device with a line is first 0 and second 3, hence cell 3 * 11 + 0 = 33.
  return (*matrix)[second * kRuleMatrixSize + first] != 0;
}

}  // namespace morvath::UtilityNetworkUtil
