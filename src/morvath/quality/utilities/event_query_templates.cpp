#include "morvath/quality/utilities/event_query_templates.h"

#include <algorithm>
#include <array>
#include <cstddef>

// Several templates share pieces of their text; each template is joined from its pieces when the
// library is compiled. The line feeds are the templates' own.

namespace morvath {
namespace {

/// The pieces end to end, with one terminating zero.
template <size_t... N>
constexpr auto Join(const char16_t (&... pieces)[N]) {
  std::array<char16_t, (N + ...) - sizeof...(N) + 1> text{};
  size_t at = 0;
  ((std::copy_n(pieces, N - 1, text.begin() + at), at += N - 1), ...);
  return text;
}

template <size_t N>
constexpr TextView ViewOf(const std::array<char16_t, N>& text) {
  return TextView(text.data(), N - 1);
}

/// The columns of the point-event measure queries.
constexpr char16_t kPointColumns[] =
    u"SELECT DISTINCT e1.<eventIdField> event_eventid,e1.<eventOidField> "
    u"event_oid,e1.<eventGlobalIdField> event_globalid,e1.<eventFromDateField> "
    u"event_fromdate,e1.<eventToDateField> event_todate,e1.<eventMeasureField> event_measure, "
    u"e1.<eventShapeField> event_shape,\n"
    u" r1.<routeOidFieldName> route_oid, r1.<routeFromMeasureField> route_frommeasure, "
    u"r1.<routeToMeasureField> route_tomeasure, r1.<routeFromDateField> route_fromdate, "
    u"r1.<routeToDateField> route_todate\n";

/// The columns of the line-event measure queries.
constexpr char16_t kLineColumns[] =
    u"SELECT DISTINCT e1.<eventIdField> event_eventid,e1.<eventOidField> "
    u"event_oid,e1.<eventGlobalIdField> event_globalid,e1.<eventFromDateField> "
    u"event_fromdate,e1.<eventToDateField> event_todate,\n"
    u" e1.<eventFromMeasureField> event_frommeasure,e1.<eventToMeasureField> event_tomeasure, "
    u"e1.<eventShapeField> event_shape,\n"
    u" r1.<routeOidFieldName> route_oid,r1.<routeFromMeasureField> "
    u"route_frommeasure,r1.<routeToMeasureField> route_tomeasure,r1.<routeFromDateField> "
    u"route_fromdate, r1.<routeToDateField> route_todate\n";

constexpr char16_t kEventsAndRoutes[] = u" FROM <eventTableName> e1, <routeTableName> r1\n";

constexpr char16_t kOnRoute[] = u" WHERE e1.<eventRouteIdField>=r1.<routeIdField>\n";

constexpr char16_t kOnFromRoute[] = u" WHERE e1.<eventFromRouteIdField>=r1.<routeIdField>\n";

constexpr char16_t kOnToRoute[] = u" WHERE e1.<eventToRouteIdField>=r1.<routeIdField>\n";

/// The route row's dates meet the event's.
constexpr char16_t kDatesMeet[] =
    u" AND ((r1.<routeFromDateField> IS NULL OR r1.<routeFromDateField> < e1.<eventFromDateField> "
    u"AND (r1.<routeToDateField> IS NULL OR r1.<routeToDateField> >= e1.<eventFromDateField>)) OR "
    u"(r1.<routeFromDateField> >= e1.<eventFromDateField> AND (e1.<eventToDateField> IS NULL OR "
    u"r1.<routeFromDateField> <= e1.<eventToDateField>)))\n";

/// The same, as the point query against the route's end spells it.
constexpr char16_t kDatesMeetAsThePointQueryWritesThem[] =
    u" AND ((r1.<routeFromDateField> IS NULL OR r1.<routeFromDateField> < e1.<eventFromDateField> "
    u"AND(r1.<routeToDateField> IS NULL OR r1.<routeToDateField> >= e1.<eventFromDateField>)) OR "
    u"(r1.<routeFromDateField> >= e1.<eventFromDateField> AND(e1.<eventToDateField> IS NULL OR "
    u"r1.<routeFromDateField> <= e1.<eventToDateField>)))\n";

/// The route row's dates meet the event's, for the to-measure against the route's end.
constexpr char16_t kDatesMeetTheEventsEnd[] =
    u" AND ((r1.<routeFromDateField> IS NULL OR r1.<routeFromDateField> < e1.<eventFromDateField> "
    u"AND (r1.<routeToDateField> IS NULL OR r1.<routeToDateField> >= e1.<eventToDateField>)) OR "
    u"(r1.<routeFromDateField> >= e1.<eventFromDateField> AND (e1.<eventToDateField> IS NULL AND "
    u"r1.<routeToDateField> IS NULL OR r1.<routeFromDateField> <= e1.<eventToDateField>)))\n";

/// The from-measure or the to-measure of a line event before the start of the route or beyond its
/// end, by more than the tolerance.
constexpr char16_t kFromBeforeStart[] =
    u" AND e1.<eventFromMeasureField> < (r1.<routeFromMeasureField>-<tolerance>)";
constexpr char16_t kFromAfterEnd[] =
    u" AND e1.<eventFromMeasureField> > (r1.<routeToMeasureField>+<tolerance>)";
constexpr char16_t kToBeforeStart[] =
    u" AND e1.<eventToMeasureField> < (r1.<routeFromMeasureField>-<tolerance>)";
constexpr char16_t kToAfterEnd[] =
    u" AND e1.<eventToMeasureField> > (r1.<routeToMeasureField>+<tolerance>)";

/// The columns of the gap queries.
constexpr char16_t kGapColumns[] =
    u"SELECT\n"
    u"    rt.<routeOidFieldName> routeOid\n"
    u"  , rt.<routeIdField> routeId\n"
    u"  , rt.<routeFromDateField> routeFromDate\n"
    u"  , rt.<routeToDateField> routeToDate\n"
    u"  , rt.<routeFromMeasureField> routeFromMeasure\n"
    u"  , rt.<routeToMeasureField> routeToMeasure\n"
    u"  , et.<eventIdField> eventId\n"
    u"  , et.<eventFromDateField> eventFromDate\n"
    u"  , et.<eventToDateField> eventToDate\n"
    u"  , et.<eventFromMeasureField> eventFromMeasure\n"
    u"  , et.<eventToMeasureField> eventToMeasure\n";

/// The columns of the overlap queries.
constexpr char16_t kOverlapColumns[] =
    u"SELECT distinct \n"
    u"    rt.<routeOidFieldName> route_oid\n"
    u"  , rt.<routeIdField> route_routeid\n"
    u"  , rt.<routeGlobalIdField> route_globalid\n"
    u"  , rt.<routeFromDateField> route_fromdate\n"
    u"  , rt.<routeToDateField> route_todate\n"
    u"  , rt.<routeFromMeasureField> route_frommeasure\n"
    u"  , rt.<routeToMeasureField> route_tomeasure\n"
    u"  , rt.<routeShapeField> route_shape\n"
    u"  , et.<eventOidField> event_oid\n"
    u"  , et.<eventIdField> event_eventid\n"
    u"  , et.<eventGlobalIdField> event_globalid\n"
    u"  , et.<eventFromDateField> event_fromdate\n"
    u"  , et.<eventToDateField> event_todate\n"
    u"  , et.<eventFromMeasureField> event_frommeasure\n"
    u"  , et.<eventToMeasureField> event_tomeasure\n";

/// Every route with each of its events.
constexpr char16_t kRoutesWithTheirEvents[] =
    u"FROM\n"
    u"  <routeTableName> rt LEFT JOIN \n"
    u"  <eventTableName> et\n"
    u"ON \n"
    u"  rt.<routeIdField> = et.<eventRouteIdField>";

/// Each event with the routes of its lines; `etLine` gives, on each line that holds its from-route
/// or its to-route at some time, the lowest and highest line order of their rows there.
constexpr char16_t kEventsWithTheRoutesOfTheirLine[] =
    u"FROM\n"
    u"  (SELECT DISTINCT\n"
    u"      etOrd.<eventOidField> eventOid\n"
    u"    , rtOrd.<routeLineIdField> lineId\n"
    u"    , min(rtOrd.<routeLineOrderField>) minOrder\n"
    u"    , max(rtOrd.<routeLineOrderField>) maxOrder\n"
    u"    FROM <eventTableName> etOrd, <routeTableName> rtOrd\n"
    u"    WHERE(rtOrd.<routeIdField> = etOrd.<eventFromRouteIdField> OR rtOrd.<routeIdField> = "
    u"etOrd.<eventToRouteIdField>)\n"
    u"    GROUP BY etOrd.<eventOidField>, rtOrd.<routeLineIdField>\n"
    u"  ) etLine\n"
    u"  , <eventTableName> et\n"
    u"  , <routeTableName> rt\n"
    u"WHERE\n"
    u"  et.<eventOidField> = etLine.eventOid\n"
    u"  AND rt.<routeLineIdField> = etLine.lineId\n";

// The orphan queries take the event's time span less every row of its route, each row in effect
// from its from date (none: always before) up to, not including, its to date (none: open). A
// stretch without the route begins at the event's from date or at the end of a row within the
// span, where no row is in effect, and lasts until the next row begins or the span ends; each
// is one result row. A null from date stands for the earliest time and a null to date for the
// latest.

// Each uncovered stretch, once the starts of the candidate stretches are known: the pieces go
// around the route's id as the result names it and, twice, the condition that picks the rows of
// the stretch's route as `r`, against the start `s`.
constexpr char16_t kOrphanStretchesBeforeTheRouteId[] =
    u" orphan_stretches as (select e1.<eventIdField> event_eventid, e1.<eventOidField> event_oid, ";
constexpr char16_t kOrphanStretchesBeforeTheRows[] =
    u" route_routeid, e1.<eventGlobalIdField> event_globalid, e1.<eventShapeField> event_shape, "
    u"s.gapstart fromdate, coalesce((select min(r.<routeFromDateField>) from <routeTableName> r "
    u"where ";
constexpr char16_t kOrphanStretchesBetweenTheRows[] =
    u" and r.<routeFromDateField> is not null and (s.gapstart is null or "
    u"r.<routeFromDateField>>s.gapstart) and (e1.<eventToDateField> is null or "
    u"r.<routeFromDateField><e1.<eventToDateField>)), e1.<eventToDateField>) todate\n"
    u" from orphan_starts s inner join <eventTableName> e1 on e1.<eventOidField>=s.eventoid\n"
    u" where not exists(select 1 from <routeTableName> r where ";
constexpr char16_t kOrphanStretchesAfterTheRows[] =
    u" and (r.<routeFromDateField> is null or r.<routeFromDateField><=s.gapstart) and "
    u"(r.<routeToDateField> is null or s.gapstart is null or r.<routeToDateField>>s.gapstart))\n";

/// A stretch of no length is none. The store runs only statements that begin with a select, so the
/// query is one around the common tables.
constexpr char16_t kOrphanStretchesOfSomeLength[] =
    u"select * from orphan_stretches) where todate is null or fromdate is null or "
    u"todate>fromdate";

constexpr auto kOrphanEventQuery = Join(
    u"select * from (with orphan_starts(eventoid, gapstart) as (select e.<eventOidField>, "
    u"e.<eventFromDateField> from <eventTableName> e\n"
    u" union select e.<eventOidField>, r.<routeToDateField> from <eventTableName> e inner join "
    u"<routeTableName> r on r.<routeIdField>=e.<eventRouteIdField> where r.<routeToDateField> is "
    u"not null and (e.<eventFromDateField> is null or "
    u"r.<routeToDateField>>e.<eventFromDateField>) and (e.<eventToDateField> is null or "
    u"r.<routeToDateField><e.<eventToDateField>)),\n",
    kOrphanStretchesBeforeTheRouteId, u"e1.<eventRouteIdField>", kOrphanStretchesBeforeTheRows,
    u"r.<routeIdField>=e1.<eventRouteIdField>", kOrphanStretchesBetweenTheRows,
    u"r.<routeIdField>=e1.<eventRouteIdField>", kOrphanStretchesAfterTheRows, u")\n",
    kOrphanStretchesOfSomeLength);

// On a line, each place (line, line order) from the event's from-route to its to-route, in
// either order, is a route of its own, whatever the ids of its rows; it is named by the least id
// of its rows. An event one of whose routes names no route at all has no place: its whole span
// is one stretch, under the missing route's id.
constexpr auto kLineNetworkOrphanEventQuery = Join(
    u"select * from (with orphan_places(eventoid, lineid, lineorder, routeid) as (select "
    u"e.<eventOidField>, r.<routeLineIdField>, r.<routeLineOrderField>, min(r.<routeIdField>) "
    u"from <eventTableName> e\n"
    u" inner join <routeTableName> a on a.<routeIdField>=e.<eventFromRouteIdField>\n"
    u" inner join <routeTableName> b on "
    u"b.<routeIdField>=coalesce(e.<eventToRouteIdField>,e.<eventFromRouteIdField>) and "
    u"b.<routeLineIdField>=a.<routeLineIdField>\n"
    u" inner join <routeTableName> r on r.<routeLineIdField>=a.<routeLineIdField> and "
    u"r.<routeLineOrderField>>=min(a.<routeLineOrderField>,b.<routeLineOrderField>) and "
    u"r.<routeLineOrderField><=max(a.<routeLineOrderField>,b.<routeLineOrderField>)\n"
    u" group by e.<eventOidField>, r.<routeLineIdField>, r.<routeLineOrderField>),\n"
    u" orphan_starts(eventoid, lineid, lineorder, routeid, gapstart) as (select p.eventoid, "
    u"p.lineid, p.lineorder, p.routeid, e.<eventFromDateField> from orphan_places p inner join "
    u"<eventTableName> e on e.<eventOidField>=p.eventoid\n"
    u" union select p.eventoid, p.lineid, p.lineorder, p.routeid, r.<routeToDateField> from "
    u"orphan_places p inner join <eventTableName> e on e.<eventOidField>=p.eventoid inner join "
    u"<routeTableName> r on r.<routeLineIdField>=p.lineid and r.<routeLineOrderField>=p.lineorder "
    u"where r.<routeToDateField> is not null and (e.<eventFromDateField> is null or "
    u"r.<routeToDateField>>e.<eventFromDateField>) and (e.<eventToDateField> is null or "
    u"r.<routeToDateField><e.<eventToDateField>)),\n",
    kOrphanStretchesBeforeTheRouteId, u"s.routeid", kOrphanStretchesBeforeTheRows,
    u"r.<routeLineIdField>=s.lineid and r.<routeLineOrderField>=s.lineorder",
    kOrphanStretchesBetweenTheRows,
    u"r.<routeLineIdField>=s.lineid and r.<routeLineOrderField>=s.lineorder",
    kOrphanStretchesAfterTheRows,
    u" union select e1.<eventIdField>, e1.<eventOidField>, case when not exists(select 1 from "
    u"<routeTableName> r where r.<routeIdField>=e1.<eventFromRouteIdField>) then "
    u"e1.<eventFromRouteIdField> else e1.<eventToRouteIdField> end, e1.<eventGlobalIdField>, "
    u"e1.<eventShapeField>, e1.<eventFromDateField>, e1.<eventToDateField> from <eventTableName> "
    u"e1\n"
    u" where not exists(select 1 from <routeTableName> r where "
    u"r.<routeIdField>=e1.<eventFromRouteIdField>) or (e1.<eventToRouteIdField> is not null and "
    u"not exists(select 1 from <routeTableName> r where "
    u"r.<routeIdField>=e1.<eventToRouteIdField>)))\n",
    kOrphanStretchesOfSomeLength);

constexpr auto kPointEventMeasureBeforeRouteStartQuery =
    Join(kPointColumns, kEventsAndRoutes, kOnRoute, kDatesMeet,
         u" AND e1.<eventMeasureField> < (r1.<routeFromMeasureField>-<tolerance>)");
constexpr auto kPointEventMeasureAfterRouteEndQuery =
    Join(kPointColumns, kEventsAndRoutes, kOnRoute, kDatesMeetAsThePointQueryWritesThem,
         u" AND e1.<eventMeasureField> > (r1.<routeToMeasureField>+<tolerance>)");
constexpr auto kFromMeasureBeforeRouteStartQuery =
    Join(kLineColumns, kEventsAndRoutes, kOnRoute, kDatesMeet, kFromBeforeStart);
constexpr auto kFromMeasureAfterRouteEndQuery =
    Join(kLineColumns, kEventsAndRoutes, kOnRoute, kDatesMeet, kFromAfterEnd);
constexpr auto kToMeasureBeforeRouteStartQuery =
    Join(kLineColumns, kEventsAndRoutes, kOnRoute, kDatesMeet, kToBeforeStart);
constexpr auto kToMeasureAfterRouteEndQuery =
    Join(kLineColumns, kEventsAndRoutes, kOnRoute, kDatesMeetTheEventsEnd, kToAfterEnd);
constexpr auto kLineNetworkFromMeasureBeforeRouteStartQuery =
    Join(kLineColumns, kEventsAndRoutes, kOnFromRoute, kDatesMeet, kFromBeforeStart);
constexpr auto kLineNetworkFromMeasureAfterRouteEndQuery =
    Join(kLineColumns, kEventsAndRoutes, kOnToRoute, kDatesMeet, kFromAfterEnd);
constexpr auto kLineNetworkToMeasureBeforeRouteStartQuery =
    Join(kLineColumns, kEventsAndRoutes, kOnFromRoute, kDatesMeet, kToBeforeStart);
constexpr auto kLineNetworkToMeasureAfterRouteEndQuery =
    Join(kLineColumns, kEventsAndRoutes, kOnToRoute, kDatesMeetTheEventsEnd, kToAfterEnd);
constexpr auto kEventGapQuery = Join(kGapColumns, kRoutesWithTheirEvents);
// The event's from-route and to-route follow the common columns, so that the check can lay the
// event only on the routes of its line that it covers.
constexpr auto kLineNetworkEventGapQuery =
    Join(kGapColumns,
         u"  , et.<eventFromRouteIdField> eventFromRouteId\n"
         u"  , et.<eventToRouteIdField> eventToRouteId\n",
         kEventsWithTheRoutesOfTheirLine,
         u"  AND rt.<routeLineOrderField> >= etLine.minOrder\n"
         u"  AND rt.<routeLineOrderField> <= etLine.maxOrder");
constexpr auto kEventOverlapQuery = Join(kOverlapColumns, kRoutesWithTheirEvents);
constexpr auto kLineNetworkEventOverlapQuery =
    Join(kOverlapColumns,
         u"  , et.<eventFromRouteIdField> event_fromrouteid\n"
         u"  , et.<eventToRouteIdField> event_torouteid\n",
         kEventsWithTheRoutesOfTheirLine);

}  // namespace

const TextView c_OrphanEventQuery = ViewOf(kOrphanEventQuery);
const TextView c_LineNetworkOrphanEventQuery = ViewOf(kLineNetworkOrphanEventQuery);
const TextView c_PointEventMeasureBeforeRouteStartQuery =
    ViewOf(kPointEventMeasureBeforeRouteStartQuery);
const TextView c_PointEventMeasureAfterRouteEndQuery = ViewOf(kPointEventMeasureAfterRouteEndQuery);
const TextView c_FromMeasureBeforeRouteStartQuery = ViewOf(kFromMeasureBeforeRouteStartQuery);
const TextView c_FromMeasureAfterRouteEndQuery = ViewOf(kFromMeasureAfterRouteEndQuery);
const TextView c_ToMeasureBeforeRouteStartQuery = ViewOf(kToMeasureBeforeRouteStartQuery);
const TextView c_ToMeasureAfterRouteEndQuery = ViewOf(kToMeasureAfterRouteEndQuery);
const TextView c_LineNetworkFromMeasureBeforeRouteStartQuery =
    ViewOf(kLineNetworkFromMeasureBeforeRouteStartQuery);
const TextView c_LineNetworkFromMeasureAfterRouteEndQuery =
    ViewOf(kLineNetworkFromMeasureAfterRouteEndQuery);
const TextView c_LineNetworkToMeasureBeforeRouteStartQuery =
    ViewOf(kLineNetworkToMeasureBeforeRouteStartQuery);
const TextView c_LineNetworkToMeasureAfterRouteEndQuery =
    ViewOf(kLineNetworkToMeasureAfterRouteEndQuery);
const TextView c_EventGapQuery = ViewOf(kEventGapQuery);
const TextView c_LineNetworkEventGapQuery = ViewOf(kLineNetworkEventGapQuery);
const TextView c_EventOverlapQuery = ViewOf(kEventOverlapQuery);
const TextView c_LineNetworkEventOverlapQuery = ViewOf(kLineNetworkEventOverlapQuery);

}  // namespace morvath
