#pragma once

// A feature class of polylines in a temporary workspace, with data-quality rules on it, staged by
// a real data manager for the checks to read.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/frondel/multi_path.h"
#include "morvath/platform/services/event_log.h"
#include "morvath/quality/checks/base_check.h"
#include "morvath/quality/manager/data_manager.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/quality_rules.h"
#include "support/temp_workspace.h"

namespace morvath {

/// A polyline of paths of (x, z) vertices along y = 0.
inline Frondel::Smart_ptr<Frondel::Polyline> Profile(
    const std::vector<std::vector<std::pair<double, double>>>& paths) {
  auto line = std::make_shared<Frondel::Polyline>();
  line->set_description({.has_z = true});
  for (const auto& path : paths) {
    for (size_t i = 0; i < path.size(); ++i) {
      const Frondel::Vertex vertex{{path[i].first, 0}, path[i].second};
      if (i == 0) {
        line->start_path(vertex);
      } else {
        line->line_to(vertex);
      }
    }
  }
  return line;
}

/// Each path of a geometry as its vertices in x and y.
inline std::vector<Points> PathsOf(IGeometry* geometry) {
  std::vector<Points> paths;
  const auto kernel = FrondelConverter::GeometryToFrondel(geometry);
  const auto* multipath = dynamic_cast<const Frondel::Multi_path*>(kernel.get());
  for (int32_t path = 0; multipath && path < multipath->get_path_count(); ++path) {
    Points points;
    for (int32_t i = multipath->get_path_start(path); i < multipath->get_path_end(path); ++i) {
      points.push_back(WKSPoint{multipath->get_vertex(i).xy.x, multipath->get_vertex(i).xy.y});
    }
    paths.push_back(points);
  }
  return paths;
}

/// The texts logged while it lives.
class LoggedMessages {
 public:
  LoggedMessages()
      : listener_(EventLog::kInformation,
                  [this](const EventLog::Event& event) { messages.emplace_back(event.message); }) {}
  bool Has(TextView text) const {
    for (const String& message : messages) {
      if (message == text) return true;
    }
    return false;
  }
  std::vector<String> messages;

 private:
  EventLog::Listener listener_;
};

class CheckFixture : public testing::Test {
 protected:
  /// The class is in metres (3857) unless another coordinate system is given.
  explicit CheckFixture(qeltGeometryType type = qeltGeometryPolyline, TextView name = u"Roads",
                        int32_t coordinateSystem = 3857, bool hasZ = false, bool hasM = false) {
    EXPECT_OK(workspace_.Features()->CreateFeatureClass(
        name,
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                    MakeField(u"Editor", qeltFieldTypeString, {.length = 255}),
                    MakeGeometryField(u"Shape", type, MakeSpatialReference(coordinateSystem), hasZ,
                                      hasM)}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, &features_));
    EXPECT_OK(IClassSchemaEdit4Ptr(features_)->put_EditorFieldName(u"Editor"));
  }

  /// Adds the rule to the class; its id.
  int32_t AddRule(const IGPAttributeRulePtr& rule) {
    int32_t id = -1;
    EXPECT_OK(IAttributeRulesPtr(features_)->AddAttributeRule(rule, &id));
    return id;
  }

  int64_t Plant(IGeometry* shape) {
    return InsertRow(ITablePtr(features_), {{u"Shape", Variant(IGeometryPtr(shape))}});
  }

  /// A Z-aware polyline of (x, z) vertices, for a class with Z values.
  int64_t PlantProfile(const std::vector<std::vector<std::pair<double, double>>>& paths) {
    IGeometryPtr geometry;
    EXPECT_OK(WrapKernel(qeltGeometryPolyline, *Profile(paths), nullptr, &geometry));
    return Plant(geometry.Get());
  }

  void Stage() {
    const auto datasets = CreateObject<IArray>(kArrayClass);
    datasets->Add(features_);
    ASSERT_OK(manager_.Initialize(datasets, nullptr, MakeEnvelope({-1e7, -1e7, 1e7, 1e7})));
  }

  /// Adds a new rule to the class, stages the class afresh and runs a new check over that rule
  /// alone; the first error shape of each feature that fails it.
  template <class Check>
  std::map<int64_t, IGeometryPtr> RunAlone(const std::vector<NamedValue>& parameters) {
    const auto rule = MakeQualityRule(u"Alone" + String(1, char16_t(u'A' + alone_++)), parameters);
    AddRule(rule);
    VettorDataManager manager;
    const auto datasets = CreateObject<IArray>(kArrayClass);
    datasets->Add(features_);
    EXPECT_OK(manager.Initialize(datasets, nullptr, MakeEnvelope({-1e7, -1e7, 1e7, 1e7})));
    errors_.clear();
    passed_.clear();
    Check check;
    check.SetDataManager(&manager);
    check.AddRule(DatasetName(), rule.Get());
    EXPECT_OK(check.Execute(errors_, composites_, passed_));
    std::map<int64_t, IGeometryPtr> failing;
    for (const auto& [id, entry] : ByObjectId(errors_)) failing[id] = entry->errors.at(0).geometry;
    return failing;
  }

  /// Runs the check over the rules, filed under the class's name.
  void Run(VettorBaseCheck& check, const std::vector<IGPAttributeRulePtr>& rules) {
    check.SetDataManager(&manager_);
    for (const auto& rule : rules) check.AddRule(DatasetName(), rule.Get());
    ASSERT_OK(check.Execute(errors_, composites_, passed_));
  }

  String DatasetName() {
    BString name;
    IDatasetPtr(features_)->get_Name(&name);
    return String(name.View());
  }

  /// The entries of a result map by object id.
  template <class Entry>
  std::map<int64_t, const Entry*> ByObjectId(const VettorResultsByDataset<Entry>& results) {
    std::map<int64_t, const Entry*> entries;
    const auto found = results.find(DatasetName());
    if (found == results.end()) return entries;
    for (const auto& [globalId, entry] : found->second) entries[entry.objectId] = &entry;
    return entries;
  }

  TempWorkspace workspace_;
  IFeatureClassPtr features_;
  VettorDataManager manager_;
  VettorErrorResults errors_;
  VettorCompositeResults composites_;
  VettorPassedResults passed_;
  int alone_ = 0;
};

}  // namespace morvath
