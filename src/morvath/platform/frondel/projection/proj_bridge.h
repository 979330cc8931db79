#pragma once

// For the sources of this folder alone. An object of PROJ belongs to the thread that made it, so
// what is shared between threads is a definition, and each thread keeps its own objects.

#include <proj.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "morvath/platform/frondel/frondel.h"

namespace morvath::QELT::Frondel::Proj {

inline constexpr char kAuthority[] = "EPSG";

using Object = std::shared_ptr<PJ>;

/// The calling thread's.
PJ_CONTEXT* context();

/// Takes over a result, which may be null.
Object own(PJ* object);

/// The thread's object of that key, made on first use. Null when `make` gives none.
Object cached(const std::string& key, const std::function<Object()>& make);

/// Null when there is no such thing.
Object from_code(int32_t code, PJ_CATEGORY category);
Object from_text(const std::string& text);

/// The object's own EPSG code, or 0.
int32_t code_of(const PJ& object);
std::string name_of(const PJ& object);
/// One line, in the first version of well-known text wherever that can say it.
std::string text_of(const PJ& object);

/// A system, or an operation between systems, with longitude or easting first. Null for null.
Object east_first(const Object& object);

}  // namespace morvath::QELT::Frondel::Proj
