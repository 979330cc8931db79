#include "morvath/components/expression_engine/script_engine.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>

#include "duktape.h"
#include "morvath/components/expression_engine/host_functions.h"
#include "morvath/components/expression_engine/profile_values.h"
#include "morvath/components/expression_engine/script_values.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/services.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/values/timestamp_offset.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/ole_date.h"
#include "morvath/platform/frondel/interruption.h"
#include "morvath/platform/services/service_locator.h"
#include "morvath/platform/sqlite/statement_stops.h"

namespace morvath {
namespace {

/// The only options that a run takes.
constexpr int32_t kRunOptions = 10;
/// `GetScriptInfo` for the language version that a script needs.
constexpr int32_t kLanguageVersionInfo = 1;
/// Every function that the engine offers is in the first version of the language.
constexpr TextView kLanguageVersion = u"1.0.0";

/// The date of a date-only value, or the time of a time-of-day value, as a script returns them.
class DatePart final : public Implements<ITamzoDateOnly, ITamzoTimeOnly> {
 public:
  DatePart(DATE value, bool isTime) : value_(value), isTime_(isTime) {}

  HRESULT get_DateValue(DATE* date) override { return Answer(date, value_); }
  HRESULT get_TimeValue(DATE* time) override { return Answer(time, value_); }

  HRESULT InternalQueryInterface(const GUID& iid, void** object) override {
    if (iid == (isTime_ ? ITamzoDateOnly::kId : ITamzoTimeOnly::kId)) return NoInterface(object);
    return Implements::InternalQueryInterface(iid, object);
  }

