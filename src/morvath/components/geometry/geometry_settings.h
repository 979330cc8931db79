/*
 * Keeps two switches for each thread separately, both off until that thread changes them.
 */
#pragma once

namespace morvath {

/// What `IGeometryEnvironment` sets.
struct GeometrySettings {
  bool transformZsInProject = false;
  bool useEnvelopeAsFootprint = false;

  static GeometrySettings& OfThisThread() {
    thread_local GeometrySettings settings;
    return settings;
  }
};

}  // namespace morvath
