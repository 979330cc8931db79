/*
 * Copies a row's raw values into its typed fields. Each public fill function lists bindings, pairs
 * of a field info and a setter, and hands them to Fill, which finds the value for a binding by
 * requested name or, with no names given, by column index. The shape comes from the separate
 * ShapeSource through DecodeShape, not from the row's values. The row's Values and the source must
 * therefore both be set, for the same row, before the call.
 */
#include "morvath/linearref/repositories/row_filling.h"

#include <initializer_list>
#include <memory>
#include <stdexcept>

#include "morvath/linearref/definition/lrs_failures.h"
#include "morvath/linearref/queries/string_utils.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/quality/utilities/shape_buffers.h"

namespace morvath::VettorLocationReferencing {
namespace {

/// A typed field of a row of type `Row` and the field info whose value sets it.
template <class Row>
struct Binding {
  // A reference, so the field info must outlive the Fill call that uses the binding.
  const VettorLrsFieldInfo& info;
  void (*set)(Row& row, const VARIANT& value, const VettorLrsFieldInfo& info);
};

template <class Row>
void Fill(Row& row, const std::vector<String>& requested,
          std::initializer_list<Binding<Row>> bindings, IGeometryPtr* shape,
          const ShapeSource* source) {
  // A row without values counts as one with no columns: a requested name then throws, and with no
  // names the bound fields keep what they held.
  static const std::vector<Variant> kNone;
  const std::vector<Variant>& values = row.Values ? *row.Values : kNone;
  if (!requested.empty()) {
    for (size_t index = 0; index < requested.size(); ++index) {
      // Checked before the name is looked up, so even an unknown name needs a value. With three
      // names and two values, the first two are handled and the third throws, which leaves the row
      // partly filled.
      if (index >= values.size()) throw std::out_of_range("invalid vector subscript");
      const String& name = requested[index];
      const Binding<Row>* bound = nullptr;
      for (const auto& binding : bindings) {
        if (!bound && EqualsNoCase(name, binding.info.Name)) bound = &binding;
      }
      // A binding wins over the shape: a field info itself named "geometry" would take the value,
      // and the shape would not be decoded. A name that matches neither is skipped.
      if (bound) {
        bound->set(row, values[index], bound->info);
      } else if (shape && EqualsNoCase(name, u"geometry")) {
        *shape = DecodeShape(*source);
      }
    }
    return;
  }
  for (const auto& binding : bindings) {
    const int32_t index = binding.info.Index;
    // With five values, index 4 is taken, while -1 and 5 leave the field untouched.
    if (index >= 0 && static_cast<size_t>(index) < values.size()) {
      binding.set(row, values[index], binding.info);
    }
  }
  if (shape) *shape = DecodeShape(*source);
}

// `Member` is fixed at compile time, so each instantiation is a plain function that fits
// Binding::set, which cannot hold a capturing lambda.
template <auto Member>
void SetText(auto& row, const VARIANT& value, const VettorLrsFieldInfo&) {
  row.*Member = StringUtils::VariantToString(value);
}

template <auto Member>
void SetMeasure(auto& row, const VARIANT& value, const VettorLrsFieldInfo&) {
  row.*Member = StringUtils::VariantToDouble(value);
}

template <auto Member>
void SetDate(auto& row, const VARIANT& value, const VettorLrsFieldInfo& info) {
  // The one setter that needs the info: its column kind decides whether a text that does not parse
  // gives 0 or throws.
  row.*Member = DateFromValue(value, info.ColumnKind == kColumnKindDate);
}

template <auto Member>
void SetGuid(auto& row, const VARIANT& value, const VettorLrsFieldInfo&) {
  row.*Member = GuidFromValue(value);
}

}  // namespace

IGeometryPtr DecodeShape(const ShapeSource& source) {
  if (!source.blob) return nullptr;
  const Frondel::Byte_buffer bytes(
      std::span<const uint8_t>(source.blob->Bytes(), static_cast<size_t>(source.blob->Size())));
  IGeometryPtr geometry;
  ThrowOnFailure(VettorUtilities::CreateGeometryFromShapeBuffer(&bytes, source.type,
                                                                source.reference, &geometry),
                 E_FAIL);
  return geometry;
}

void FillCenterline(VettorLrsCenterline& row, const std::vector<String>& requested,
                    const VettorLrsFieldInfo& centerlineId, const ShapeSource& shape) {
  using Row = VettorLrsCenterline;
  // std::addressof yields the address of the smart pointer itself, even where its class overloads
  // the & operator.
  Fill<Row>(row, requested, {{centerlineId, SetGuid<&Row::CenterlineId>}},
            std::addressof(row.Shape), &shape);
}

void FillCenterlineSequence(VettorLrsCenterlineSequence& row, const std::vector<String>& requested,
                            const VettorLrsFieldInfo& networkId, const VettorLrsFieldInfo& routeId,
                            const VettorLrsFieldInfo& centerlineId,
                            const VettorLrsFieldInfo& fromDate, const VettorLrsFieldInfo& toDate) {
  using Row = VettorLrsCenterlineSequence;
  Fill<Row>(
      row, requested,
      {{networkId, [](Row& target, const VARIANT& value,
                      const VettorLrsFieldInfo&) { target.NetworkId = NetworkIdFromValue(value); }},
       {routeId, SetText<&Row::RouteId>},
       {centerlineId, SetGuid<&Row::CenterlineId>},
       {fromDate, SetDate<&Row::FromDate>},
       {toDate, SetDate<&Row::ToDate>}},
      nullptr, nullptr);
}

void FillLineEvent(VettorLrsLineEvent& row, const std::vector<String>& requested,
                   const LineEventFields& fields, const ShapeSource& shape) {
  using Row = VettorLrsLineEvent;
  Fill<Row>(row, requested,
            {{fields.routeId, SetText<&Row::RouteId>},
             {fields.toRouteId, SetText<&Row::ToRouteId>},
             {fields.eventId, SetText<&Row::EventId>},
             {fields.locError, SetText<&Row::LocError>},
             {fields.fromMeasure, SetMeasure<&Row::FromMeasure>},
             {fields.toMeasure, SetMeasure<&Row::ToMeasure>},
             {fields.fromDate, SetDate<&Row::FromDate>},
             {fields.toDate, SetDate<&Row::ToDate>}},
            std::addressof(row.Shape), &shape);
}

void FillNetworkRoute(VettorLrsNetworkRoute& row, const std::vector<String>& requested,
                      const NetworkRouteFields& fields, const ShapeSource& shape) {
  using Row = VettorLrsNetworkRoute;
  Fill<Row>(row, requested,
            {{fields.routeId, SetText<&Row::RouteId>},
             {fields.routeName, SetText<&Row::RouteName>},
             {fields.lineId, SetText<&Row::LineId>},
             {fields.lineName, SetText<&Row::LineName>},
             {fields.lineOrder,
              [](Row& target, const VARIANT& value, const VettorLrsFieldInfo&) {
                target.LineOrder = LineOrderFromValue(value);
              }},
             {fields.fromDate, SetDate<&Row::FromDate>},
             {fields.toDate, SetDate<&Row::ToDate>}},
            std::addressof(row.Shape), &shape);
  if (requested.empty()) {
    // A column that exists but holds NULL gives order 0 with the flag clear; only a negative index
    // sets it. Fill skips such an index, so the order is reset here in case the row held an
    // earlier one.
    row.LineOrderIsNull = fields.lineOrder.Index < 0;
    if (row.LineOrderIsNull) row.LineOrder = 0;
  }
}

}  // namespace morvath::VettorLocationReferencing