 private:
  DATE value_;
  bool isTime_;
};

/// The local reading of a date value: a date object of the script, or a plain date.
std::optional<DATE> LocalDateOf(const VARIANT& value) {
  if (value.vt == VT_DATE) return value.date;
  const auto timestamp = ObjectOf<ITimestampOffset>(value);
  double local = 0;
  if (!timestamp || FAILED(timestamp->get_DateTime(&local))) return std::nullopt;
  return local;
}

/// Equality of texts as a comparison of their memory, which is quicker than one unit by one.
bool IsSameText(TextView a, TextView b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

/// The workspace that the host functions of a run reach: that of the data store, or else that of
/// the first feature or feature set bound.
IUnknownPtr WorkspaceOfRun(const std::vector<BoundVariable>& variables) {
  std::vector<const ProfileValue*> profiles;
  profiles.reserve(variables.size());
  for (const BoundVariable& variable : variables) {
    const ProfileValue* profile = variable.profile;
    if (!profile) continue;
    if (profile->Kind() == ProfileKind::kDataStore) return IUnknownPtr(profile->Object());
    profiles.push_back(profile);
  }
  for (const ProfileValue* profile : profiles) {
    ITablePtr table(profile->Object());
    if (const IRowPtr row(profile->Object()); row) row->get_Table(&table);
    IWorkspacePtr workspace;
    if (const IDatasetPtr dataset(table); dataset && SUCCEEDED(dataset->get_Workspace(&workspace)))
      return IUnknownPtr(workspace.Get());
  }
  return nullptr;
}

bool IsRunOverTime(const void* heap) noexcept {
  return static_cast<const ScriptHeap*>(heap)->IsOverTime();
}

HRESULT MakeDatePart(const VARIANT& value, bool isTime, VARIANT* converted) {
  const std::optional<DATE> local = LocalDateOf(value);
  SYSTEMTIME parts;
  if (!local || !SplitDate(*local, &parts)) return E_FAIL;
  if (isTime) {
    parts.wYear = 1899;
    parts.wMonth = 12;
    parts.wDay = 30;
  } else {
    parts.wHour = parts.wMinute = parts.wSecond = parts.wMilliseconds = 0;
  }
  DATE part = 0;
  if (!JoinDate(parts, &part)) return E_FAIL;
  return Answer(converted, Variant(MakeObject<DatePart>(part, isTime)));
}

bool IsPlainValue(const VARIANT& value) {
  return value.vt != VT_UNKNOWN && value.vt != VT_DISPATCH && !(value.vt & VT_ARRAY);
}

HRESULT ConvertPlain(const VARIANT& value, VARTYPE type, VARIANT* converted) {
  if (!IsPlainValue(value) || IsNullOrEmpty(value)) return E_FAIL;
  Variant result;
  RETURN_IF_FAILED(VariantChangeType(&result, value, type));
  return Answer(converted, std::move(result));
}

class TamzoEngineFactory final : public Implements<ITamzoEngineFactory> {
 public:
  HRESULT CreateEngine(int16_t kind, ITamzoScriptEngine** engine) override {
    if (!engine) return E_POINTER;
    *engine = nullptr;
    if (kind != 0 && kind != -1) return E_INVALIDARG;
    return Answer(engine, MakeObject<TamzoScriptEngine>(kind));
  }
};

/// The engine that the library finds unless the host offers its own under the same id.
const MivCore::ServiceRegistration kOffered(kTamzoEngineFactoryService,
                                            MakeObject<TamzoEngineFactory>().Get());

struct ErrorDetails {
  String message;
  int32_t line = 0;
};

/// The name under which scripts are compiled, which their errors and call stacks show.
constexpr const char* kScriptFileName = "script";

/// The script line of the innermost call of the script in a call stack, which lists the innermost
/// first, each call as "(file:line)"; 0 when the script is in none.
int32_t ScriptLineInStack(std::string_view stack) {
  const std::string frame = std::string("(") + kScriptFileName + ":";
  const size_t at = stack.find(frame);
  if (at == std::string_view::npos) return 0;
  int32_t line = 0;
  for (size_t i = at + frame.size(); i < stack.size() && std::isdigit(stack[i]); ++i) {
    line = std::min(line * 10 + (stack[i] - '0'), 1 << 30);
  }
  return line;
}

duk_ret_t ReadErrorDetails(duk_context* context, void* details) {
  auto& [message, line] = *static_cast<ErrorDetails*>(details);
  if (duk_is_object(context, -1)) {
    // An error that a host function raises is made in native code, whose own place it names; the
    // script's line is then the innermost call of the script.
    duk_get_prop_string(context, -1, "fileName");
    const bool isScripts = duk_is_string(context, -1) &&
                           std::strcmp(duk_get_string(context, -1), kScriptFileName) == 0;
    duk_pop(context);
    if (isScripts) {
      duk_get_prop_string(context, -1, "lineNumber");
      if (duk_is_number(context, -1)) line = duk_get_int(context, -1);
    } else {
      duk_get_prop_string(context, -1, "stack");
      if (duk_is_string(context, -1)) line = ScriptLineInStack(duk_get_string(context, -1));
    }
    duk_pop(context);
  }
  message = TextAt(context, -1);
  return 0;
}

/// The error of a run that its time limit ended.
String OverTimeMessage() {
  return Format(u"The script ran longer than %d milliseconds.", GetScriptLimits().milliseconds);
}

/// The source of the strict function whose parameters are `parameters`, joined with commas.
String FunctionSource(TextView parameters, TextView body) {
  // The head stays on the script's first line, so that lines count as in the script.
  return u"function (" + String(parameters) + u") {'use strict';" + body + u"}";
}

struct Compilation {
  const String& source;
  bool isFunction;
  /// Receives the byte code; null when only the syntax is checked.
  std::string* code;
};

duk_ret_t CompileInside(duk_context* context, void* compilation) {
  const auto& [source, isFunction, code] = *static_cast<Compilation*>(compilation);
  PushText(context, source);
  duk_push_string(context, kScriptFileName);
  duk_compile(context, isFunction ? DUK_COMPILE_FUNCTION : DUK_COMPILE_EVAL);
  if (!code) return 0;
  duk_dump_function(context);
  duk_size_t size = 0;
  const auto* bytes = static_cast<const char*>(duk_get_buffer(context, -1, &size));
  code->assign(bytes, size);
  return 0;
}

/// Where the heap's stash keeps the host functions, in the order of `HostFunctions`, and the
/// compiled script functions, by their slots.
/// Arrays, so that the interpreter keeps them in its cache of literal keys.
constexpr char kHostFunctionsKey[] = DUK_HIDDEN_SYMBOL("hostFunctions");
constexpr char kScriptFunctionsKey[] = DUK_HIDDEN_SYMBOL("scriptFunctions");

/// How many script functions the heap keeps before it lets go of them all.
constexpr size_t kMaxScriptFunctions = 4 * CompiledScripts::kCapacity;

/// Freezes every object that the global object reaches, itself included, through values,
/// accessors and prototypes, so that no run can change what the next one finds.
///
/// Freezing a prototype would also stop a script from giving its own objects a member that the
/// prototype has, such as `toString` or an error's `message`, which the language allows. So each
/// member of a prototype becomes an accessor first: it reads as before, refuses a change of the
/// prototype itself, and gives any other object the member as its own, as assignment would.
constexpr const char* kFreezeEnvironment = R"(function (global) {
  'use strict';
  var symbolsOf = Object.getOwnPropertySymbols || function () { return []; };
  var keysOf = function (object) {
    return Object.getOwnPropertyNames(object).concat(symbolsOf(object));
  };
  var isObject = function (value) {
    return value !== null && (typeof value === 'object' || typeof value === 'function');
  };
  var ownValue = function (object, key) {
    var own = Object.getOwnPropertyDescriptor(object, key);
    return own !== undefined && 'value' in own ? own.value : undefined;
  };
  var overridable = function (prototype, key, member) {
    var value = member.value;
    var get = function () { return value; };
    var set = function (given) {
      if (this === prototype) throw new TypeError('a member of a built-in prototype is fixed');
      Object.defineProperty(this, key,
                            {value: given, writable: true, enumerable: true, configurable: true});
    };
    // Neither is a constructor whose prototype would need the same treatment.
    get.prototype = set.prototype = null;
    return {get: get, set: set, enumerable: member.enumerable, configurable: false};
  };
  var tame = function (prototype) {
    if (!isObject(prototype) || Object.isFrozen(prototype)) return;
    var keys = keysOf(prototype);
    for (var i = 0; i < keys.length; i++) {
      var member = Object.getOwnPropertyDescriptor(prototype, keys[i]);
      if ('value' in member && member.writable && member.configurable) {
        Object.defineProperty(prototype, keys[i], overridable(prototype, keys[i], member));
      }
    }
  };
  var pending = [global];
  var reach = function (value) {
    if (isObject(value) && !Object.isFrozen(value)) pending.push(value);
  };
  while (pending.length > 0) {
    var object = pending.pop();
    if (Object.isFrozen(object)) continue;
    // A prototype is known by its constructor, by the objects that inherit from it, or as the
    // prototype of its function; each is told before it is frozen.
    var constructor = ownValue(object, 'constructor');
    if (typeof constructor === 'function' && ownValue(constructor, 'prototype') === object) {
      tame(object);
    }
    tame(Object.getPrototypeOf(object));
    if (typeof object === 'function') tame(ownValue(object, 'prototype'));
    Object.freeze(object);
    var keys = keysOf(object);
    for (var i = 0; i < keys.length; i++) {
      var property = Object.getOwnPropertyDescriptor(object, keys[i]);
      if ('value' in property) {
        reach(property.value);
      } else {
        reach(property.get);
        reach(property.set);
      }
    }
    reach(Object.getPrototypeOf(object));
  }
})";

/// Sets up the global environment that the runs of script functions share: the host functions,
/// made once, and built-ins that no script can change.
duk_ret_t PrepareEnvironment(duk_context* context, void*) {
  duk_push_global_object(context);
  // The interpreter's own object would let a script set finalizers, which run whenever the heap
  // collects, also after the run and outside its limits, and start threads of its own.
  duk_del_prop_string(context, -1, "Duktape");
  const duk_idx_t global = duk_get_top_index(context);
  duk_push_global_stash(context);
  const duk_idx_t stash = duk_get_top_index(context);
  duk_push_array(context);
  const duk_idx_t hostFunctions = duk_get_top_index(context);
  const std::span<const HostFunction> functions = HostFunctions();
  for (size_t i = 0; i < functions.size(); ++i) {
    const HostFunction& function = functions[i];
    duk_push_c_function(context, function.function,
                        function.arguments < 0 ? DUK_VARARGS : function.arguments);
    duk_set_magic(context, -1, function.magic);
    duk_put_prop_index(context, hostFunctions, static_cast<duk_uarridx_t>(i));
  }
  duk_push_bare_object(context);
  duk_put_prop_literal(context, stash, kScriptFunctionsKey);

  duk_push_string(context, kFreezeEnvironment);
  duk_push_string(context, "environment");
  duk_compile(context, DUK_COMPILE_FUNCTION);
  for (const duk_idx_t reached : {global, hostFunctions}) {
    duk_dup_top(context);
    duk_dup(context, reached);
    duk_call(context, 1);
    duk_pop(context);
  }
  duk_pop(context);
  duk_put_prop_literal(context, stash, kHostFunctionsKey);
  return 0;
}

/// Whether a name of the script can be the name of a parameter of a strict function.
bool CanBeParameter(TextView name) {
  static const std::unordered_set<std::u16string_view> reserved = {
      u"arguments",  u"break",   u"case",    u"catch",      u"class",     u"const",    u"continue",
      u"debugger",   u"default", u"delete",  u"do",         u"else",      u"enum",     u"eval",
      u"export",     u"extends", u"false",   u"finally",    u"for",       u"function", u"if",
      u"implements", u"import",  u"in",      u"instanceof", u"interface", u"let",      u"new",
      u"null",       u"package", u"private", u"protected",  u"public",    u"return",   u"static",
      u"super",      u"switch",  u"this",    u"throw",      u"true",      u"try",      u"typeof",
      u"var",        u"void",    u"while",   u"with",       u"yield"};
  if (name.empty() || reserved.contains(std::u16string_view(name.data(), name.size()))) {
    return false;
  }
  const auto isLetter = [](char16_t c) {
    return c == u'$' || c == u'_' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  };
  if (!isLetter(name[0])) return false;
  return std::ranges::all_of(name,
                             [&](char16_t c) { return isLetter(c) || (c >= u'0' && c <= u'9'); });
}

/// The index of the host function of that name, without regard to case; -1 for none.
int32_t HostFunctionNamed(TextView name) {
  const std::span<const HostFunction> functions = HostFunctions();
  for (size_t i = 0; i < functions.size(); ++i) {
    if (EqualsNoCase(functions[i].name, name)) return static_cast<int32_t>(i);
  }
  return -1;
}

/// Marks a spelling of the script that is no name of a parameter.
constexpr int32_t kNoParameter = -2;

}  // namespace

