// Duplicate vertices: two consecutive vertices of a line or ring closer than "tolerance" fail.
// The distance is measured in "unit"; the units listed below are first converted to metres.
var parameters = $ruleparameters;
var tolerance = Number(parameters.tolerance);
var unit = parameters.unit == null ? '' : String(parameters.unit);
var unitName = unit.toLowerCase();
var usFeet = ['us foot', 'us ft', 'us feet', 'us-foot', 'us-feet', 'foot_us'];
var metresPerUnit = {
  milimeter: 0.001, centimeter: 0.01, decimeter: 0.1, nautical_mile: 1853.248, inch: 0.0254,
  degree: 111194.87222222223, point: 0.00035277848333474450
};
if (usFeet.indexOf(unitName) >= 0) {
  tolerance *= 0.3048006096;
  unit = 'meter';
} else if (metresPerUnit.hasOwnProperty(unitName)) {
  tolerance *= metresPerUnit[unitName];
  unit = 'meter';
}

var shape = Geometry($feature);
if (shape == null) return true;
var wkid = shape.spatialReference.wkid;
var geodetic = wkid == 3857 || wkid == 4326 || wkid == 102100;
var parts = shape.type == 'polyline' ? shape.paths : shape.type == 'polygon' ? shape.rings : [];
for (var p = 0; p < parts.length; ++p) {
  for (var i = 0; i + 1 < parts[p].length; ++i) {
    var a = parts[p][i], b = parts[p][i + 1];
    var distance = geodetic ? DistanceGeodetic(a, b, unit) : Distance(a, b, unit);
    if (distance < tolerance) return false;
  }
}
return true;
