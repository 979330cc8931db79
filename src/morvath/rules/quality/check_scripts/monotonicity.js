// Monotonicity: the Z or M values of a line must rise or fall along it as the parameters say.
var parameters = $ruleparameters;
function isTrue(value) { return String(value).toLowerCase() == 'true'; }
var evaluation = parameters.monotonicityevaluationtype;
if (evaluation == 'evaluatenone') return false;
if (evaluation != 'evaluatez' && evaluation != 'evaluatem') return true;
var name = evaluation == 'evaluatem' ? 'm' : 'z';
var shape = Geometry($feature);
if (shape == null || shape.type != 'polyline' || shape.paths.length == 0) return true;
var paths = shape.paths;
var lastPath = paths[paths.length - 1];
if (paths[0].length == 0 || lastPath.length == 0) return true;
var first = paths[0][0][name], last = lastPath[lastPath.length - 1][name];
if (first === undefined || last === undefined || isNaN(first) || isNaN(last)) return false;
var slope = first == last ? 'level' : first > last ? 'decreasing' : 'increasing';

if (isTrue(parameters.nonmonotonicaserror)) {
  for (var p = 0; p < paths.length; ++p) {
    for (var i = 0; i + 1 < paths[p].length; ++i) {
      var a = paths[p][i][name], b = paths[p][i + 1][name];
      if (name == 'm' && (isNaN(a) || isNaN(b))) return false;
      if (slope == 'decreasing' && !(b < a)) return false;
      if (slope == 'increasing' && !(b > a)) return false;
      if (slope == 'level') return false;
    }
  }
}
if (slope == 'level' && isTrue(parameters.levelvaluesaserror)) return false;
var direction = parameters.monotonicitydirection;
if (direction != 'noneaserror') {
  if (slope == 'decreasing' && direction == 'decreasingvalueaserror') return false;
  if (slope == 'increasing' && direction == 'increasingvalueaserror') return false;
}
return true;