// ---- The cache ----------------------------------------------------------------------------------

CompiledScript::CompiledScript(TextView script)
    : text(PrepareScript(script)), spellings(text.spellings) {
  hostFunctionOf.reserve(text.spellings.size());
  for (const String& spelling : text.spellings) {
    hostFunctionOf.push_back(CanBeParameter(spelling) ? HostFunctionNamed(spelling) : kNoParameter);
  }
  evaluatesCode = std::ranges::any_of(text.spellings,
                                      [](const String& spelling) { return spelling == u"eval"; });
}

uint32_t CompiledScript::RowVariablesReached() const {
  if (rowVariablesReached_) return *rowVariablesReached_;
  constexpr uint32_t kAll = (1u << std::size(kRowVariables)) - 1;
  // Code that is not a function defines every variable in its global object, which it can list;
  // code that it evaluates can name any of them.
  uint32_t reached = !text.isFunction || evaluatesCode ? kAll : 0;
  for (size_t v = 0; v < std::size(kRowVariables); ++v) {
    if (std::ranges::any_of(text.spellings, [&](const String& spelling) {
          return EqualsNoCase(spelling, kRowVariables[v]);
        })) {
      reached |= 1u << v;
    }
  }
  // A host function may reach the workspace of the run, which the data store gives, or else the
  // feature or the feature set.
  if (std::ranges::any_of(hostFunctionOf, [](int32_t function) { return function >= 0; })) {
    reached |= BitOf(RowVariable::kFeature) | BitOf(RowVariable::kFeatureSet) |
               BitOf(RowVariable::kDataStore);
  }
  rowVariablesReached_ = reached;
  return reached;
}

