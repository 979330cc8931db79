// Polygon area or perimeter: the feature fails when the measure of the whole polygon, or of the
// first of its rings or segments for which it does, meets "evaluationgoal".
var parameters = $ruleparameters;
//#include evaluation_goal

//#include shoelace

var usFeet = ['us foot', 'us ft', 'us feet', 'us-foot', 'us-feet', 'foot_us'];
var evaluation = parameters.polygonevaluationtype;
var measured = parameters.polygonevaluationgeometry;
var limits = [Number(parameters.polygonevaluationvaluelimit), Number(parameters.polygonevaluationlowerlimit),
              Number(parameters.polygonevaluationupperlimit)];
function scaleLimits(factor) {
  for (var i = 0; i < limits.length; ++i) if (limits[i] != -1) limits[i] *= factor;
}
var unit = parameters.unit == null ? '' : String(parameters.unit);
var areaUnit = parameters.areaunit == null ? '' : String(parameters.areaunit);
if (usFeet.indexOf(unit.toLowerCase()) >= 0) {
  scaleLimits(0.3048006096);
  unit = 'meter';
}
if (areaUnit.toLowerCase() == 'square-foot-us' && evaluation == 'evaluatearea') {
  scaleLimits(0.0929034116125316);
  areaUnit = 'square-meter';
}
function fails(value) { return goalHolds(parameters.evaluationgoal, value, limits[0], limits[1], limits[2]); }

var shape = Geometry($feature);
if (shape == null || shape.type != 'polygon') return true;
var wkid = shape.spatialReference.wkid;
var geodetic = wkid == 3857 || wkid == 4326 || wkid == 102100;
function area(g) { return geodetic ? AreaGeodetic(g, areaUnit) : Area(g, areaUnit); }
function perimeter(g) { return geodetic ? LengthGeodetic(g, unit) : Length(g, unit); }
function ring(vertices) { return Geometry({rings: [vertices], spatialReference: shape.spatialReference}); }
function segment(a, b) { return Polyline({paths: [[a, b]], spatialReference: shape.spatialReference}); }

if (evaluation == 'evaluatearea') {
  if (measured == 'polygon') return !fails(area(shape));
  if (measured == 'parts') {
    for (var r = 0; r < shape.rings.length; ++r) {
      if (shoelace(shape.rings[r]) > 0) continue;
      if (fails(area(ring(shape.rings[r])))) return false;
    }
    return true;
  }
} else if (evaluation == 'evaluateperimeter') {
  if (measured == 'polygon') return !fails(perimeter(shape));
  if (measured == 'parts') {
    for (var p = 0; p < shape.rings.length; ++p) if (fails(perimeter(ring(shape.rings[p])))) return false;
    return true;
  }
  if (measured == 'segments') {
    for (var s = 0; s < shape.rings.length; ++s) {
      var vertices = shape.rings[s];
      for (var i = 0; i + 1 < vertices.length; ++i) if (fails(perimeter(segment(vertices[i], vertices[i + 1])))) return false;
    }
    return true;
  }
}
