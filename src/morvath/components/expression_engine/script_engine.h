#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morvath/components/expression_engine/script_heap.h"
#include "morvath/components/expression_engine/script_text.h"
#include "morvath/model/scripting/script_engine.h"
#include "morvath/platform/com/implements.h"

namespace morvath {

/// A script compiled once, and run in a fresh global environment each time.
struct CompiledScript {
  ScriptText text;
  /// The interpreter's byte code, which only this build of the engine reads.
  std::string code;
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

/// The expression engine, a layer over the script interpreter. Each run sees the variables bound
/// since the script was loaded, the host functions and nothing that an earlier run defined.
class TamzoScriptEngine final : public Implements<ITamzoScriptEngine> {
 public:
  /// The kind with which the engine was made: 0 runs rules, -1 checks their syntax.
  explicit TamzoScriptEngine(int16_t kind) : kind_(kind) {}

  HRESULT LoadScript(TextView script) override;
  HRESULT Execute(int32_t options, VARIANT* result) override;
  HRESULT GetReplaceResult(VARIANT_BOOL* replace) override;
  HRESULT GetReplaceWithUnchanged(VARIANT_BOOL* unchanged) override;
  HRESULT GetFieldsReadByVariable(ITable* table, TextView variable, IStringArray** fields) override;
  HRESULT GetScriptInfo(int32_t what, BSTR* info) override;
  HRESULT GetLastErrorMessage(BSTR* message) override;
  HRESULT GetLastErrorLine(int32_t* line) override;
  HRESULT SetVariable(TextView name, IUnknown* value) override;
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
  HRESULT Compile(const ScriptText& text, std::string& code);
  HRESULT Fail(TextView message, int32_t line);
  HRESULT FailFromError(int32_t index);
  static int32_t RunInside(struct duk_hthread* context, void* run);

  int16_t kind_;
  int32_t creationOption_ = 0;
  std::unique_ptr<ScriptHeap> heap_;
  CompiledScripts compiled_;
  std::shared_ptr<const CompiledScript> script_;
  std::vector<std::pair<String, IUnknownPtr>> variables_;
  bool isConsoleOn_ = false;
  ITamzoConsoleCallbackPtr console_;
  bool replace_ = false;
  bool replaceWithUnchanged_ = false;
  String lastError_;
  int32_t lastLine_ = 0;
};

}  // namespace morvath
