#pragma once

#include <memory>
#include <vector>

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/sql/dialect/format_helper.h"

namespace morvath {

/// The helper, or the neutral dialect for a null one.
SqlFormatHelper& DialectOf(SqlFormatHelper* helper);

/// Appends the pieces of one node, and remembers whether all of them could be written.
///
///     return SqlWriter(out, qualify, helper).Text(u"NOT(").Part(left).Text(u")").Succeeded();
class SqlWriter {
 public:
  SqlWriter(String& out, bool qualify, SqlFormatHelper* helper)
      : out_(out), qualify_(qualify), helper_(helper) {}

  SqlFormatHelper& Dialect() const { return DialectOf(helper_); }

  /// Keeps a blank between "-" and "-", and between "/" and "*", which would start a comment.
  SqlWriter& Text(const char16_t* text);
  SqlWriter& Text(TextView text);
  /// One part of a name, in quotes when it needs them.
  SqlWriter& Name(TextView name);

  /// A node or a statement. A missing one fails the write.
  template <class Node>
  SqlWriter& Part(const std::unique_ptr<Node>& part) {
    if (!part || !part->Write(out_, qualify_, helper_)) Fail();
    return *this;
  }
  /// Writes nothing when the part is missing.
  template <class Node>
  SqlWriter& Optional(const char16_t* before, const std::unique_ptr<Node>& part,
                      const char16_t* after = u"") {
    return part ? Text(before).Part(part).Text(after) : *this;
  }
  /// The items, with commas between them.
  template <class Node>
  SqlWriter& List(const std::vector<std::unique_ptr<Node>>& items) {
    for (size_t i = 0; i < items.size(); ++i) Text(i == 0 ? u"" : u",").Part(items[i]);
    return *this;
  }

  /// A node's text, which is not appended.
  template <class Node>
  String TextOf(const Node& node) {
    String text;
    if (!node.Write(text, qualify_, helper_)) Fail();
    return text;
  }

  void Fail() { succeeded_ = false; }
  bool Succeeded() const { return succeeded_; }

 private:
  String& out_;
  bool qualify_;
  SqlFormatHelper* helper_;
  bool succeeded_ = true;
};

}  // namespace morvath
