#pragma once

// Two workspaces for the tests of a schema copy, each with the same two classes, made as a copy
// makes them: the schema that the copy carries is given to the source alone.

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <utility>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/schema/domain.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {

/// What a class's subtypes give the fields Height and Material, and its default subtype code.
struct SubtypeView {
  std::map<int32_t, String> names;
  int32_t defaultCode = 0;
  std::map<int32_t, Variant> heightDefaults;
  std::map<int32_t, String> heightDomains;
  std::map<int32_t, String> materialDomains;

  bool operator==(const SubtypeView&) const = default;
};

inline std::ostream& operator<<(std::ostream& stream, const SubtypeView& view) {
  stream << "default " << view.defaultCode << ";";
  for (const auto& [code, name] : view.names) {
    stream << " " << code << "=" << ToUtf8(name) << " height domain "
           << ToUtf8(view.heightDomains.contains(code) ? view.heightDomains.at(code) : u"-")
           << " material domain "
           << ToUtf8(view.materialDomains.contains(code) ? view.materialDomains.at(code) : u"-")
           << ";";
  }
  return stream;
}

inline SubtypeView ViewOf(ITable* table) {
  SubtypeView view;
  const ISubtypesPtr subtypes(table);
  IEnumSubtypePtr codes;
  EXPECT_OK(subtypes->get_Subtypes(&codes));
  int32_t code = 0;
  BString name;
  while (codes && codes->Next(&code, &name) == S_OK) view.names[code] = String(name);
  subtypes->get_DefaultSubtypeCode(&view.defaultCode);
  for (const auto& [each, _] : view.names) {
    Variant value;
    if (subtypes->get_DefaultValue(each, u"Height", &value) == S_OK)
      view.heightDefaults[each] = value;
    IDomainPtr domain;
    if (subtypes->get_Domain(each, u"Height", &domain) == S_OK)
      view.heightDomains[each] = NameOf(domain);
    domain = nullptr;
    if (subtypes->get_Domain(each, u"Material", &domain) == S_OK) {
      view.materialDomains[each] = NameOf(domain);
    }
  }
  return view;
}

inline int32_t ClassId(const TempWorkspace& workspace, TextView name) {
  return ValueOf(IObjectClassPtr(workspace.OpenTable(name)), &IObjectClass::get_ObjectClassID, -1);
}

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

  TempWorkspace source_{GetParam().first};
  TempWorkspace target_{GetParam().second};
};

}  // namespace morvath
