# The outside libraries. scripts/packages.txt names the Debian packages that hold them.

find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(Boost REQUIRED COMPONENTS regex)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_library(GEOS_LIBRARY geos_c REQUIRED)
find_library(PROJ_LIBRARY proj REQUIRED)
find_library(ROARING_LIBRARY roaring REQUIRED)
find_library(SIMDJSON_LIBRARY simdjson REQUIRED)
find_library(PUGIXML_LIBRARY pugixml REQUIRED)

# Tests and benchmarks link these too, as their independent witnesses and yardsticks.
add_library(morvath_dependencies INTERFACE)
target_link_libraries(morvath_dependencies INTERFACE
    Threads::Threads SQLite::SQLite3 ICU::uc ICU::i18n ${Boost_REGEX_LIBRARY_RELEASE}
    OpenSSL::Crypto ${GEOS_LIBRARY} ${PROJ_LIBRARY} ${ROARING_LIBRARY} ${SIMDJSON_LIBRARY}
    ${PUGIXML_LIBRARY})
