#pragma once

// Two workspaces for the tests of a schema copy, each with the same two classes, made as a copy
// makes them: the schema that the copy carries is given to the source alone.

#include <gtest/gtest.h>

#include <ostream>
#include <utility>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/object_class.h"
#include "support/temp_workspace.h"

namespace morvath {

/// The form of the source, then that of the target.
using FormPair = std::pair<SchemaForm, SchemaForm>;

inline constexpr FormPair kAllFormPairs[] = {{SchemaForm::kPerKind, SchemaForm::kPerKind},
                                             {SchemaForm::kPerKind, SchemaForm::kCatalog},
                                             {SchemaForm::kCatalog, SchemaForm::kPerKind},
                                             {SchemaForm::kCatalog, SchemaForm::kCatalog}};

inline std::ostream& operator<<(std::ostream& stream, const FormPair& forms) {
  return stream << forms.first << "To" << forms.second;
}

class CopyPair : public testing::TestWithParam<FormPair> {
 protected:
  CopyPair() { MakeClasses(); }

  void MakeClasses() {
    for (const TempWorkspace* workspace : {&source_, &target_}) {
      workspace->CreateTable(
          u"Owners",
          {MakeOIDField(u"OBJECTID"), MakeField(u"OKEY", qeltFieldTypeString, {.length = 32}),
           MakeField(u"KIND", qeltFieldTypeInteger), MakeField(u"Height", qeltFieldTypeInteger),
           MakeField(u"Material", qeltFieldTypeInteger)},
          kObjectClass);
      workspace->CreateTable(
          u"Parcels",
          {MakeOIDField(u"OBJECTID"), MakeField(u"OWNER_KEY", qeltFieldTypeString, {.length = 32})},
          kObjectClass);
    }
  }

  static int32_t ClassId(const TempWorkspace& workspace, TextView name) {
    return ValueOf(IObjectClassPtr(workspace.OpenTable(name)), &IObjectClass::get_ObjectClassID,
                   -1);
  }

  TempWorkspace source_{GetParam().first};
  TempWorkspace target_{GetParam().second};
};

}  // namespace morvath
