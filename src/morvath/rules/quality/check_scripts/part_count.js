// Part count: the feature fails when its number of parts meets "evaluationgoal". A polygon's
// counter-clockwise rings, its holes, are not counted.
var parameters = $ruleparameters;
//#include evaluation_goal

//#include shoelace

var shape = Geometry($feature);
if (shape == null) return true;
var count = 0;
if (shape.type == 'polyline') {
  count = shape.paths.length;
} else if (shape.type == 'polygon') {
  for (var r = 0; r < shape.rings.length; ++r) if (!(shoelace(shape.rings[r]) > 0)) ++count;
}
return !goalHolds(parameters.evaluationgoal, count, Number(parameters.partcountvaluelimit),
                  Number(parameters.partcountlowerlimit), Number(parameters.partcountupperlimit));
