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

/// The rows of the event's route.
constexpr char16_t kOnTheEventsRoute[] =
    u" inner join <routeTableName> r1 on r1.<routeIdField>=e1.<eventRouteIdField>\n";

/// The routes of the line of the event's from-route.
constexpr char16_t kLineOfTheFromRoute[] =
    u" where r1.<routeLineIdField>=(select r.<routeLineIdField> from <routeTableName> r where "
    u"r.<routeIdField>=e1.<eventFromRouteIdField>)\n";

/// Of these, the routes from the event's from-route to its to-route by line order.
constexpr char16_t kRoutesBetween[] =
    u" and r1.<routeLineOrderField>>=(select min(r.<routeLineOrderField>) from <routeTableName> r "
    u"where r.<routeIdField>=e1.<eventFromRouteIdField> and "
    u"r.<routeLineIdField>=r1.<routeLineIdField>)\n"
    u" and r1.<routeLineOrderField><=(select max(r.<routeLineOrderField>) from <routeTableName> r "
    u"where r.<routeIdField>=e1.<eventToRouteIdField> and "
    u"r.<routeLineIdField>=r1.<routeLineIdField>)\n";

/// No row of the route meets the end of the event, or of its open dates, and a row ends within the
/// event; then the grouping by event and route.
constexpr char16_t kLacksTheEventsEnd[] =
    u" and not exists(select 1 from <routeTableName> r where "
    u"r.<routeLineIdField>=r1.<routeLineIdField> and "
    u"r.<routeLineOrderField>=r1.<routeLineOrderField> and (r.<routeToDateField> is null or "
    u"(e1.<eventToDateField> is not null and e1.<eventToDateField><=r.<routeToDateField>)) and "
    u"(e1.<eventToDateField> is null or r.<routeFromDateField><=e1.<eventToDateField>))\n"
    u" and exists(select 1 from <routeTableName> r where "
    u"r.<routeLineIdField>=r1.<routeLineIdField> and "
    u"r.<routeLineOrderField>=r1.<routeLineOrderField> and r.<routeToDateField> is not null and "
    u"(e1.<eventToDateField> is null or e1.<eventToDateField>>r.<routeToDateField>) and "
    u"r.<routeToDateField>>e1.<eventFromDateField>)\n"
    u" and (e1.<eventToDateField> is null or r1.<routeToDateField><e1.<eventToDateField>)\n"
    u" group by e1.<eventOidField>,r1.<routeIdField>\n";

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

/// Each event with the routes of its line; `etLine` gives the lowest and highest line order of its
/// from-route and to-route.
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
    u"    GROUP BY etOrd.<eventOidField>\n"
    u"  ) etLine\n"
    u"  , <eventTableName> et\n"
    u"  , <routeTableName> rt\n"
    u"WHERE\n"
    u"  et.<eventOidField> = etLine.eventOid\n"
    u"  AND rt.<routeLineIdField> = etLine.lineId\n";

