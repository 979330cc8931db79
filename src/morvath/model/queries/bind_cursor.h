#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct ICursor;
struct IQueryFilter;

/// A statement with parameters, prepared once and run again and again with new values.
struct IBindCursorImpl : IUnknown {
  static constexpr GUID kId = "{85C61265-D316-48B0-81A5-1910237C4AB4}"_guid;

  /// Gives a parameter its value. A parameter is named as the statement names it (":toGlobalID"),
  /// or by its position from 1 ("1") when the statement marks its parameters by place.
  virtual HRESULT Bind(TextView parameter, const VARIANT& value) = 0;
  virtual HRESULT Execute() = 0;
  /// The rows of the last execution.
  virtual HRESULT get_Cursor(ICursor** cursor) = 0;
  /// Ends the last execution and forgets the values bound, so that the statement can run again.
  virtual HRESULT Reset() = 0;
};
using IBindCursorImplPtr = ComPtr<IBindCursorImpl>;

/// Answered by a table whose storage can prepare a search once and run it for many values. The
/// filter's where clause marks its parameters by place ("?") or by name (":globalID").
struct ITableBindCursor : IUnknown {
  static constexpr GUID kId = "{F3721E01-B266-413C-8FB4-F8AA83A1CF35}"_guid;

  /// `prepared` answers IBindCursorImpl.
  virtual HRESULT PrepareBindCursor(IQueryFilter* filter, VARIANT_BOOL recycling,
                                    IUnknown** prepared) = 0;
};
using ITableBindCursorPtr = ComPtr<ITableBindCursor>;

}  // namespace morvath
