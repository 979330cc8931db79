#pragma once

#include "morvath/model/enums/rule_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IArray;
struct IDEBrowseOptions;
struct IDataElement;
struct IJSONArray;
struct IName;
struct ITable;

/// Converts between a workspace's datasets, their data elements and their names.
struct IWorkspaceDataElements : IUnknown {
  static constexpr GUID kId = "{CEE169A0-59AE-5F84-9CDD-D0FEF5B4D546}"_guid;

  virtual HRESULT GetWorkspaceDataElement(IDEBrowseOptions* options, IDataElement** element) = 0;
  /// `dataset` is a dataset or a dataset name.
  virtual HRESULT GetDatasetDataElement(IUnknown* dataset, IDEBrowseOptions* options,
                                        IDataElement** element) = 0;
};
using IWorkspaceDataElementsPtr = ComPtr<IWorkspaceDataElements>;

struct IWorkspaceDataElements2 : Extends<IWorkspaceDataElements> {
  static constexpr GUID kId = "{BEC99F4D-3B78-539A-B1B5-CF0F64209B59}"_guid;

  virtual HRESULT GetNameObject(IDataElement* element, IName** name) = 0;
};
using IWorkspaceDataElements2Ptr = ComPtr<IWorkspaceDataElements2>;

struct IWorkspaceContingentValues : IUnknown {
  static constexpr GUID kId = "{09C99D7D-B247-5388-98B7-191C2FF81365}"_guid;

  /// `classes` holds pairs [class id, table name].
  virtual HRESULT QueryContingentValues(IJSONArray* classes, TextView request, VARIANT* result) = 0;
  virtual HRESULT get_SupportsContingentValues(VARIANT_BOOL* supported) = 0;
};
using IWorkspaceContingentValuesPtr = ComPtr<IWorkspaceContingentValues>;

struct IWorkspaceVisualReviewCpp : IUnknown {
  static constexpr GUID kId = "{5C75E3BC-D37D-5D76-A26F-587276B87A28}"_guid;

  /// Records errors that a person found by looking at the data.
  virtual HRESULT InsertVisualReviewErrors(qeltValidationErrorCategory category,
                                           IArray* errors) = 0;
};
using IWorkspaceVisualReviewCppPtr = ComPtr<IWorkspaceVisualReviewCpp>;

/// The tables in which a workspace keeps the errors that validation found, one for each shape.
struct IWorkspaceValidation : IUnknown {
  static constexpr GUID kId = "{5DA08FB3-1DB7-439D-B916-01ACF26365C9}"_guid;

  virtual HRESULT get_ErrorTable(qeltValidationErrorType type, ITable** table) = 0;
};
using IWorkspaceValidationPtr = ComPtr<IWorkspaceValidation>;

}  // namespace morvath
