#pragma once

// Who the user is: as a hosting server, a portal, a database or the operating system says.

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IPropertySet;
struct IServerEnvironment;
struct ITable;

namespace KivCoreUtil {

/// Stands for a user who can't be identified.
inline constexpr char16_t kAnonymousUser[] = u"Qelt_Anonymous";

/// True also for an empty name.
bool IsUserAnonymous(TextView user);

/// "user@realm", unless the name has a realm already or there is none.
HRESULT GetQualifiedUserName(TextView user, TextView realm, BSTR* qualified);

/// The name to record as the creator or editor of the table's rows; null when a server has none.
HRESULT GetLoggedInUsername(ITable* table, BSTR* user);

/// The qualified name of the request's user; empty when nobody is signed in.
HRESULT GetLoggedInServerUsername(IServerEnvironment* environment, BSTR* user);

/// The name without a realm; null when nobody is signed in.
HRESULT GetLoggedInPortalUserName(BSTR* user);

/// Qualifies the name with the realm of an in-process connection.
HRESULT GetInProcLoggedInUser(IPropertySet* connection, TextView user, BSTR* qualified);

/// S_FALSE and null when there is none.
HRESULT GetRealmFromServerEnv(IServerEnvironment* environment, BSTR* realm);
HRESULT SetRealmInServerEnv(TextView realm);

}  // namespace KivCoreUtil

}  // namespace morvath