std::shared_ptr<const CompiledScript> CompiledScripts::Find(const std::u16string& text) {
  const auto found = byText_.find(text);
  if (found == byText_.end()) return nullptr;
  entries_.splice(entries_.begin(), entries_, found->second);
  return found->second->second;
}

void CompiledScripts::Add(const std::u16string& text,
                          std::shared_ptr<const CompiledScript> script) {
  if (byText_.contains(text)) return;
  entries_.emplace_front(text, std::move(script));
  byText_.emplace(text, entries_.begin());
  if (entries_.size() <= kCapacity) return;
  byText_.erase(entries_.back().first);
  entries_.pop_back();
}

void CompiledScripts::Clear() {
  byText_.clear();
  entries_.clear();
}

// ---- Loading and running ------------------------------------------------------------------------

struct TamzoScriptEngine::Run {
  Run(duk_context* context, const CompiledScript& script,
      const std::vector<BoundVariable>& variables, ITamzoConsoleCallback* console)
      : script(script),
        variables(variables),
        values(context, script.spellings),
        host{values, console, [&variables] { return WorkspaceOfRun(variables); }} {}

  const CompiledScript& script;
  const std::vector<BoundVariable>& variables;
  ScriptValues values;
  ScriptRun host;
  // Where the script function is kept in the heap, and its source when it is still to be
  // compiled; the function itself once it is.
  uint32_t slot = 0;
  void* function = nullptr;
  String source;
  Variant result;
  String problem;
  HRESULT readResult = S_OK;
};

HRESULT TamzoScriptEngine::EnsureHeap() {
  if (heap_ && heap_->Context()) return S_OK;
  functions_.clear();
  ++functionsGeneration_;
  heap_ = std::make_unique<ScriptHeap>();
  duk_context* context = heap_->Context();
  if (!context) return Fail(u"The script interpreter could not be started.", 0);
  const duk_int_t status = duk_safe_call(context, &PrepareEnvironment, nullptr, 0, 1);
  duk_pop(context);
  if (status == DUK_EXEC_SUCCESS) return S_OK;
  heap_.reset();
  return Fail(u"The script interpreter could not be started.", 0);
}

HRESULT TamzoScriptEngine::Fail(TextView message, int32_t line) {
  lastError_ = message;
  lastLine_ = line;
  return FdaCoreUtil::ChainError(E_FAIL, ITamzoScriptEngine::kId, message);
}

/// The error at `index` of the heap's stack, told as the user should read it.
HRESULT TamzoScriptEngine::FailFromError(int32_t index) {
  duk_context* context = heap_->Context();
  ErrorDetails details;
  duk_dup(context, index);
  duk_safe_call(context, &ReadErrorDetails, &details, 1, 0);
  if (heap_->IsOverTime()) {
    details.message = OverTimeMessage();
  } else if (heap_->WasMemoryRefused()) {
    details.message = u"The script used more memory than it may.";
  }
  return Fail(details.message, details.line);
}

/// A function is compiled here only to check it; its runs compile it for their parameters.
HRESULT TamzoScriptEngine::Compile(CompiledScript& script) {
  const ScriptText& text = script.text;
  duk_context* context = heap_->Context();
  heap_->BeginRun();
  const String source = text.isFunction ? FunctionSource({}, text.body) : text.source;
  Compilation compilation{source, text.isFunction, text.isFunction ? nullptr : &script.code};
  duk_int_t status = duk_safe_call(context, &CompileInside, &compilation, 0, 1);
  if (status != DUK_EXEC_SUCCESS && text.isFunction && text.body != text.plainBody) {
    // The return put before the last statement did not fit; the script stands as written, as a
    // function when it returns of its own, or else as code whose last value is the result.
    duk_pop(context);
    script.usesPlainBody = true;
    script.text.isFunction = !text.plainIsCode;
    const String plainSource =
        text.isFunction ? FunctionSource({}, text.plainBody) : String(text.plainBody);
    Compilation plain{plainSource, text.isFunction, text.isFunction ? nullptr : &script.code};
    status = duk_safe_call(context, &CompileInside, &plain, 0, 1);
  }
  const HRESULT result = status == DUK_EXEC_SUCCESS ? S_OK : FailFromError(-1);
  heap_->EndRun();
  duk_pop(context);
  return result;
}

