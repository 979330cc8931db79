// Closes on itself: with "closed" a line whose ends meet fails, with "unclosed" one whose ends do
// not; first the very ends of the line, then the ends of each path.
var goal = $ruleparameters.searchgoal;
var shape = Geometry($feature);
if (shape == null || shape.type != 'polyline' || shape.paths.length == 0) return true;
if (goal != 'closed' && goal != 'unclosed') return true;

function failsAt(from, to) {
  var apart = Disjoint(from, to);
  return goal == 'closed' ? !apart : apart;
}
var paths = shape.paths;
var lastPath = paths[paths.length - 1];
if (paths[0].length > 0 && lastPath.length > 0 && failsAt(paths[0][0], lastPath[lastPath.length - 1])) {
  return false;
}
for (var p = 0; p < paths.length; ++p) {
  if (paths[p].length > 0 && failsAt(paths[p][0], paths[p][paths[p].length - 1])) return false;
}
return true;
