#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "morvath/platform/framework/text/string.h"

// What the enterprise-database client knows about a connection before it is made.
//
// An instance reads "wyx:product:address" for a direct connection, where the address may be left to
// the server's name. Any other instance, such as a port, names a service in between.

namespace morvath {

enum QW_ConnectionType : int32_t {
  QW_CONNECTION_SERVICE = 0,
  QW_CONNECTION_DB2 = 1,
  QW_CONNECTION_DB2_ZOS = 2,
  QW_CONNECTION_INFORMIX = 3,
  QW_CONNECTION_ORACLE = 4,
  QW_CONNECTION_POSTGRESQL = 5,
  QW_CONNECTION_SQLSERVER = 6,
};

enum QW_ConnectionProperty : int32_t {
  /// The address as the database's own client wants it; empty unless the connection is direct.
  QW_PROPERTY_SERVER_INSTANCE = 14,
};

struct QW_ConnectionInfo {
  QW_ConnectionType type = QW_CONNECTION_SERVICE;
  String serverInstance;
};

std::unique_ptr<QW_ConnectionInfo> QW_connectioninfo_create();

/// False for an instance that claims to be direct, but names no known product. Neither the
/// database nor the login has a bearing on what can be asked here, so they are not kept.
bool QW_connectioninfo_set_connection_stringsW(QW_ConnectionInfo& info, TextView server,
                                               TextView instance, TextView database, TextView user,
                                               TextView password);
QW_ConnectionType QW_connectioninfo_get_connection_type(const QW_ConnectionInfo& info);

// 0 and empty for a property without a value.
int32_t QW_connectioninfo_get_max_property_len(const QW_ConnectionInfo& info,
                                               QW_ConnectionProperty property);
String QW_connectioninfo_get_propertyW(const QW_ConnectionInfo& info,
                                       QW_ConnectionProperty property);

/// What the client knows of a configured instance.
struct QW_InstanceConfiguration {
  /// The enterprise numbering of database kinds; -1 unknown.
  int32_t databaseId = -1;
};

/// The answer of a client call that has nobody to ask.
inline constexpr int32_t QW_ERR_NOT_AVAILABLE = -1;

/// 0 when the instance's configuration was read. No client that reaches a server is part of this
/// platform, so every instance is answered QW_ERR_NOT_AVAILABLE.
int32_t QW_instance_configuration(std::string_view server, std::string_view instance,
                                  QW_InstanceConfiguration& configuration);

/// The name of the client software for a direct connection; null for any other type.
const char16_t* QW_ClientNameOf(QW_ConnectionType type);

}  // namespace morvath