TamzoScriptEngine::TamzoScriptEngine(int16_t kind) : kind_(kind) {
  for (const TextView name : kRowVariables) {
    variables_.push_back({String(name), nullptr, nullptr, HashNoCase(name), false});
  }
}

HRESULT TamzoScriptEngine::LoadScript(TextView script) {
  // The variables of a row are unbound; the room of the other names is used again for new ones.
  for (size_t i = 0; i < variables_.size(); ++i) {
    BoundVariable& variable = variables_[i];
    variable.value.Reset();
    variable.profile = nullptr;
    variable.isBound = false;
    if (i >= std::size(kRowVariables)) spareNames_.push_back(std::move(variable.name));
  }
  variables_.resize(std::min(variables_.size(), std::size(kRowVariables)));
  replace_ = replaceWithUnchanged_ = false;
  lastError_.Empty();
  lastLine_ = 0;
  // Rules run their scripts on row after row, and a calculation and a constraint rule take turns:
  // the script loaded now or the one before is taken as it is.
  bool sameScript = script_ && IsSameText(loadedText_, script);
  if (!sameScript && previous_ && IsSameText(previousText_, script)) {
    std::swap(script_, previous_);
    std::swap(loadedText_, previousText_);
    sameScript = true;
  }
  if (const HRESULT ready = EnsureHeap(); FAILED(ready)) {
    script_.reset();
    return ready;
  }
  if (sameScript) return S_OK;

  if (script_) {
    previous_ = std::move(script_);
    std::swap(loadedText_, previousText_);
  }
  loadedText_.assign(script);
  if ((script_ = compiled_.Find(loadedText_))) return S_OK;
  auto compiled = std::make_shared<CompiledScript>(script);
  compiled->serial = nextSerial_++;
  const HRESULT made = Compile(*compiled);
  if (FAILED(made)) {
    loadedText_.Empty();
    return made;
  }
  compiled_.Add(loadedText_, compiled);
  script_ = std::move(compiled);
  return S_OK;
}

int32_t TamzoScriptEngine::RunInside(duk_hthread* context, void* state) {
  Run& run = *static_cast<Run*>(state);
  SetRunOf(context, run.host);
  duk_push_global_object(context);
  const duk_idx_t global = duk_get_top_index(context);
  // The interpreter's own object would let a script set finalizers, which run whenever the heap
  // collects, also after the run and outside its limits, and start threads of its own.
  duk_del_prop_string(context, global, "Duktape");
  for (const HostFunction& function : HostFunctions()) {
    duk_push_c_function(context, function.function,
                        function.arguments < 0 ? DUK_VARARGS : function.arguments);
    duk_set_magic(context, -1, function.magic);
    run.values.PutNamed(global, function.name);
  }
  for (const BoundVariable& variable : run.variables) {
    if (!variable.IsBound()) continue;
    run.values.Push(Variant(variable.value.Get()));
    run.values.PutNamed(global, variable.name);
  }

  const std::string& code = run.script.code;
  void* buffer = duk_push_fixed_buffer(context, code.size());
  std::memcpy(buffer, code.data(), code.size());
  duk_load_function(context);
  duk_call(context, 0);
  run.readResult = run.values.Read(-1, run.result, run.problem);
  return 0;
}

int32_t TamzoScriptEngine::CallInside(duk_hthread* context, void* state) {
  Run& run = *static_cast<Run*>(state);
  SetRunOf(context, run.host);
  const std::vector<ScriptParameter>& parameters = run.script.binding.parameters;
  // Most scripts are given no host function, and run a function compiled before.
  const bool takesHostFunctions =
      std::ranges::any_of(parameters, [](const ScriptParameter& p) { return p.variable < 0; });
  const bool isCompiled = run.source.empty() && run.function;
  duk_idx_t stash = DUK_INVALID_INDEX;
  if (takesHostFunctions || !isCompiled) {
    duk_push_global_stash(context);
    stash = duk_get_top_index(context);
  }
  duk_idx_t hostFunctions = DUK_INVALID_INDEX;
  if (takesHostFunctions) {
    duk_get_prop_literal(context, stash, kHostFunctionsKey);
    hostFunctions = duk_get_top_index(context);
  }
  if (isCompiled) {
    duk_push_heapptr(context, run.function);
  } else if (run.source.empty()) {
    duk_get_prop_literal(context, stash, kScriptFunctionsKey);
    duk_get_prop_index(context, -1, run.slot);
    run.function = duk_get_heapptr(context, -1);
  } else {
    duk_get_prop_literal(context, stash, kScriptFunctionsKey);
    PushText(context, run.source);
    duk_push_string(context, kScriptFileName);
    duk_compile(context, DUK_COMPILE_FUNCTION);
    duk_dup_top(context);
    duk_put_prop_index(context, -3, run.slot);
    run.function = duk_get_heapptr(context, -1);
  }
  for (const ScriptParameter& parameter : parameters) {
    if (parameter.variable >= 0) {
      const BoundVariable& variable = run.variables[parameter.variable];
      run.values.PushVariable(variable.value.Get(), variable.profile, parameter.fieldsRead);
    } else {
      duk_get_prop_index(context, hostFunctions,
                         static_cast<duk_uarridx_t>(parameter.hostFunction));
    }
  }
  duk_call(context, static_cast<duk_idx_t>(parameters.size()));
  run.readResult = run.values.Read(-1, run.result, run.problem);
  return 1;
}

