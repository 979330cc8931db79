// Unnecessary polygon boundary: a polygon of the same class that shares a stretch of boundary with
// the feature, and holds the same values in the compared fields, fails it.
//#include compared_fields

var shape = Geometry($feature);
if (shape == null) return true;
var names = comparedFields();
// The boundaries meet in a line, and each boundary also runs outside the other polygon.
var neighbours = Features(Relate(shape, $featureSet, '****11*1*'));
for (var i = 0; i < neighbours.length; ++i) {
  if (haveSameValues($feature, neighbours[i], names)) return false;
}
return true;
