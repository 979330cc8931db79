#include "morvath/core/logging/call_stack_item.h"

#include <algorithm>

namespace morvath::KivCallStackLogger {
namespace {

template <class Attributes>
auto FindAttribute(Attributes& attributes, TextView name) {
  return std::ranges::find_if(attributes,
                              [&](auto& each) { return name.compare(each.first) == 0; });
}

}  // namespace

void LogItem::AddChild(std::shared_ptr<LogItem> child) {
  if (child) children_.push_back(std::move(child));
}

bool LogItem::IsFirstChild() const {
  const std::shared_ptr<LogItem> parent = parent_.lock();
  return parent && !parent->children_.empty() && parent->children_.front().get() == this;
}

bool LogItem::GetAttribute(TextView name, String& value) const {
  const auto attribute = FindAttribute(attributes_, name);
  if (attribute == attributes_.end()) return false;
  value = attribute->second;
  return true;
}

void LogItem::UpdateAttribute(TextView name, TextView value) {
  const auto attribute = FindAttribute(attributes_, name);
  if (attribute == attributes_.end()) return AddAttribute(name, value);
  attribute->second = value;
}

}  // namespace morvath::KivCallStackLogger
