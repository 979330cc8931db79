// Opening an object class, in a workspace that holds many and in one that holds few.

#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/platform/framework/text/format.h"
#include "support/comparison.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

constexpr int32_t kManyClasses = 1'000;
constexpr int32_t kFewClasses = 10;
constexpr int32_t kOpenings = 200;

String ClassName(int32_t number) { return Format(u"Parcels%d", number); }

/// A workspace of object classes of a few fields each.
void AddClasses(const TempWorkspace& workspace, int32_t count) {
  for (int32_t number = 0; number < count; ++number) {
    ITablePtr table;
    RequireOk(workspace.Features()->CreateTable(
        ClassName(number),
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Owner", qeltFieldTypeString),
                    MakeField(u"Area", qeltFieldTypeDouble),
                    MakeField(u"Registered", qeltFieldTypeDate)}),
        MakeUID(kObjectClass), nullptr, {}, &table));
  }
}

/// Opens the same class again and again, letting go of it each time, so that it is read anew.
uint64_t OpenRepeatedly(const TempWorkspace& workspace) {
  const String name = ClassName(kFewClasses / 2);
  uint64_t digest = 0;
  for (int32_t i = 0; i < kOpenings; ++i) {
    ITablePtr table;
    RequireOk(workspace.Features()->OpenTable(name, &table));
    digest += FieldCountOf(ObjectOf(table, &ITable::get_Fields));
    digest += ValueOf(IObjectClassPtr(table), &IObjectClass::get_ObjectClassID) > 0;
  }
  return digest;
}

const bool kOpenClassGrowth = RegisterComparison("open-class-growth", 1.5, [](Comparison& run) {
  const TempWorkspace many;
  const TempWorkspace few;
  AddClasses(many, kManyClasses);
  AddClasses(few, kFewClasses);
  run.Ours([&] { return OpenRepeatedly(many); }, kOpenings);
  run.Yardstick([&] { return OpenRepeatedly(few); }, kOpenings);
});

}  // namespace
}  // namespace morvath
