// Polyline length: the feature fails when the length of the whole line, or of the first of its
// paths or segments for which it does, meets "evaluationgoal".
var parameters = $ruleparameters;
//#include evaluation_goal

var usFeet = ['us foot', 'us ft', 'us feet', 'us-foot', 'us-feet', 'foot_us'];
var measured = parameters.polylineevaluationgeometry;
var limits = [Number(parameters.polylineevaluationvaluelimit), Number(parameters.polylineevaluationlowerlimit),
              Number(parameters.polylineevaluationupperlimit)];
var unit = parameters.unit == null ? '' : String(parameters.unit);
if (usFeet.indexOf(unit.toLowerCase()) >= 0) {
  for (var l = 0; l < limits.length; ++l) if (limits[l] != -1) limits[l] *= 0.3048006096;
  unit = 'meter';
}
function fails(value) { return goalHolds(parameters.evaluationgoal, value, limits[0], limits[1], limits[2]); }

var shape = Geometry($feature);
if (shape == null || shape.type != 'polyline') return true;
var wkid = shape.spatialReference.wkid;
var geodetic = wkid == 3857 || wkid == 4326 || wkid == 102100;
function length(g) { return geodetic ? LengthGeodetic(g, unit) : Length(g, unit); }
function line(vertices) {
  return Polyline({hasZ: shape.hasZ, hasM: shape.hasM, paths: [vertices], spatialReference: shape.spatialReference});
}

if (measured == 'polyline') return !fails(length(shape));
if (measured == 'parts') {
  for (var p = 0; p < shape.paths.length; ++p) if (fails(length(line(shape.paths[p])))) return false;
  return true;
}
if (measured == 'segments') {
  for (var s = 0; s < shape.paths.length; ++s) {
    var vertices = shape.paths[s];
    for (var i = 0; i + 1 < vertices.length; ++i) if (fails(length(line([vertices[i], vertices[i + 1]])))) return false;
  }
  return true;
}
