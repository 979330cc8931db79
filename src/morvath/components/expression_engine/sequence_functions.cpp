// Sequences of the workspace that a script runs in.

#include <array>

#include "duktape.h"
#include "morvath/components/expression_engine/host_functions.h"
#include "morvath/model/workspace/sequence.h"

namespace morvath {
namespace {

/// NextSequenceValue(name): draws the next value of a database sequence of the run's workspace.
duk_ret_t NextSequenceValue(duk_context* context) {
  if (!duk_is_string(context, 0)) {
    return duk_error(context, DUK_ERR_TYPE_ERROR, "NextSequenceValue needs a sequence name");
  }
  const IDatabaseSequencesPtr sequences(RunOf(context).Workspace());
  if (!sequences) {
    return duk_error(context, DUK_ERR_ERROR,
                     "NextSequenceValue needs a workspace that keeps sequences");
  }
  int32_t value = 0;
  const HRESULT result = sequences->NextSequenceValue(TextAt(context, 0), &value);
  if (FAILED(result)) RaiseFailure(context, "NextSequenceValue", result);
  duk_push_int(context, value);
  return 1;
}

constexpr std::array kSequenceFunctions = {
    HostFunction{u"NextSequenceValue", &NextSequenceValue, 1},
};

}  // namespace

std::span<const HostFunction> SequenceFunctions() { return kSequenceFunctions; }

}  // namespace morvath
