// Spatial relation: the feature fails when features of the class "featurestocompare" stand in the
// relation to it, or, with "invertrelation", when none do.
var parameters = $ruleparameters;
function isTrue(value) { return String(value).toLowerCase() == 'true'; }
var relation = parameters.spatialrelation;
var tolerance = Number(parameters.tolerance);
var unit = parameters.unit == null ? '' : String(parameters.unit);
var invert = isTrue(parameters.invertrelation);
var primaryIsSecondary = parameters.primaryissecondary !== undefined && isTrue(parameters.primaryissecondary);
var usFeet = ['us foot', 'us ft', 'us feet', 'us-foot', 'us-feet', 'foot_us'];

var relations = ['intersects', 'contains', 'crosses', 'overlaps', 'touches', 'within', 'relation'];
if (relations.indexOf(relation) < 0) return true;
var shape = Geometry($feature);
if (shape == null) return true;
var others = FeatureSetByName($datastore, $ruleparameters.featurestocompare, ['*'], true);
if (primaryIsSecondary && (relation == 'intersects' || relation == 'contains' || relation == 'within')) {
  others = Filter(others, 'objectid <> ' + $feature.objectid);
}

var wkid = shape.spatialReference.wkid;
var geodetic = wkid == 3857 || wkid == 4326 || wkid == 102100;
if (relation == 'intersects' && tolerance != -1 && unit != '') {
  if (usFeet.indexOf(unit.toLowerCase()) >= 0) {
    tolerance *= 0.3048006096;
    unit = 'meter';
  }
  var buffered = geodetic ? BufferGeodetic(shape, tolerance, unit) : Buffer(shape, tolerance, unit);
  if (buffered != null && buffered.rings.length > 0) shape = buffered;
}

var related;
switch (relation) {
  case 'intersects': related = Intersects(shape, others); break;
  case 'contains': related = Contains(shape, others); break;
  case 'crosses': related = Crosses(shape, others); break;
  case 'overlaps': related = Overlaps(shape, others); break;
  case 'touches': related = Touches(shape, others); break;
  case 'within': related = Within(shape, others); break;
  default: related = Relate(shape, others, parameters.customrelation); break;
}
var fails = Count(related) > 0;
return invert ? fails : !fails;