namespace {

/// Adds a parameter under a name that no other parameter has.
void AddParameter(CompiledScript::Binding& binding, TextView name, ScriptParameter parameter) {
  const auto isTaken = [&](const String& taken) { return TextView(taken) == name; };
  if (!CanBeParameter(name) || std::ranges::any_of(binding.parameterNames, isTaken)) return;
  if (!binding.parameters.empty()) binding.names += u',';
  binding.names += name;
  binding.parameterNames.emplace_back(name);
  binding.parameters.push_back(parameter);
}

}  // namespace

void TamzoScriptEngine::BindParameters(const CompiledScript& script) {
  CompiledScript::Binding& binding = script.binding;
  if (binding.generation == functionsGeneration_ && HasBoundVariables(binding.variables)) return;

  binding = {};
  binding.generation = functionsGeneration_;
  for (size_t v = 0; v < variables_.size(); ++v) {
    if (variables_[v].IsBound()) binding.variables.emplace_back(v, variables_[v].name);
  }
  // The names of the script that a variable or a host function binds, as the script spells them.
  for (size_t i = 0; i < script.text.spellings.size(); ++i) {
    if (script.hostFunctionOf[i] == kNoParameter) continue;
    const String& spelling = script.text.spellings[i];
    ScriptParameter parameter{-1, script.hostFunctionOf[i]};
    for (const auto& [v, name] : binding.variables) {
      if (EqualsNoCase(name, spelling)) parameter.variable = static_cast<int32_t>(v);
    }
    if (parameter.variable < 0 && parameter.hostFunction < 0) continue;
    if (parameter.variable >= 0) {
      const String& variable = variables_[parameter.variable].name;
      auto read = std::ranges::find_if(
          script.namesRead, [&](const auto& known) { return EqualsNoCase(known.first, variable); });
      if (read == script.namesRead.end()) {
        script.namesRead.emplace_back(variable, FindNamesRead(script.text.plainSource, variable));
        read = std::prev(script.namesRead.end());
      }
      if (!read->second.passesWhole) parameter.fieldsRead = &read->second.names;
    }
    AddParameter(binding, spelling, parameter);
  }
  // Code that the script evaluates reaches, as written there, what the script does not name.
  if (script.evaluatesCode) {
    for (const auto& [v, name] : binding.variables) {
      AddParameter(binding, name, {static_cast<int32_t>(v), -1});
    }
    const std::span<const HostFunction> functions = HostFunctions();
    for (size_t i = 0; i < functions.size(); ++i) {
      AddParameter(binding, functions[i].name, {-1, static_cast<int32_t>(i)});
    }
  }
  const std::u16string key =
      FromUtf8(std::to_string(script.serial)) + u":" + std::u16string(binding.names);
  const auto known = functions_.find(key);
  binding.isCompiled = known != functions_.end();
  binding.slot = binding.isCompiled ? known->second.slot : nextSlot_++;
  binding.function = binding.isCompiled ? known->second.function : nullptr;
}

HRESULT TamzoScriptEngine::RunFunction(Variant& result) {
  duk_context* context = heap_->Context();
  const CompiledScript& script = *script_;
  BindParameters(script);
  CompiledScript::Binding& binding = script.binding;
  Run run(context, script, variables_, isConsoleOn_ ? console_.Get() : nullptr);
  run.slot = binding.slot;
  run.function = binding.function;
  if (!binding.isCompiled) {
    run.source = FunctionSource(binding.names,
                                script.usesPlainBody ? script.text.plainBody : script.text.body);
  }

  heap_->BeginRun();
  // Long geometry operations that the script starts end with it when its time is up.
  const Frondel::Stop_check_scope stopWhenOverTime(&IsRunOverTime, heap_.get());
  // So do the statements that it runs, through the tables it reads.
  const sqlite::StopStatementsWhen stopStatementsWhenOverTime(
      [heap = heap_.get()] { return heap->IsOverTime(); });
  const duk_int_t status = duk_safe_call(context, &CallInside, &run, 0, 1);
  HRESULT outcome = S_OK;
  if (status != DUK_EXEC_SUCCESS) {
    outcome = FailFromError(-1);
  } else if (stopStatementsWhenOverTime.Stopped()) {
    outcome = Fail(OverTimeMessage(), 0);
  } else if (FAILED(run.readResult)) {
    outcome = Fail(run.problem, 0);
  }
  duk_pop(context);
  heap_->EndRun();
  if (!binding.isCompiled && status == DUK_EXEC_SUCCESS) {
    functions_.emplace(
        FromUtf8(std::to_string(script.serial)) + u":" + std::u16string(binding.names),
        KeptFunction{binding.slot, run.function});
    binding.function = run.function;
    binding.isCompiled = true;
  }
  heap_->CollectIfGrown();
  if (SUCCEEDED(outcome)) result = std::move(run.result);
  return outcome;
}

