/*
 * Turns an instance text into a connection type and the address for that database's client, then
 * answers questions from the result. The setter fills the info and the getters only read it. One
 * product table serves both directions, from name to type while parsing and from type to client
 * name afterwards.
 */
#include "morvath/platform/services/enterprise_connection.h"

#include "morvath/platform/framework/text/case_folding.h"

namespace morvath {
namespace {

constexpr TextView kDirectPrefix = u"wyx:";

struct Product {
  const char16_t* name;
  QW_ConnectionType type;
};

/// The first name of each type is its client's.
constexpr Product kProducts[] = {
    {u"db2", QW_CONNECTION_DB2},
    {u"db2zos", QW_CONNECTION_DB2_ZOS},
    {u"informix", QW_CONNECTION_INFORMIX},
    {u"oracle11g", QW_CONNECTION_ORACLE},
    {u"oracle", QW_CONNECTION_ORACLE},
    {u"postgresql", QW_CONNECTION_POSTGRESQL},
    {u"sqlserver", QW_CONNECTION_SQLSERVER},
};

}  // namespace

std::unique_ptr<QW_ConnectionInfo> QW_connectioninfo_create() {
  return std::make_unique<QW_ConnectionInfo>();
}

bool QW_connectioninfo_set_connection_stringsW(QW_ConnectionInfo& info, TextView server,
                                               TextView instance, TextView, TextView, TextView) {
  // Starting from the defaults means that a refused instance leaves nothing of an earlier call
  // behind.
  info = {};
  if (!StartsWithNoCase(instance, kDirectPrefix)) return true;

  const TextView rest = instance.substr(kDirectPrefix.size());
  // Only the first colon after the prefix separates, so "wyx:sqlserver:host:1433" keeps
  // "host:1433" as its address. Without a colon the whole rest is the product, and "wyx:oracle"
  // and "wyx:oracle:" both fall back to the server's name.
  const size_t colon = rest.find(u':');
  const TextView address = colon == rest.npos ? TextView() : TextView(rest.substr(colon + 1));
  for (const Product& product : kProducts) {
    if (!EqualsNoCase(rest.substr(0, colon), product.name)) continue;
    info = {product.type, address.empty() ? server : address};
    return true;
  }
  return false;
}

QW_ConnectionType QW_connectioninfo_get_connection_type(const QW_ConnectionInfo& info) {
  return info.type;
}

int32_t QW_connectioninfo_get_max_property_len(const QW_ConnectionInfo& info,
                                               QW_ConnectionProperty property) {
  return QW_connectioninfo_get_propertyW(info, property).GetLength();
}

String QW_connectioninfo_get_propertyW(const QW_ConnectionInfo& info,
                                       QW_ConnectionProperty property) {
  return property == QW_PROPERTY_SERVER_INSTANCE ? info.serverInstance : String();
}

// The table is searched from the top, so the Oracle type gives "oracle11g" and not "oracle".
const char16_t* QW_ClientNameOf(QW_ConnectionType type) {
  for (const Product& product : kProducts) {
    if (product.type == type) return product.name;
  }
  return nullptr;
}

int32_t QW_instance_configuration(std::string_view, std::string_view,
                                  QW_InstanceConfiguration& configuration) {
  // The caller's old values are cleared even though the call fails, so databaseId reads -1.
  configuration = {};
  return QW_ERR_NOT_AVAILABLE;
}

}  // namespace morvath
