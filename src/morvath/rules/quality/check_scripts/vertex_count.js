// Vertex count: the feature fails when its number of vertices meets "evaluationgoal". A ring's
// closing vertex is not counted.
var parameters = $ruleparameters;
//#include evaluation_goal

var shape = Geometry($feature);
if (shape == null) return true;
var count = 0;
if (shape.type == 'polyline') {
  for (var p = 0; p < shape.paths.length; ++p) count += shape.paths[p].length;
} else if (shape.type == 'polygon') {
  for (var r = 0; r < shape.rings.length; ++r) count += shape.rings[r].length - 1;
}
return !goalHolds(parameters.evaluationgoal, count, Number(parameters.vertexcountvaluelimit),
                  Number(parameters.vertexcountlowerlimit), Number(parameters.vertexcountupperlimit));
