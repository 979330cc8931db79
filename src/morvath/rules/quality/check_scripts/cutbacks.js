// Cutbacks: a line or ring that turns back on itself at a vertex, at an angle no greater than
// "minimumangle" degrees, fails.
var minimumAngle = Number($ruleparameters.minimumangle);
var shape = Geometry($feature);
if (shape == null) return true;
var parts = shape.type == 'polyline' ? shape.paths : shape.type == 'polygon' ? shape.rings : [];
var degreesPerRadian = 180 / (4 * Math.atan(1));
for (var p = 0; p < parts.length; ++p) {
  var part = parts[p];
  for (var i = 0; i + 2 < part.length; ++i) {
    var from = part[i], through = part[i + 1], to = part[i + 2];
    var cross = (from.x - through.x) * (to.y - through.y) - (from.y - through.y) * (to.x - through.x);
    var dot = (from.x - through.x) * (to.x - through.x) + (from.y - through.y) * (to.y - through.y);
    if (Math.abs(Math.atan2(cross, dot)) * degreesPerRadian <= minimumAngle) return false;
  }
}
return true;
