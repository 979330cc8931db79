#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morvath/components/expression_engine/profile_values.h"
#include "morvath/components/expression_engine/script_heap.h"
#include "morvath/components/expression_engine/script_text.h"
#include "morvath/components/expression_engine/script_values.h"
#include "morvath/model/scripting/script_engine.h"
#include "morvath/platform/com/implements.h"

namespace morvath {

/// A name that a script function takes as a parameter: a variable bound for the run, or else a
/// host function.
struct ScriptParameter {
  int32_t variable = -1;
  int32_t hostFunction = -1;
  /// For a variable: the fields that the script reads of it, when it reads no others.
  const std::vector<String>* fieldsRead = nullptr;
};

/// A script made ready once for all its runs.
///
/// A script whose value is that of a function runs as a strict function, compiled once for each
/// list of names that its runs bind, in one global environment whose built-ins are frozen: what it
/// declares is its own, and what it would change of the environment it can't. Other code runs in a
/// fresh global environment each time, from the byte code compiled here.
struct CompiledScript {
  explicit CompiledScript(TextView script);

  ScriptText text;
  Spellings spellings;
  /// For each spelling that may be a parameter: the host function that it names, or -1.
  std::vector<int32_t> hostFunctionOf;
  /// For code that is not a function: the interpreter's byte code, which only this build reads.
  std::string code;
  /// For a function: whether it compiles only as written, without the `return` put before its
  /// last statement.
  bool usesPlainBody = false;
  /// Whether the script may evaluate code, which can name any variable and host function.
  bool evaluatesCode = false;
  /// Tells this script's functions in the heap from those of other scripts.
  uint64_t serial = 0;

  /// What the runs with the variables last bound take: the names of those variables, the
  /// parameters, their names joined by commas, and the slot of the function in the heap, valid
  /// while the engine keeps the functions of `generation`.
  struct Binding {
    /// The engine's entries that were bound, by their places, and the names that they had.
    std::vector<std::pair<uint32_t, String>> variables;
    std::vector<ScriptParameter> parameters;
    std::vector<String> parameterNames;
    String names;
    uint32_t slot = 0;
    /// The compiled function itself, which its slot keeps alive; null until it is compiled.
    void* function = nullptr;
    uint64_t generation = UINT64_MAX;  // none yet
    bool isCompiled = false;
  };
  mutable Binding binding;
  /// What the script reads through each variable that it was run with.
  mutable std::list<std::pair<String, NamesRead>> namesRead;

  /// What GetRowVariablesReached answers for the script, once it is compiled.
  uint32_t RowVariablesReached() const;

 private:
  mutable std::optional<uint32_t> rowVariablesReached_;
};

/// The compiled scripts of an engine by their text; the least recently used go first.
class CompiledScripts {
 public:
  static constexpr size_t kCapacity = 64;

  std::shared_ptr<const CompiledScript> Find(const std::u16string& text);
  void Add(const std::u16string& text, std::shared_ptr<const CompiledScript> script);
  void Clear();

 private:
  using Entry = std::pair<std::u16string, std::shared_ptr<const CompiledScript>>;
  std::list<Entry> entries_;  ///< the latest used first
  std::unordered_map<std::u16string, std::list<Entry>::iterator> byText_;
};

/// A value bound to a script variable by name. A name bound to nothing reads as null; one that is
/// not bound, as those of a row are after a script is loaded, is no variable for a script.
struct BoundVariable {
  String name;
  IUnknownPtr value;
  /// The value as a profile value, which it holds; null for a geometry and for no value.
  const ProfileValue* profile = nullptr;
  /// HashNoCase of the name.
  uint64_t key = 0;
  bool isBound = true;

  bool IsBound() const { return isBound; }
};

/// The expression engine, a layer over the script interpreter. Each run sees the variables bound
/// since the script was loaded, the host functions and nothing that an earlier run defined.
class TamzoScriptEngine final : public Implements<ITamzoScriptEngine> {
 public:
  /// The kind with which the engine was made: 0 runs rules, -1 checks their syntax.
  explicit TamzoScriptEngine(int16_t kind);

  HRESULT LoadScript(TextView script) override;
  HRESULT Execute(int32_t options, VARIANT* result) override;
  HRESULT GetReplaceResult(VARIANT_BOOL* replace) override;
  HRESULT GetReplaceWithUnchanged(VARIANT_BOOL* unchanged) override;
  HRESULT GetFieldsReadByVariable(ITable* table, TextView variable, IStringArray** fields) override;
  HRESULT GetScriptInfo(int32_t what, BSTR* info) override;
  HRESULT GetLastErrorMessage(BSTR* message) override;
  HRESULT GetLastErrorLine(int32_t* line) override;
  HRESULT SetVariable(TextView name, IUnknown* value) override;
  HRESULT GetRowVariablesReached(uint32_t* reached) override;
  HRESULT CreateValue(IUnknown* object, IUnknown** value) override;
  HRESULT CreateOriginalFeature(const GUID& kind, IRow* row, IUnknown** value) override;
  HRESULT ConvertValue(TamzoDataType dataType, const VARIANT& value, qeltFieldType fieldType,
                       VARIANT* converted) override;
  HRESULT SetCreationOption(int32_t option) override;
  HRESULT SetConsoleMode(VARIANT_BOOL enabled) override;
  HRESULT SetConsoleCallback(ITamzoConsoleCallback* callback) override;
  HRESULT ClearCache() override;

 private:
  struct Run;

  HRESULT EnsureHeap();
  HRESULT Compile(CompiledScript& script);
  HRESULT Fail(TextView message, int32_t line);
  HRESULT FailFromError(int32_t index);
  /// Makes the script's binding fit the variables bound now.
  void BindParameters(const CompiledScript& script);
  /// Whether the variables bound now are those at the places and with the names of `bound`.
  bool HasBoundVariables(const std::vector<std::pair<uint32_t, String>>& bound) const;
  HRESULT RunFunction(Variant& result);
  HRESULT RunInFreshEnvironment(Variant& result);
  static int32_t RunInside(struct duk_hthread* context, void* run);
  static int32_t CallInside(struct duk_hthread* context, void* run);
  /// Lets go of every compiled script function in the heap.
  void ForgetScriptFunctions();

  int16_t kind_;
  int32_t creationOption_ = 0;
  std::unique_ptr<ScriptHeap> heap_;
  CompiledScripts compiled_;
  uint64_t nextSerial_ = 0;
  /// The slots in the heap of the functions compiled so far, by script and parameter names.
  struct KeptFunction {
    uint32_t slot = 0;
    void* function = nullptr;
  };
  std::unordered_map<std::u16string, KeptFunction> functions_;
  uint32_t nextSlot_ = 0;
  uint64_t functionsGeneration_ = 0;
  std::shared_ptr<const CompiledScript> script_;
  /// The text of `script_`.
  String loadedText_;
  /// The script loaded before `script_`, and its text.
  std::shared_ptr<const CompiledScript> previous_;
  String previousText_;
  /// The variables of a row come first and stay, unbound between scripts, since every rule binds
  /// them again; the others follow in the order in which they were first bound.
  std::vector<BoundVariable> variables_;
  /// The names of variables bound for earlier scripts, emptied of their values, for new ones.
  std::vector<String> spareNames_;
  bool isConsoleOn_ = false;
  ITamzoConsoleCallbackPtr console_;
  bool replace_ = false;
  bool replaceWithUnchanged_ = false;
  String lastError_;
  int32_t lastLine_ = 0;
};

}  // namespace morvath
