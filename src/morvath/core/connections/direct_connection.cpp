/*
 * Feeds the server, instance and database of an enterprise connection to a `QW_connectioninfo`,
 * which works out the database client and the server instance. Those answers, the database and the
 * login then make up the new property set.
 */
#include "morvath/core/connections/direct_connection.h"

#include "morvath/core/values/property_sets.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/services/enterprise_connection.h"

namespace morvath::KivCoreUtil {

HRESULT ToSqlConnectionProperty(IPropertySet* enterprise, IPropertySet** direct) {
  if (FAILED(ClearOut(direct)) || !enterprise) return E_POINTER;
  const auto read = [enterprise](TextView name) {
    return String(Trim(TextOf(PropertyOf(enterprise, name))));
  };
  const String database = read(u"DATABASE");
  // Any mode other than "OSA", even a missing one, becomes "DBMS" below.
  const bool byOperatingSystem = EqualsNoCase(read(u"AUTHENTICATION_MODE"), u"OSA");

  const auto info = QW_connectioninfo_create();
  if (!QW_connectioninfo_set_connection_stringsW(*info, read(u"SERVER"), read(u"INSTANCE"),
                                                 database, u"", u"")) {
    return E_FAIL;
  }
  const char16_t* client = QW_ClientNameOf(QW_connectioninfo_get_connection_type(*info));
  if (!client || QW_connectioninfo_get_max_property_len(*info, QW_PROPERTY_SERVER_INSTANCE) <= 0) {
    return E_FAIL;
  }

  const IPropertySetPtr properties = MakePropertySet({
      {u"DBCLIENT", client},
      {u"SERVERINSTANCE", QW_connectioninfo_get_propertyW(*info, QW_PROPERTY_SERVER_INSTANCE)},
      {u"DATABASE", database},
      {u"AUTHENTICATION_MODE", byOperatingSystem ? u"OSA" : u"DBMS"},
  });
  if (!properties) return E_OUTOFMEMORY;
  // With operating system authentication `login` stays empty, so neither property is set.
  // Otherwise each is copied as stored, without the trimming that `read` does, and one that is
  // empty is left out.
  for (const char16_t* name : {u"USER", u"PASSWORD"}) {
    const Variant login = byOperatingSystem ? Variant() : PropertyOf(enterprise, name);
    if (!login.IsEmpty()) RETURN_IF_FAILED(properties->SetProperty(name, login));
  }
  return Answer(direct, properties);
}

}  // namespace morvath::KivCoreUtil