HRESULT TamzoScriptEngine::RunInFreshEnvironment(Variant& result) {
  duk_context* heap = heap_->Context();
  duk_push_thread_new_globalenv(heap);
  duk_context* context = duk_get_context(heap, -1);
  Run run(context, *script_, variables_, isConsoleOn_ ? console_.Get() : nullptr);
  heap_->BeginRun();
  const Frondel::Stop_check_scope stopWhenOverTime(&IsRunOverTime, heap_.get());
  // So do the statements that it runs, through the tables it reads.
  const sqlite::StopStatementsWhen stopStatementsWhenOverTime(
      [heap = heap_.get()] { return heap->IsOverTime(); });
  const duk_int_t status = duk_safe_call(context, &RunInside, &run, 0, 1);
  HRESULT outcome = S_OK;
  if (status != DUK_EXEC_SUCCESS) {
    duk_xmove_top(heap, context, 1);
    outcome = FailFromError(-1);
    duk_pop(heap);
  } else if (stopStatementsWhenOverTime.Stopped()) {
    outcome = Fail(OverTimeMessage(), 0);
  } else if (FAILED(run.readResult)) {
    outcome = Fail(run.problem, 0);
  }
  duk_pop(heap);  // the run's thread, with everything that the run defined
  heap_->EndRun();
  // The run's values hold no host object, which only the run keeps, so what the run left may wait
  // for a later collection.
  heap_->CollectIfGrown();
  if (SUCCEEDED(outcome)) result = std::move(run.result);
  return outcome;
}

HRESULT TamzoScriptEngine::Execute(int32_t options, VARIANT* result) {
  if (!result) return E_POINTER;
  VariantInit(result);
  if (options != kRunOptions) return E_INVALIDARG;
  if (!script_) return Fail(u"No script is loaded.", 0);
  lastError_.Empty();
  lastLine_ = 0;
  replace_ = replaceWithUnchanged_ = false;
  if (functions_.size() >= kMaxScriptFunctions) ForgetScriptFunctions();

  Variant value;
  RETURN_IF_FAILED(script_->text.isFunction ? RunFunction(value) : RunInFreshEnvironment(value));
  // A script without a result leaves the field as it is.
  replace_ = replaceWithUnchanged_ = value.IsEmpty();
  *result = value.Detach();
  return S_OK;
}

void TamzoScriptEngine::ForgetScriptFunctions() {
  functions_.clear();
  ++functionsGeneration_;
  duk_context* context = heap_->Context();
  duk_push_global_stash(context);
  duk_push_bare_object(context);
  duk_put_prop_literal(context, -2, kScriptFunctionsKey);
  duk_pop(context);
}

HRESULT TamzoScriptEngine::GetReplaceResult(VARIANT_BOOL* replace) {
  return Answer(replace, ToVariantBool(replace_));
}

HRESULT TamzoScriptEngine::GetReplaceWithUnchanged(VARIANT_BOOL* unchanged) {
  return Answer(unchanged, ToVariantBool(replaceWithUnchanged_));
}

HRESULT TamzoScriptEngine::GetLastErrorMessage(BSTR* message) {
  return Answer(message, lastError_);
}

HRESULT TamzoScriptEngine::GetLastErrorLine(int32_t* line) { return Answer(line, lastLine_); }

HRESULT TamzoScriptEngine::GetScriptInfo(int32_t what, BSTR* info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  if (what != kLanguageVersionInfo) return E_INVALIDARG;
  if (!script_) return Fail(u"No script is loaded.", 0);
  return Answer(info, kLanguageVersion);
}

// ---- Variables and values -----------------------------------------------------------------------

bool TamzoScriptEngine::HasBoundVariables(
    const std::vector<std::pair<uint32_t, String>>& bound) const {
  auto next = bound.begin();
  for (size_t v = 0; v < variables_.size(); ++v) {
    if (!variables_[v].IsBound()) continue;
    if (next == bound.end() || next->first != v || next->second != variables_[v].name) return false;
    ++next;
  }
  return next == bound.end();
}

HRESULT TamzoScriptEngine::SetVariable(TextView name, IUnknown* value) {
  if (name.empty()) return E_INVALIDARG;
  BoundVariable bound{String(), IUnknownPtr(value),
                      value ? ImplementationOf<ProfileValue>(value) : nullptr};
  if (value && !bound.profile && !IGeometryPtr(value)) {
    const ComPtr<ProfileValue> made = ProfileValue::Wrap(value);
    if (!made) return E_INVALIDARG;
    bound.profile = made.Get();
    bound.value = made->AsVariableValue();
  }
  // Most names are set again as they were spelled first; the others, equal without regard to case,
  // hash alike.
  auto known = std::ranges::find_if(
      variables_, [&](const BoundVariable& variable) { return IsSameText(variable.name, name); });
  if (known == variables_.end()) {
    const uint64_t key = HashNoCase(name);
    known = std::ranges::find_if(variables_, [&](const BoundVariable& variable) {
      return variable.key == key && EqualsNoCase(variable.name, name);
    });
    bound.key = key;
  }
  if (known != variables_.end()) {
    // A variable that is not bound is bound anew, under the name as it is spelled now.
    if (!known->IsBound() && known->name != name) known->name.assign(name);
    known->value = std::move(bound.value);
    known->profile = bound.profile;
    known->isBound = true;
    return S_OK;
  }
  if (!spareNames_.empty()) {
    bound.name = std::move(spareNames_.back());
    spareNames_.pop_back();
  }
  bound.name.assign(name);
  variables_.push_back(std::move(bound));
  return S_OK;
}

