/*
 * Gathers the functions that scripts can call into one table and gives each call its way back to
 * the run it serves. The engine calls SetRunOf before the script starts, and a host function then
 * gets its ScriptRun through RunOf, by way of the context's ScriptHeap. Failures leave through
 * duk_error, which does not return to its caller.
 */
#include "morvath/components/expression_engine/host_functions.h"

#include <array>
#include <vector>

#include "duktape.h"
#include "morvath/components/expression_engine/feature_sets.h"
#include "morvath/components/expression_engine/script_heap.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/error_info.h"

namespace morvath {
namespace {

/// Console(value, ...): the values as text, separated by blanks, for the host's console.
duk_ret_t Console(duk_context* context) {
  ScriptRun& run = RunOf(context);
  // Without a callback the arguments are not even turned into text.
  if (!run.console) return 0;
  String message;
  const duk_idx_t count = duk_get_top(context);
  for (duk_idx_t i = 0; i < count; ++i) {
    if (i > 0) message += u' ';
    message += TextAt(context, i);
  }
  run.console->OnMessage(message);
  return 0;
}

constexpr std::array kHostFunctions = {
    HostFunction{u"Console", &Console, -1},
};

}  // namespace

void RaiseFailure(duk_hthread* context, const char* function, HRESULT result) {
  IErrorInfoPtr error;
  BString description;
  if (GetErrorInfo(0, &error) == S_OK && error) error->GetDescription(&description);
  // An empty description ends here, since duk_error unwinds; the second message is made only when
  // there is text to append.
  if (description.View().empty()) {
    (void)duk_error(context, DUK_ERR_ERROR, "%s failed (%08X)", function,
                    static_cast<unsigned>(result));
  }
  (void)duk_error(context, DUK_ERR_ERROR, "%s failed (%08X): %s", function,
                  static_cast<unsigned>(result), ToUtf8(description.View()).c_str());
}

ScriptRun& RunOf(duk_hthread* context) {
  const ScriptHeap* heap = ScriptHeap::Of(context);
  ScriptRun* run = heap ? heap->CurrentRun() : nullptr;
  if (!run) (void)duk_error(context, DUK_ERR_ERROR, "no script run");
  return *run;
}

void SetRunOf(duk_hthread* context, ScriptRun& run) {
  if (ScriptHeap* heap = ScriptHeap::Of(context)) heap->SetCurrentRun(&run);
}

std::span<const HostFunction> HostFunctions() {
  // Built on first use and unchanged afterwards, so the span stays valid and each function keeps
  // the index by which the engine finds it in the heap's stash.
  static const std::vector<HostFunction> all = [] {
    std::vector<HostFunction> functions(kHostFunctions.begin(), kHostFunctions.end());
    for (const auto part :
         {GeometryFunctions(), FeatureSetFunctions(), DomainFunctions(), SequenceFunctions()}) {
      functions.insert(functions.end(), part.begin(), part.end());
    }
    return functions;
  }();
  return all;
}

}  // namespace morvath
