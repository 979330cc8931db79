#include "morvath/platform/os/settings_key.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <string_view>
#include <vector>

#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/os/file_system_util.h"
#include "morvath/platform/os/folders.h"
#include "morvath/platform/os/mutex.h"

namespace morvath {
namespace {

// A backslash and the letter stand for the character below it.
constexpr std::string_view kEscapeLetters = "\\\"nr";
constexpr std::string_view kEscapedCharacters = "\\\"\n\r";

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") + 1 - first);
}

bool SameName(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  return std::ranges::equal(a, b, {}, lower, lower);
}

/// A name must not be able to forge a line or be taken for a key or a comment.
bool IsStorable(std::string_view name) {
  return !name.empty() && name == Trimmed(name) &&
         name.find_first_of("\n\r=[]#") == std::string_view::npos;
}

std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    const size_t escape = kEscapedCharacters.find(c);
    if (escape != std::string_view::npos) quoted += '\\';
    quoted += escape != std::string_view::npos ? kEscapeLetters[escape] : c;
  }
  return quoted + '"';
}

std::string Unescaped(std::string_view text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool mayEscape = text[i] == '\\' && i + 1 < text.size();
    const size_t escape = mayEscape ? kEscapeLetters.find(text[i + 1]) : std::string_view::npos;
    plain += escape != std::string_view::npos ? kEscapedCharacters[escape] : text[i];
    if (escape != std::string_view::npos) ++i;
  }
  return plain;
}

SettingValue ParseValue(std::string_view written) {
  if (written.size() >= 2 && written.front() == '"' && written.back() == '"') {
    return FromUtf8(Unescaped(written.substr(1, written.size() - 2)));
  }
  const bool isHex = written.starts_with("0x");
  const char* end = written.data() + written.size();
  int64_t number = 0;
  const auto parsed = std::from_chars(written.data() + 2 * isHex, end, number, isHex ? 16 : 10);
  if (parsed.ec == std::errc() && parsed.ptr == end && number >= INT32_MIN &&
      number <= UINT32_MAX) {
    return static_cast<uint32_t>(number);
  }
  return OtherSetting();
}

/// The settings file, line by line.
class SettingsText {
 public:
  explicit SettingsText(const std::string& text) {
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines_.push_back(line);
  }

  bool HasKey(std::string_view key) const { return FindKey(key) < lines_.size(); }

  void AddKey(const std::string& key) {
    if (HasKey(key)) return;
    if (!lines_.empty()) lines_.emplace_back();
    lines_.push_back("[" + key + "]");
  }

  std::optional<SettingValue> Get(std::string_view key, std::string_view name) const {
    const auto [line, found] = FindValue(key, name);
    if (!found) return std::nullopt;
    return ParseValue(Trimmed(std::string_view(lines_[line]).substr(lines_[line].find('=') + 1)));
  }

  void Set(const std::string& key, const std::string& name,
           const std::optional<std::string>& written) {
    AddKey(key);
    const auto [line, found] = FindValue(key, name);
    if (found) lines_.erase(lines_.begin() + line);
    if (written) lines_.insert(lines_.begin() + line, name + " = " + *written);
  }

  std::string Joined() const {
    std::string text;
    for (const std::string& line : lines_) text += line + '\n';
    return text;
  }

 private:
  size_t FindKey(std::string_view key) const {
    const std::string heading = "[" + std::string(key) + "]";
    const auto isHeading = [&](std::string_view line) { return SameName(Trimmed(line), heading); };
    return std::ranges::find_if(lines_, isHeading) - lines_.begin();
  }

  /// The value's line and true, or the line where it would go and false.
  std::pair<size_t, bool> FindValue(std::string_view key, std::string_view name) const {
    size_t end = FindKey(key) + 1;
    for (size_t i = end; i < lines_.size(); ++i) {
      const std::string_view line = Trimmed(lines_[i]);
      if (line.starts_with('[')) break;
      const size_t equals = line.find('=');
      if (equals == std::string_view::npos) continue;
      if (SameName(Trimmed(line.substr(0, equals)), name)) return {i, true};
      end = i + 1;
    }
    return {end, false};
  }

  std::vector<std::string> lines_;
};

/// A file that does not exist is empty; one that can't be read must not be taken for empty.
bool ReadSettings(const FileSystemPath& folder, std::string* text) {
  return !folder.IsEmpty() && (FileSystemUtil::ReadWholeFile(folder / u"settings.ini", text) ||
                               FileSystemUtil::GetError() == kFileNotFound);
}

/// Applies `change` to the stored settings, and answers their new text.
template <typename Change>
std::optional<std::string> ChangeSettings(Change change) {
  const FileSystemPath folder = QeltOSDir::GetConfigDir();
  PumMutex writers(false, folder);
  std::string text;
  if (!FileSystemUtil::CreateFolder(folder, 0700) || !writers.Wait() ||
      !ReadSettings(folder, &text)) {
    return std::nullopt;
  }
  SettingsText settings(text);
  change(settings);
  text = settings.Joined();
  if (!FileSystemUtil::WriteWholeFile(folder / u"settings.ini", text)) return std::nullopt;
  return text;
}

template <typename Kind>
std::optional<Kind> IfOfKind(const std::optional<SettingValue>& value) {
  if (!value || !std::holds_alternative<Kind>(*value)) return std::nullopt;
  return std::get<Kind>(*value);
}

}  // namespace

bool CRegKey::Open(TextView key) {
  Close();
  const std::string name = ToUtf8(key);
  if (!IsStorable(name) || !ReadSettings(QeltOSDir::GetConfigDir(), &fileText_)) return false;
  if (!SettingsText(fileText_).HasKey(name)) return false;
  key_ = name;
  return true;
}

bool CRegKey::Create(TextView key) {
  if (Open(key)) return true;
  const std::string name = ToUtf8(key);
  return IsStorable(name) &&
         ChangeSettings([&](SettingsText& settings) { settings.AddKey(name); }) && Open(key);
}

void CRegKey::Close() {
  key_.clear();
  fileText_.clear();
}

std::optional<SettingValue> CRegKey::QueryValue(TextView name) const {
  if (key_.empty()) return std::nullopt;
  return SettingsText(fileText_).Get(key_, ToUtf8(name));
}

std::optional<uint32_t> CRegKey::QueryDWORDValue(TextView name) const {
  return IfOfKind<uint32_t>(QueryValue(name));
}

std::optional<String> CRegKey::QueryStringValue(TextView name) const {
  return IfOfKind<String>(QueryValue(name));
}

bool CRegKey::SetDWORDValue(TextView name, uint32_t number) {
  return Store(name, std::to_string(number));
}

bool CRegKey::SetStringValue(TextView name, TextView text) {
  return Store(name, Quoted(ToUtf8(text)));
}

bool CRegKey::DeleteValue(TextView name) { return Store(name, std::nullopt); }

bool CRegKey::Store(TextView name, const std::optional<std::string>& written) {
  const std::string valueName = ToUtf8(name);
  if (key_.empty() || !IsStorable(valueName)) return false;

  const auto changed =
      ChangeSettings([&](SettingsText& settings) { settings.Set(key_, valueName, written); });
  if (changed) fileText_ = *changed;
  return changed.has_value();
}

}  // namespace morvath
