#pragma once

#include <simdjson.h>

#include <memory>
#include <string>
#include <string_view>

#include "morvath/platform/com/interface.h"
#include "morvath/platform/com/text_view.h"

namespace morvath {

/// How deeply objects and arrays may be nested in a text.
inline constexpr int kJsonDepthLimit = 100;

/// A value in a parsed text, which it keeps alive.
struct ParsedJson {
  std::shared_ptr<const simdjson::dom::document> document;
  simdjson::dom::element element;
};

/// A failure is chained as `kErrorInvalidJson` of the interface, with its line and position. Whole
/// numbers must fit in 64 bits. A byte-order mark is skipped.
HRESULT ParseJson(std::string_view utf8, const GUID& iid, ParsedJson& parsed);

/// The UTF-8 of a text for `ParseJson`. A lone surrogate, which stands for no character, is
/// refused as `ParseJson` refuses bytes that are not UTF-8, with its line and position, rather than
/// read as U+FFFD.
HRESULT JsonUtf8(TextView json, const GUID& iid, std::string& utf8);

}  // namespace morvath
