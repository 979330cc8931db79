#pragma once

#include <cstdint>
#include <ios>
#include <memory>
#include <utility>
#include <vector>

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::KivCallStackLogger {

/// One logged call. It owns the items of the calls made inside it.
class LogItem {
 public:
  using Attribute = std::pair<String, String>;
  using Children = std::vector<std::shared_ptr<LogItem>>;

  explicit LogItem(TextView name) : name_(name) {}

  const String& GetName() const { return name_; }

  std::weak_ptr<LogItem> GetParent() const { return parent_; }
  void SetParent(std::weak_ptr<LogItem> parent) { parent_ = std::move(parent); }

  const Children& GetChildren() const { return children_; }
  /// Null is ignored.
  void AddChild(std::shared_ptr<LogItem> child);
  void RemoveChildren() { children_.clear(); }
  bool IsFirstChild() const;

  /// The depth of the call; 0 at the top level of its thread.
  int16_t GetIndentation() const { return indentation_; }
  void SetIndentation(int16_t indentation) { indentation_ = indentation; }

  /// Where the item's open text begins.
  std::streampos GetFilePosition() const { return filePosition_; }
  void SetFilePosition(std::streampos position) { filePosition_ = position; }

  /// The nanoseconds that the logger itself spent on this item and its descendants.
  int64_t GetTimeForLogging() const { return timeForLogging_; }
  void SetTimeForLogging(int64_t nanoseconds) { timeForLogging_ = nanoseconds; }

  /// In the order of their insertion. A name may occur twice, and then means the first.
  const std::vector<Attribute>& GetAttributes() const { return attributes_; }
  void AddAttribute(TextView name, TextView value) { attributes_.emplace_back(name, value); }
  bool GetAttribute(TextView name, String& value) const;
  /// Adds the attribute when it is missing.
  void UpdateAttribute(TextView name, TextView value);

 private:
  String name_;
  std::vector<Attribute> attributes_;
  Children children_;
  std::weak_ptr<LogItem> parent_;
  int16_t indentation_ = 0;
  std::streampos filePosition_ = 0;
  int64_t timeForLogging_ = 0;
};

}  // namespace morvath::KivCallStackLogger
