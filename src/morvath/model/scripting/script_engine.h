#pragma once

#include <memory>

#include "morvath/model/enums/field_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IRow;
struct IStringArray;
struct ITable;

namespace TamzoKivUtils {
class TamzoEnginePool;
}

/// The type to which the engine converts a value.
enum class TamzoDataType : int32_t {
  kNone = -1,
  kDouble = 0,
  kInteger = 1,
  kText = 2,
  kBoolean = 3,
  kDate = 4,
  kDateOnly = 5,
  kTimeOnly = 6,
  kTimestampOffset = 7,
  kBigInteger = 13,
};

struct ITamzoConsoleCallback : IUnknown {
  static constexpr GUID kId = "{17F782F2-56E8-4EEC-8E1D-AB7BA0D86DB2}"_guid;

  virtual HRESULT OnMessage(TextView message) = 0;
};
using ITamzoConsoleCallbackPtr = ComPtr<ITamzoConsoleCallback>;

/// Runs the scripts of attribute rules. One engine serves one thread at a time.
struct ITamzoScriptEngine : IUnknown {
  static constexpr GUID kId = "{7AEB1D3B-FE17-48CF-82D9-10BA62728261}"_guid;

  virtual HRESULT LoadScript(TextView script) = 0;
  /// The result is a primitive, a date object, a geometry, or a dictionary as an IPropertySet.
  virtual HRESULT Execute(int32_t options, VARIANT* result) = 0;
  /// Whether the calculated value is to be replaced.
  virtual HRESULT GetReplaceResult(VARIANT_BOOL* replace) = 0;
  /// Meaningful only when it is.
  virtual HRESULT GetReplaceWithUnchanged(VARIANT_BOOL* unchanged) = 0;
  virtual HRESULT GetFieldsReadByVariable(ITable* table, TextView variable,
                                          IStringArray** fields) = 0;
  /// 1 asks for the language version that the script needs.
  virtual HRESULT GetScriptInfo(int32_t what, BSTR* info) = 0;
  virtual HRESULT GetLastErrorMessage(BSTR* message) = 0;
  virtual HRESULT GetLastErrorLine(int32_t* line) = 0;

  virtual HRESULT SetVariable(TextView name, IUnknown* value) = 0;
  /// Which of kRowVariables a run of the loaded script can reach, bit i standing for
  /// kRowVariables[i]: through its own words, through code that it evaluates, or through the host
  /// functions that it calls. A variable that it can't reach it runs the same without.
  virtual HRESULT GetRowVariablesReached(uint32_t* reached) = 0;
  /// Wraps a row as a feature, a table as a feature set, a workspace as a data store and a property
  /// set as a dictionary.
  virtual HRESULT CreateValue(IUnknown* object, IUnknown** value) = 0;
  /// With kOriginalFeatureKind: the row as it was before the edit.
  virtual HRESULT CreateOriginalFeature(const GUID& kind, IRow* row, IUnknown** value) = 0;
  virtual HRESULT ConvertValue(TamzoDataType dataType, const VARIANT& value,
                               qeltFieldType fieldType, VARIANT* converted) = 0;

  virtual HRESULT SetCreationOption(int32_t option) = 0;
  virtual HRESULT SetConsoleMode(VARIANT_BOOL enabled) = 0;
  virtual HRESULT SetConsoleCallback(ITamzoConsoleCallback* callback) = 0;
  virtual HRESULT ClearCache() = 0;
};
using ITamzoScriptEnginePtr = ComPtr<ITamzoScriptEngine>;

inline constexpr GUID kOriginalFeatureKind = "{C20AC701-ED05-43C2-82E2-32F4EDBC2FDF}"_guid;

/// The variables that a rule's script is given of the row that it runs on, in the order in which
/// they are bound.
inline constexpr TextView kRowVariables[] = {u"$feature",   u"$featureSet",  u"$originalFeature",
                                             u"$datastore", u"$editContext", u"$ruleparameters"};

/// The places of the variables in kRowVariables.
enum class RowVariable : uint32_t {
  kFeature,
  kFeatureSet,
  kOriginalFeature,
  kDataStore,
  kEditContext,
  kRuleParameters,
};

/// The bit of a variable in the answer of GetRowVariablesReached.
constexpr uint32_t BitOf(RowVariable variable) { return 1u << static_cast<uint32_t>(variable); }

/// The service kTamzoEngineFactoryService.
struct ITamzoEngineFactory : IUnknown {
  static constexpr GUID kId = "{60931C13-52C2-5481-ACE6-2718FB0589F1}"_guid;

  /// Kind 0 runs rules; kind -1 only checks their syntax.
  virtual HRESULT CreateEngine(int16_t kind, ITamzoScriptEngine** engine) = 0;
};
using ITamzoEngineFactoryPtr = ComPtr<ITamzoEngineFactory>;

/// Marks the value that wraps a workspace.
struct ITamzoDataStore : IUnknown {
  static constexpr GUID kId = "{AF851E40-2778-448C-BE23-CE1C5D33BD9B}"_guid;
};
using ITamzoDataStorePtr = ComPtr<ITamzoDataStore>;

/// The face under which a data store is bound to its variable.
struct ITamzoVariableValue : IUnknown {
  static constexpr GUID kId = "{C8242215-90C9-42A1-9E96-6B80B9ABC7B3}"_guid;
};
using ITamzoVariableValuePtr = ComPtr<ITamzoVariableValue>;

/// A date without a time, as a script returns it.
struct ITamzoDateOnly : IUnknown {
  static constexpr GUID kId = "{F6C9F6BA-954C-4C16-8AEF-5EBD8857939A}"_guid;

  virtual HRESULT get_DateValue(DATE* date) = 0;
};
using ITamzoDateOnlyPtr = ComPtr<ITamzoDateOnly>;

/// A time of day, as a script returns it.
struct ITamzoTimeOnly : IUnknown {
  static constexpr GUID kId = "{CD65CEA3-0CFD-4620-AA48-8F0E0682FE34}"_guid;

  virtual HRESULT get_TimeValue(DATE* time) = 0;
};
using ITamzoTimeOnlyPtr = ComPtr<ITamzoTimeOnly>;

/// The engines that a workspace keeps ready for the rules of its classes.
struct IWorkspaceEnginePool : IUnknown {
  static constexpr GUID kId = "{8BDF20E1-CCA0-4F9C-8BE7-7505B9D4B94E}"_guid;

  /// The workspace's pool, made on the first call; later calls share it.
  virtual std::shared_ptr<TamzoKivUtils::TamzoEnginePool> GetTamzoEnginePool() = 0;
  virtual bool IsTamzoEnginePoolInitialized() const = 0;
};
using IWorkspaceEnginePoolPtr = ComPtr<IWorkspaceEnginePool>;

}  // namespace morvath
