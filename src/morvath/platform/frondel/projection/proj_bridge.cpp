/*
 * Wraps the C interface of PROJ in shared pointers and gives each thread a context and a cache of
 * objects. Failures come back as null, with PROJ's own logging switched off, and callers turn them
 * into exceptions.
 */
#include "morvath/platform/frondel/projection/proj_bridge.h"

#include <cstdlib>
#include <string_view>
#include <unordered_map>

namespace morvath::QELT::Frondel::Proj {
namespace {

constexpr size_t kMostCached = 512;

struct Session {
  Session() { proj_log_level(handle, PJ_LOG_NONE); }
  Session(const Session&) = delete;
  ~Session() {
    // The objects refer to the context, so they must go before it.
    objects.clear();
    proj_context_destroy(handle);
  }

  PJ_CONTEXT* handle = proj_context_create();
  std::unordered_map<std::string, Object> objects;
};

Session& session() {
  thread_local Session own;
  return own;
}

}  // namespace

PJ_CONTEXT* context() { return session().handle; }

Object own(PJ* object) { return object ? Object(object, proj_destroy) : nullptr; }

Object cached(const std::string& key, const std::function<Object()>& make) {
  auto& objects = session().objects;
  if (const auto found = objects.find(key); found != objects.end()) return found->second;
  // `make` may call `cached` itself, as an operation does for its two systems, so no iterator is
  // held across it.
  Object made = make();
  if (objects.size() >= kMostCached) objects.clear();
  // A null is stored too, which spares repeated tries at something that cannot be made.
  return objects[key] = std::move(made);
}

Object from_code(int32_t code, PJ_CATEGORY category) {
  return own(proj_create_from_database(context(), kAuthority, std::to_string(code).c_str(),
                                       category, false, nullptr));
}

Object from_text(const std::string& text) {
  const char* const options[] = {"STRICT=NO", nullptr};
  return own(proj_create_from_wkt(context(), text.c_str(), options, nullptr, nullptr));
}

int32_t code_of(const PJ& object) {
  const char* authority = proj_get_id_auth_name(&object, 0);
  // The string_view makes this compare characters; two plain pointers would compare addresses.
  if (!authority || authority != std::string_view(kAuthority)) return 0;
  return static_cast<int32_t>(std::strtol(proj_get_id_code(&object, 0), nullptr, 10));
}

std::string name_of(const PJ& object) {
  const char* name = proj_get_name(&object);
  return name ? name : "";
}

std::string text_of(const PJ& object) {
  const char* const options[] = {"MULTILINE=NO", nullptr};
  for (const PJ_WKT_TYPE version : {PJ_WKT1_GDAL, PJ_WKT2_2019}) {
    // PROJ gives null for what a version cannot express, and then the newer one gets its turn.
    if (const char* text = proj_as_wkt(context(), &object, version, options)) return text;
  }
  throw Geometry_exception(Failure::projection, name_of(object) + " has no well-known text.");
}

Object east_first(const Object& object) {
  return object ? own(proj_normalize_for_visualization(context(), object.get())) : nullptr;
}

}  // namespace morvath::QELT::Frondel::Proj