HRESULT TamzoScriptEngine::GetRowVariablesReached(uint32_t* reached) {
  if (!reached) return E_POINTER;
  *reached = 0;
  if (!script_) return Fail(u"No script is loaded.", 0);
  *reached = script_->RowVariablesReached();
  return S_OK;
}

HRESULT TamzoScriptEngine::CreateValue(IUnknown* object, IUnknown** value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  if (!object) return E_POINTER;
  const ComPtr<ProfileValue> made = ProfileValue::Wrap(object);
  if (!made) return E_INVALIDARG;
  return Answer(value, made->AsVariableValue());
}

HRESULT TamzoScriptEngine::CreateOriginalFeature(const GUID& kind, IRow* row, IUnknown** value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  if (!row) return E_POINTER;
  if (kind != kOriginalFeatureKind) return E_INVALIDARG;
  const auto made = MakeObject<ProfileValue>(ProfileKind::kOriginalFeature, IUnknownPtr(row));
  return Answer(value, made->AsVariableValue());
}

HRESULT TamzoScriptEngine::ConvertValue(TamzoDataType dataType, const VARIANT& value, qeltFieldType,
                                        VARIANT* converted) {
  if (!converted) return E_POINTER;
  VariantInit(converted);
  switch (dataType) {
    case TamzoDataType::kDouble:
      return ConvertPlain(value, VT_R8, converted);
    case TamzoDataType::kInteger:
      return ConvertPlain(value, VT_I4, converted);
    case TamzoDataType::kBigInteger:
      return ConvertPlain(value, VT_I8, converted);
    case TamzoDataType::kText:
      return ConvertPlain(value, VT_BSTR, converted);
    case TamzoDataType::kBoolean:
      return ConvertPlain(value, VT_BOOL, converted);
    case TamzoDataType::kDate:
    case TamzoDataType::kTimestampOffset:
      if (value.vt != VT_DATE && !ObjectOf<ITimestampOffset>(value)) return E_FAIL;
      return Answer(converted, Variant(value));
    case TamzoDataType::kDateOnly:
      return MakeDatePart(value, false, converted);
    case TamzoDataType::kTimeOnly:
      return MakeDatePart(value, true, converted);
    case TamzoDataType::kNone:
      break;
  }
  return E_INVALIDARG;
}

HRESULT TamzoScriptEngine::GetFieldsReadByVariable(ITable* table, TextView variable,
                                                   IStringArray** fields) {
  if (!fields) return E_POINTER;
  *fields = nullptr;
  if (!script_) return Fail(u"No script is loaded.", 0);
  const NamesRead read = FindNamesRead(script_->text.plainSource, variable);
  std::vector<String> names;
  const auto add = [&](TextView name) {
    for (const String& known : names) {
      if (EqualsNoCase(known, name)) return;
    }
    names.emplace_back(name);
  };
  IFieldsPtr tableFields;
  if (table) RETURN_IF_FAILED(table->get_Fields(&tableFields));
  for (const String& name : read.names) {
    if (!tableFields) {
      add(name);
      continue;
    }
    int32_t index = -1;
    IFieldPtr field;
    BString canonical;
    if (SUCCEEDED(tableFields->FindField(name, &index)) && index >= 0 &&
        SUCCEEDED(tableFields->get_Field(index, &field)) &&
        SUCCEEDED(field->get_Name(&canonical))) {
      add(canonical.View());
    }
  }
  BString shape;
  if (const IFeatureClassPtr features(table);
      read.passesWhole && features && SUCCEEDED(features->get_ShapeFieldName(&shape))) {
    add(shape.View());
  }
  IStringArrayPtr list = MakeStringArray(names);
  if (!list) return E_FAIL;
  *fields = list.Detach();
  return S_OK;
}

// ---- Settings -----------------------------------------------------------------------------------

HRESULT TamzoScriptEngine::SetCreationOption(int32_t option) {
  creationOption_ = option;
  return S_OK;
}

HRESULT TamzoScriptEngine::SetConsoleMode(VARIANT_BOOL enabled) {
  isConsoleOn_ = enabled != VARIANT_FALSE;
  return S_OK;
}

HRESULT TamzoScriptEngine::SetConsoleCallback(ITamzoConsoleCallback* callback) {
  console_ = callback;
  return S_OK;
}

HRESULT TamzoScriptEngine::ClearCache() {
  compiled_.Clear();
  script_.reset();
  loadedText_.Empty();
  previous_.reset();
  previousText_.Empty();
  if (heap_ && heap_->Context()) {
    ForgetScriptFunctions();
    duk_gc(heap_->Context(), 0);
  }
  return S_OK;
}

}  // namespace morvath
