/*
 * Saves and restores a spatial reference by way of a flat set of optional values. `ForEachValue`
 * is the one list of these values, and all four directions walk it: the stream relies on their
 * order, the XML on their names. Writing fills the set from the kernel; reading fills an empty
 * set, checks the reader's result and only then builds a reference from it.
 */
#include "morvath/components/geometry/references/reference_forms.h"

#include <array>
#include <optional>

#include "morvath/core/geometry/kernel_calls.h"
#include "morvath/core/persistence/xml_form.h"
#include "morvath/platform/framework/bytes/persistence.h"

namespace morvath {
namespace {

using Frondel::Coordinate_system;
using Frondel::Semantics;

// The stream holds no names, so adding, removing or moving a value in `ForEachValue` changes what
// this version means.
constexpr int16_t kStreamVersion = 1;

// Holds a code or a text, or neither when there is no system.
struct StoredSystem {
  std::optional<int32_t> code;
  std::optional<std::u16string> text;

  static StoredSystem Of(const Frondel::Coordinate_system_ptr& system) {
    if (!system) return {};
    // A defining code of 0 means that no code defines the system, so its full text is kept
    // instead.
    if (system->defining_code() != 0) return {system->defining_code()};
    return {std::nullopt, FromUtf8(system->text())};
  }

  Coordinate_system::Parts Parts() const {
    // The code wins if a form holds both, and the text is then not parsed.
    if (code) return Coordinate_system::from_code(*code);
    return text ? Coordinate_system::from_text(ToUtf8(*text)) : Coordinate_system::Parts();
  }
};

struct StoredAxis {
  std::optional<double> originX, originY, units, tolerance;
};

/// A spatial reference as plain values, of which any may be absent.
struct StoredReference {
  StoredSystem horizontal;
  StoredSystem vertical;
  // Indexed by `Semantics`; the names bound in `ForEachValue` rely on the order position, z, m.
  std::array<StoredAxis, 3> axes;
  bool isHighPrecision = true;

  /// Calls `visit` with the name and the value of each.
  template <class Visit>
  void ForEachValue(Visit visit) {
    auto& [xy, z, m] = axes;
    visit(u"WKID", horizontal.code);
    visit(u"WKT", horizontal.text);
    visit(u"VerticalWKID", vertical.code);
    visit(u"VerticalWKT", vertical.text);
    visit(u"XOrigin", xy.originX);
    visit(u"YOrigin", xy.originY);
    visit(u"XYScale", xy.units);
    // Z and M store no y origin, so `Restore` gives them 0 there.
    visit(u"ZOrigin", z.originX);
    visit(u"ZScale", z.units);
    visit(u"MOrigin", m.originX);
    visit(u"MScale", m.units);
    visit(u"XYTolerance", xy.tolerance);
    visit(u"ZTolerance", z.tolerance);
    visit(u"MTolerance", m.tolerance);
    visit(u"HighPrecision", isHighPrecision);
  }

  static StoredReference Of(const Frondel::Spatial_reference& reference) {
    StoredReference stored{StoredSystem::Of(reference.horizontal),
                           StoredSystem::Of(reference.vertical)};
    stored.isHighPrecision = reference.precision.is_high_precision();
    for (const Semantics of : Frondel::kAllSemantics) {
      StoredAxis& axis = stored.axes[static_cast<size_t>(of)];
      if (const auto& grid = reference.precision.get_grid(of)) {
        // This assignment also clears the tolerance, so the tolerance has to be filled in after
        // it.
        axis = {grid->origin.x, grid->origin.y, grid->units};
      }
      axis.tolerance = reference.precision.get_tolerance(of);
    }
    return stored;
  }

  HRESULT Restore(Frondel::Spatial_reference& reference) const {
    return CallKernel([&] {
      // A parsed text can yield both a horizontal and a vertical system. Each stored system gives
      // only the half it was stored for.
      Frondel::Spatial_reference restored{horizontal.Parts().horizontal, vertical.Parts().vertical};
      restored.precision.set_high_precision(isHighPrecision);
      for (const Semantics of : Frondel::kAllSemantics) {
        const auto& [x, y, units, tolerance] = axes[static_cast<size_t>(of)];
        // Units decide whether there is a grid: without them stored origins are ignored, and with
        // them a missing origin becomes 0.
        if (units) restored.precision.set_grid(of, {{x.value_or(0), y.value_or(0)}, *units});
        restored.precision.set_tolerance(of, tolerance);
      }
      // Assigned last, so that a code, text or grid the kernel refuses leaves the caller's
      // reference as it was.
      reference = restored;
    });
  }
};

}  // namespace

HRESULT SaveReference(const Frondel::Spatial_reference& reference, IStream* stream) {
  StreamWriter out(stream);
  out.Write(kStreamVersion);
  StoredReference::Of(reference).ForEachValue([&](TextView, auto& value) { out.Write(value); });
  return out.Result();
}

HRESULT LoadReference(IStream* stream, Frondel::Spatial_reference& reference) {
  StreamReader in(stream);
  in.ReadVersion(kStreamVersion);
  StoredReference stored;
  stored.ForEachValue([&](TextView, auto& value) { in.Read(value); });
  // A failed read ends here, before half-filled values can reach `Restore`.
  RETURN_IF_FAILED(in.Result());
  return stored.Restore(reference);
}

HRESULT SerializeReference(const Frondel::Spatial_reference& reference, TextView typeName,
                           IXMLSerializeData* data) {
  XmlFormWriter out(data, typeName);
  StoredReference::Of(reference).ForEachValue(
      [&](TextView name, auto& value) { out.Write(name, value); });
  return out.Result();
}

HRESULT DeserializeReference(IXMLSerializeData* data, Frondel::Spatial_reference& reference) {
  XmlFormReader in(data);
  StoredReference stored;
  stored.ForEachValue([&](TextView name, auto& value) { in.Read(name, value); });
  RETURN_IF_FAILED(in.Result());
  return stored.Restore(reference);
}

}  // namespace morvath
