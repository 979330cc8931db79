#pragma once

#include "morvath/platform/com/hresult.h"

namespace morvath {

/// There is no current record.
inline constexpr HRESULT kErrorDaoNoCurrentRecord = AsResult(0x800A0BCD);
/// There is not enough space on the disk.
inline constexpr HRESULT kErrorDaoDiskFull = AsResult(0x800A0BD2);
/// The permission that this needs is missing.
inline constexpr HRESULT kErrorDaoNoPermission = AsResult(0x800A0BD9);
/// The file is in use.
inline constexpr HRESULT kErrorDaoFileInUse = AsResult(0x800A0BE5);
/// The operation is not valid on this object now.
inline constexpr HRESULT kErrorDaoInvalidOperation = AsResult(0x800A0C93);
/// The collection has no such item.
inline constexpr HRESULT kErrorDaoItemNotFound = AsResult(0x800A0CC1);

}  // namespace morvath