// The orphan queries find the stretch between two rows of a route from the previous row's end
// over all the rows of the route, so a row that began before the event or is still open counts
// as a neighbour; the stretch is reported when it lies within the event's own dates, as the
// stretches at either end of those dates have parts of their own.
constexpr auto kOrphanEventQuery = Join(
    u"select distinct e1.<eventIdField> event_eventid,e1.<eventOidField> event_oid, "
    u"e1.<eventRouteIdField> route_routeid, e1.<eventGlobalIdField> event_globalid, "
    u"e1.<eventShapeField> event_shape, e1.<eventFromDateField> fromdate, "
    u"min(r1.<routeFromDateField>) todate from <eventTableName> e1\n",
    kOnTheEventsRoute,
    u" where not exists(select 1 from <routeTableName> r1 where "
    u"r1.<routeIdField>=e1.<eventRouteIdField> and "
    u"r1.<routeFromDateField><=e1.<eventFromDateField> and (r1.<routeToDateField> is null or "
    u"r1.<routeToDateField>>=e1.<eventFromDateField>))\n"
    u" and exists(select 1 from <routeTableName> r1 where r1.<routeIdField>=e1.<eventRouteIdField> "
    u"and r1.<routeFromDateField>>e1.<eventFromDateField> and (e1.<eventToDateField> is null or "
    u"r1.<routeFromDateField><e1.<eventToDateField>))\n"
    u" and r1.<routeFromDateField>>e1.<eventFromDateField>\n"
    u" group by e1.<eventOidField>\n"
    u"union\n"
    u" select distinct e1.<eventIdField> event_eventid, e1.<eventOidField> event_oid, "
    u"e1.<eventRouteIdField> route_routeid, e1.<eventGlobalIdField> event_globalid, "
    u"e1.<eventShapeField> event_shape, max(r1.<routeToDateField>) fromdate, e1.<eventToDateField> "
    u"todate from <eventTableName> e1\n",
    kOnTheEventsRoute,
    u" where not exists(select 1 from <routeTableName> r1 where "
    u"r1.<routeIdField>=e1.<eventRouteIdField> and (e1.<eventToDateField> is null or "
    u"(r1.<routeFromDateField><=e1.<eventToDateField> and (r1.<routeToDateField> is null or "
    u"r1.<routeToDateField>>=e1.<eventToDateField>))))\n"
    u" and exists(select 1 from <routeTableName> r1 where r1.<routeIdField>=e1.<eventRouteIdField> "
    u"and r1.<routeToDateField> is not null and r1.<routeToDateField>>e1.<eventFromDateField> and "
    u"(e1.<eventToDateField> is null or r1.<routeToDateField><e1.<eventToDateField>))\n"
    u" and r1.<routeToDateField><e1.<eventToDateField>\n"
    u" group by e1.<eventOidField>\n"
    u"union\n"
    u" select distinct e1.<eventIdField> event_eventid, e1.<eventOidField> event_oid, "
    u"e1.<eventRouteIdField> route_routeid, e1.<eventGlobalIdField> event_globalid, "
    u"e1.<eventShapeField> event_shape, e1.<eventFromDateField> fromdate, e1.<eventToDateField> "
    u"todate from <eventTableName> e1\n"
    u" where not exists(select 1 from <routeTableName> r1 where "
    u"r1.<routeIdField>=e1.<eventRouteIdField> and "
    u"r1.<routeFromDateField><=e1.<eventFromDateField> and (r1.<routeToDateField> is null or "
    u"r1.<routeToDateField>>=e1.<eventFromDateField>))\n"
    u" and not exists(select 1 from <routeTableName> r1 where "
    u"r1.<routeIdField>=e1.<eventRouteIdField> and (e1.<eventToDateField> is null or "
    u"(r1.<routeFromDateField><=e1.<eventToDateField> and (r1.<routeToDateField> is null or "
    u"r1.<routeToDateField>>=e1.<eventToDateField>))))\n"
    u" and not exists(select 1 from <routeTableName> r1 where "
    u"r1.<routeIdField>=e1.<eventRouteIdField> and r1.<routeFromDateField>>e1.<eventFromDateField> "
    u"and (e1.<eventToDateField> is null or r1.<routeFromDateField><e1.<eventToDateField>))\n"
    u" and not exists(select 1 from <routeTableName> r1 where "
    u"r1.<routeIdField>=e1.<eventRouteIdField> and r1.<routeToDateField> is not null and "
    u"r1.<routeToDateField>>e1.<eventFromDateField> and (e1.<eventToDateField> is null or "
    u"r1.<routeToDateField><e1.<eventToDateField>))\n"
    u" group by e1.<eventOidField>\n"
    u"union\n"
    u" select distinct e1.<eventIdField> event_eventid, e1.<eventOidField> "
    u"event_oid,e1.<eventRouteIdField> route_routeid, e1.<eventGlobalIdField> event_globalid, "
    u"e1.<eventShapeField> event_shape, case when "
    u"max(r1.<routeToDateField>)>e1.<eventFromDateField> then max(r1.<routeToDateField>) else "
    u"e1.<eventFromDateField> end fromdate, e1.<eventToDateField> todate from <eventTableName> "
    u"e1\n",
    kOnTheEventsRoute,
    u" where e1.<eventToDateField> is null and not exists(select 1 from <routeTableName> r1 where "
    u"r1.<routeIdField>=e1.<eventRouteIdField> and r1.<routeToDateField> is null)\n"
    u" group by e1.<eventOidField>\n"
    u"union\n"
    u" select event_eventid, event_oid, route_routeid, event_globalid, event_shape, fromdate, "
    u"todate from (select e1.<eventIdField> event_eventid, e1.<eventOidField> "
    u"event_oid,e1.<eventRouteIdField> route_routeid, e1.<eventGlobalIdField> event_globalid, "
    u"e1.<eventShapeField> event_shape, lag(r1.<routeToDateField>) over (partition by "
    u"e1.<eventOidField>, r1.<routeIdField> order by r1.<routeFromDateField>) fromdate, "
    u"r1.<routeFromDateField> todate, e1.<eventFromDateField> eventfrom, e1.<eventToDateField> "
    u"eventto\n"
    u" from <routeTableName> r1 inner join <eventTableName> e1 on "
    u"r1.<routeIdField>=e1.<eventRouteIdField>)\n"
    u" where fromdate<todate and fromdate>=eventfrom and (eventto is null or todate<=eventto)\n"
    u"union\n"
    u" select distinct e1.<eventIdField> event_eventid, e1.<eventOidField> "
    u"event_oid,e1.<eventRouteIdField> route_routeid, e1.<eventGlobalIdField> event_globalid, "
    u"e1.<eventShapeField> event_shape, e1.<eventFromDateField> fromdate, e1.<eventToDateField> "
    u"todate from <eventTableName> e1\n"
    u" left outer join <routeTableName> r1 on e1.<eventRouteIdField>=r1.<routeIdField>\n"
    u" where r1.<routeIdField> is null");
