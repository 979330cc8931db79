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
/// numbers must fit in 64 bits. A byte-order mark is skipped. `readableAfter` tells how many bytes
/// behind the text may be read; with as many as the parser reads beyond a text, it reads the text
/// where it stands rather than a copy.
HRESULT ParseJson(std::string_view utf8, const GUID& iid, ParsedJson& parsed,
                  size_t readableAfter = 0);

/// The bytes behind a text that `ParseJson` may read.
inline size_t ReadableAfter(const std::string& utf8) { return utf8.capacity() - utf8.size(); }

/// The UTF-8 of a text for `ParseJson`, with the room behind it that the parser reads. A lone
/// surrogate, which stands for no character, is refused as `ParseJson` refuses bytes that are not
/// UTF-8, with its line and position, rather than read as U+FFFD.
HRESULT JsonUtf8(TextView json, const GUID& iid, std::string& utf8);

}  // namespace morvath
