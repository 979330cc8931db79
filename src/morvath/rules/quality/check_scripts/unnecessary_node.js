// Unnecessary node: a line that touches exactly one line of the same class, which holds the same
// values in the compared fields, fails: the two could be one.
//#include compared_fields

var shape = Geometry($feature);
if (shape == null) return true;
var touching = Features(Touches(shape, $featureSet));
return !(touching.length == 1 && haveSameValues($feature, touching[0], comparedFields()));