constexpr auto kLineNetworkOrphanEventQuery = Join(
    u"select e1.<eventIdField> event_eventid, e1.<eventOidField> event_oid, "
    u"e1.<eventFromRouteIdField> route_routeid, e1.<eventGlobalIdField> event_globalid, "
    u"e1.<eventShapeField> event_shape, e1.<eventFromDateField> fromdate, "
    u"min(r1.<routeFromDateField>) todate from <eventTableName> e1, <routeTableName> r1 \n",
    kLineOfTheFromRoute, kRoutesBetween,
    u" and not exists(select 1 from <routeTableName> r where "
    u"r.<routeLineIdField>=r1.<routeLineIdField> and "
    u"r.<routeLineOrderField>=r1.<routeLineOrderField> and "
    u"r.<routeFromDateField><=e1.<eventFromDateField> and (r.<routeToDateField> is null or "
    u"r.<routeToDateField>>=e1.<eventFromDateField>))\n"
    u" and exists(select 1 from <routeTableName> r where "
    u"r.<routeLineIdField>=r1.<routeLineIdField> and "
    u"r.<routeLineOrderField>=r1.<routeLineOrderField> and "
    u"r.<routeFromDateField>>e1.<eventFromDateField> and (e1.<eventToDateField> is null or "
    u"r.<routeFromDateField><e1.<eventToDateField>))\n"
    u" and r1.<routeFromDateField>>e1.<eventFromDateField>\n"
    u" group by e1.<eventOidField>,r1.<routeIdField>\n"
    u"union\n",
    u" select e1.<eventIdField> event_eventid, e1.<eventOidField> event_oid, "
    u"e1.<eventFromRouteIdField> route_routeid, e1.<eventGlobalIdField> event_globalid, "
    u"e1.<eventShapeField> event_shape, max(r1.<routeToDateField>) fromdate,e1.<eventToDateField> "
    u"todate from <eventTableName> e1, <routeTableName> r1 \n",
    kLineOfTheFromRoute, kRoutesBetween, kLacksTheEventsEnd, u"union\n",
    u" select e1.<eventIdField> event_eventid, e1.<eventOidField> event_oid, "
    u"e1.<eventToRouteIdField> route_routeid, e1.<eventGlobalIdField> event_globalid, "
    u"e1.<eventShapeField> event_shape, max(r1.<routeToDateField>) fromdate,e1.<eventToDateField> "
    u"todate from <eventTableName> e1, <routeTableName> r1 \n",
    u" where r1.<routeLineIdField>=(select r.<routeLineIdField> from <routeTableName> r where "
    u"r.<routeIdField>=e1.<eventToRouteIdField>)\n",
    kRoutesBetween, kLacksTheEventsEnd, u"union\n",
    u" select event_eventid, event_oid, route_routeid, event_globalid, event_shape, fromdate, "
    u"todate from (select e1.<eventIdField> event_eventid, e1.<eventOidField> event_oid, "
    u"e1.<eventFromRouteIdField> route_routeid, e1.<eventGlobalIdField> event_globalid, "
    u"e1.<eventShapeField> event_shape, lag(r1.<routeToDateField>) over (partition by "
    u"e1.<eventOidField>, r1.<routeIdField> order by r1.<routeFromDateField>) fromdate, "
    u"r1.<routeFromDateField> todate, e1.<eventFromDateField> eventfrom, e1.<eventToDateField> "
    u"eventto from <eventTableName> e1, <routeTableName> r1 \n",
    kLineOfTheFromRoute, kRoutesBetween,
    u" group by e1.<eventOidField>,r1.<routeIdField>,r1.<routeFromDateField>)\n"
    u" where fromdate<todate and fromdate>=eventfrom and (eventto is null or todate<=eventto)\n"
    u"union\n",
    u" select distinct e1.<eventIdField> event_eventid, e1.<eventOidField> event_oid, "
    u"e1.<eventFromRouteIdField> route_routeid, e1.<eventGlobalIdField> event_globalid, "
    u"e1.<eventShapeField> event_shape, e1.<eventFromDateField> fromdate, e1.<eventToDateField> "
    u"todate from <eventTableName> e1, <routeTableName> r1 \n",
    kLineOfTheFromRoute, kRoutesBetween,
    u" and not exists(select 1 from <routeTableName> r where "
    u"r.<routeLineIdField>=r1.<routeLineIdField> and "
    u"r.<routeLineOrderField>=r1.<routeLineOrderField> and (r.<routeToDateField> is null or "
    u"r.<routeToDateField>>=e1.<eventFromDateField>) and (e1.<eventToDateField> is null or "
    u"r.<routeFromDateField><=e1.<eventToDateField>))\n"
    u"union\n",
    u" select distinct e1.<eventIdField> event_eventid, e1.<eventOidField> event_oid, "
    u"e1.<eventRouteIdField> route_routeid,  e1.<eventGlobalIdField> event_globalid, "
    u"e1.<eventShapeField> event_shape, e1.<eventFromDateField> fromdate, e1.<eventToDateField> "
    u"todate from <eventTableName> e1\n"
    u" left outer join <routeTableName> r1 on e1.<eventFromRouteIdField>=r1.<routeIdField>\n"
    u" left outer join <routeTableName> r2 on e1.<eventToRouteIdField>=r2.<routeIdField>\n"
    u" where r1.<routeIdField> is null or r2.<routeIdField> is null");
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
