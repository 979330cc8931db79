#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <utility>

#include "morvath/components/expression_engine/script_values.h"
#include "morvath/model/scripting/script_engine.h"

struct duk_hthread;

namespace morvath {

/// What the host functions of one run reach.
struct ScriptRun {
  /// `findWorkspace` finds the workspace of the run, which few scripts need, when first asked.
  ScriptRun(ScriptValues& values, ITamzoConsoleCallback* console,
            std::function<IUnknownPtr()> findWorkspace)
      : values(values), console(console), findWorkspace_(std::move(findWorkspace)) {}

  ScriptValues& values;
  /// Receives the console output, when there is any to receive.
  ITamzoConsoleCallback* console = nullptr;

  /// The workspace of the run's data store, or else of its feature or feature set; null when the
  /// run has none of them.
  IUnknown* Workspace() {
    if (!isWorkspaceFound_ && findWorkspace_) workspace_ = findWorkspace_();
    isWorkspaceFound_ = true;
    return workspace_.Get();
  }

 private:
  std::function<IUnknownPtr()> findWorkspace_;
  IUnknownPtr workspace_;
  bool isWorkspaceFound_ = false;
};

/// The run that a host function is called in.
ScriptRun& RunOf(duk_hthread* context);
/// Makes `run` the one that the host functions of `context` reach; it must outlive the run.
void SetRunOf(duk_hthread* context, ScriptRun& run);

/// Ends the calling script with an error that names the function and the failure, with the
/// failure's description when it has one; it unwinds as an exception.
void RaiseFailure(duk_hthread* context, const char* function, HRESULT result);

/// A function that scripts call by name, without regard to case.
struct HostFunction {
  const char16_t* name;
  int32_t (*function)(duk_hthread* context);
  /// The number of arguments, or -1 for any number.
  int32_t arguments;
  /// A number that the function reads with duk_get_current_magic, so that one function can serve
  /// a table of similar ones.
  int32_t magic = 0;
};

/// Every host function, the library's reference of which is docs/expressions.md.
std::span<const HostFunction> HostFunctions();
std::span<const HostFunction> GeometryFunctions();
std::span<const HostFunction> DomainFunctions();
std::span<const HostFunction> SequenceFunctions();

}  // namespace morvath
