// The fields whose values are compared: all but GUID and raster fields and those that the
// parameters "ignoreAttributes" and "ignoreSystemAttributes" list, separated by commas. A rule
// without parameters has no "$ruleparameters", and ignores nothing.
function comparedFields() {
  var parameters = typeof $ruleparameters == 'undefined' || $ruleparameters == null ? {} : $ruleparameters;
  var ignored = [];
  [parameters.ignoreAttributes, parameters.ignoreSystemAttributes].forEach(function (list) {
    if (list == null || list === '') return;
    String(list).split(',').forEach(function (name) { ignored.push(name.trim().toUpperCase()); });
  });
  var names = [];
  Schema($feature).fields.forEach(function (field) {
    if (field.type == 'qeltFieldTypeGUID' || field.type == 'qeltFieldTypeRaster') return;
    if (ignored.indexOf(field.name.toUpperCase()) < 0) names.push(field.name);
  });
  return names;
}

// Whether two features hold the same value in each of the fields.
function haveSameValues(a, b, names) {
  return names.every(function (name) {
    var x = a[name], y = b[name];
    if (x instanceof Date && y instanceof Date) return x.getTime() == y.getTime();
    return x === y;
  });
}
