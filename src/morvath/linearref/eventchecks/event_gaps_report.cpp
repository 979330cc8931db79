/*
 * Turns the event gaps found on a route into what its error shows: a shape of the uncovered
 * stretches and one sentence naming them. CreateGapGeometry walks the route's segments and cuts
 * out the parts that GetSegmentGapParameters finds inside the gap ranges. BuildGapMessage lists
 * the same gaps in the order given, without joining them.
 */
#include <algorithm>

#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/linearref/eventchecks/event_check_helpers.h"
#include "morvath/linearref/eventchecks/event_gaps_check.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/frondel/multi_path.h"
#include "morvath/quality/utilities/messages.h"

namespace morvath {
namespace {

constexpr Message kFirstGap{3588,
                            u"Event gap (%s) on %s (ObjectID - %s) between measures %s and %s "
                            u"during time period %s to %s"};
constexpr Message kFurtherGap{3589, u", between measures %s and %s during time period %s to %s"};
constexpr Message kMessages[] = {kFirstGap, kFurtherGap};
[[maybe_unused]] const bool kMessagesRegistered = VettorUtilities::RegisterMessages(kMessages);

/// The date's display text; empty when it has none.
String DisplayText(DATE date) {
  BString text;
  if (FAILED(DateToLocaleText(date, 0, 0, &text))) return {};
  return String(text.View());
}

}  // namespace

std::vector<std::pair<double, double>> GetSegmentGapParameters(
    const Frondel::Segment& segment, const std::vector<MeasureRange>& gaps) {
  std::vector<std::pair<double, double>> pieces;
  const double m0 = segment.get_start().m, m1 = segment.get_end().m;
  const double lo = std::min(m0, m1), hi = std::max(m0, m1), length = hi - lo;
  const bool reversed = m0 > m1;
  // The ranges must be sorted and must not overlap. Then just the range before the first one at or
  // above lo can still reach into the segment, so one step back is enough.
  auto at = std::ranges::lower_bound(gaps, MeasureRange{lo, lo});
  if (at != gaps.begin()) --at;
  for (; at != gaps.end(); ++at) {
    const auto [low, high] = *at;
    if (high < lo) continue;
    if (low > hi) break;
    // This also catches a segment whose two measures are equal, so a length of 0 does not reach
    // the divisions below.
    if (low <= lo && high >= hi) return {{0, 1}};
    const double t0 = low > lo ? (low - lo) / length : 0;
    const double t1 = high < hi ? (high - lo) / length : 1;
    // On measures 10 to 20 a gap from 12 to 15 gives 0.2 to 0.5; on a segment running from 20 down
    // to 10 the same gap gives 0.5 to 0.8.
    pieces.emplace_back(reversed ? 1 - t1 : t0, reversed ? 1 - t0 : t1);
  }
  // Restores rising order along the segment, which the caller's test of the first piece needs.
  if (reversed) std::ranges::reverse(pieces);
  return pieces;
}

HRESULT VettorFindEventGapsCheck::CreateGapGeometry(const std::vector<VettorEventGap>& gaps,
                                                    VettorFeature& route, IGeometryPtr& geometry) {
  geometry = nullptr;
  std::vector<MeasureRange> ranges;
  for (const VettorEventGap& gap : gaps) ranges.emplace_back(gap.low, gap.high);
  MergeMeasureRanges(ranges);
  const auto shape = route.GetGeometry();
  const auto* paths = dynamic_cast<const Frondel::Multi_path*>(shape.get());
  if (!paths) return E_FAIL;
  const auto result =
      Frondel::Geometry::create(paths->get_geometry_type(), paths->get_description());
  auto& cut = dynamic_cast<Frondel::Multi_path&>(*result);
  auto segments = paths->query_segment_iterator();
  segments.reset_to_first_path();
  while (segments.next_path()) {
    bool startNewPath = true;
    while (segments.has_next_segment()) {
      const Frondel::Segment segment = segments.next_segment();
      const auto pieces = GetSegmentGapParameters(segment, ranges);
      // A gap that runs on over a vertex stays in one path: a piece ending at 1 is joined to one
      // starting at 0 on the next segment, while a later start or a segment without a gap breaks
      // the path.
      if (pieces.empty() || pieces.front().first > 0) startNewPath = true;
      for (const auto& [t0, t1] : pieces) {
        cut.add_segment(segment.cut(t0, t1), startNewPath);
        startNewPath = t1 < 1;
      }
    }
  }
  IGeometryPtr converted;
  if (FAILED(FrondelConverter::FrondelToGeometry(result, &converted))) return E_FAIL;
  geometry = converted;
  return S_OK;
}

void VettorFindEventGapsCheck::BuildGapMessage(String& message, const VettorFeature& route,
                                               const std::vector<VettorEventGap>& gaps,
                                               const String& routeDataset,
                                               const String& comparedDataset) {
  message.clear();
  for (size_t i = 0; i < gaps.size(); ++i) {
    const VettorEventGap& gap = gaps[i];
    // A date of 0 is an open end: a null marker for the start, the present-time text for the end.
    const String from = gap.fromDate == 0 ? String(u"<NULL>") : DisplayText(gap.fromDate);
    const String to = gap.toDate == 0 ? LoadedMessage(kPresentTime) : DisplayText(gap.toDate);
    const String low = Format(u"%f", gap.low), high = Format(u"%f", gap.high);
    if (i == 0) {
      message += Format(LoadedMessage(kFirstGap), comparedDataset, routeDataset,
                        Format(u"%d", static_cast<int64_t>(route.objectId)), low, high, from, to);
    } else {
      message += Format(LoadedMessage(kFurtherGap), low, high, from, to);
    }
  }
  message += u".";
}

}  // namespace morvath
