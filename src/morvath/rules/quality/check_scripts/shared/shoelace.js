// Twice the signed area of a ring, positive when it runs counter-clockwise.
function shoelace(ring) {
  var sum = 0;
  for (var i = 0; i + 1 < ring.length; ++i) sum += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
  return sum / 2;
}
