#pragma once

// What the benchmarks of the data-quality checks share: classes whose editor is tracked, as the
// rules need, staged by a data manager before the checks read them.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "morvath/model/classes/feature_class.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/quality/checks/check_results.h"
#include "morvath/quality/manager/data_manager.h"
#include "support/temp_workspace.h"

namespace morvath {

/// A new feature class of the fields given, with "Shape" as its shape field, whose editor the
/// field "Editor" among them tracks.
IFeatureClassPtr CreateTrackedClass(const TempWorkspace& workspace, TextView name,
                                    const std::vector<IFieldPtr>& fields);

/// Sets the manager up over the classes, in that order, for the area.
void StageClasses(VettorDataManager& manager, std::initializer_list<IUnknown*> classes,
                  IEnvelope* area);

/// Reads the class's features for the rules once in each role, which stages them, as the engine
/// does before its checks run.
void ReadStaged(VettorDataManager& manager, const char16_t* className,
                const std::vector<int32_t>& ruleIds,
                std::initializer_list<const char16_t*> roles = {u"primary"});

/// The number of errors filed, over every dataset and feature.
uint64_t CountErrors(const VettorErrorResults& errors);

}  // namespace morvath
