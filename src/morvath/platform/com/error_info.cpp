#include "morvath/platform/com/error_info.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_texts.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {
namespace {

/// Nobody says when a failure has been dealt with, so the oldest links are dropped beyond this.
constexpr size_t kLongestChain = 16;

/// The calling thread's error information, counted. It is looked at before every step that reads
/// ahead of a query, so it is a plain pointer. It keeps the general model of such variables: a
/// model that asks the loader for room at the start would take the room of every one of the
/// library's, which a library opened after the program started does not have. `ThreadEnd` lets go
/// of it.
thread_local IErrorInfo* threadError = nullptr;

/// Lets go of the thread's error information when the thread ends.
struct ThreadEnd {
  ~ThreadEnd() { IErrorInfoPtr::Adopt(std::exchange(threadError, nullptr)); }
  bool armed = false;
};
thread_local ThreadEnd threadEnd;

/// Gives the thread `error` as its information, and lets go of what it held.
void HoldThreadError(IErrorInfoPtr error) {
  threadEnd.armed = true;  // so that it is made, and so ends with the thread
  IErrorInfoPtr::Adopt(std::exchange(threadError, error.Detach()));
}

struct Link {
  HRESULT code = E_FAIL;
  GUID iid{};
  std::u16string description;
};

class SingleError final : public Implements<IErrorInfo, ICreateErrorInfo> {
 public:
  explicit SingleError(Link link = {}) : link_(std::move(link)) {}

  HRESULT GetGUID(GUID* iid) override { return Answer(iid, link_.iid); }
  HRESULT GetDescription(BSTR* text) override { return Answer(text, link_.description); }

  HRESULT SetGUID(const GUID& iid) override {
    link_.iid = iid;
    return S_OK;
  }

  HRESULT SetDescription(TextView description) override {
    link_.description = description;
    return S_OK;
  }

 private:
  Link link_;
};

/// One or more links, the latest first. It never changes, so a reader may keep it.
class ChainedError final : public Implements<IErrorInfo, IErrorCollection, IErrorRecords> {
 public:
  explicit ChainedError(std::vector<Link> links) : links_(std::move(links)) {}

  const std::vector<Link>& Links() const { return links_; }

  HRESULT GetGUID(GUID* iid) override { return Answer(iid, links_.front().iid); }
  HRESULT GetDescription(BSTR* text) override { return get_ErrorDescription(0, text); }
  HRESULT get_ErrorCount(int32_t* count) override { return Answer(count, std::ssize(links_)); }
  HRESULT GetRecordCount(uint32_t* count) override { return Answer(count, links_.size()); }

  HRESULT get_ErrorDescription(int32_t index, BSTR* text) override {
    RETURN_IF_FAILED(ClearOut(text));
    if (index < 0 || index >= std::ssize(links_)) return E_INVALIDARG;
    return Answer(text, links_[index].description);
  }

  HRESULT GetErrorInfo(uint32_t index, uint32_t /*locale*/, IErrorInfo** record) override {
    RETURN_IF_FAILED(ClearOut(record));
    if (index >= links_.size()) return E_INVALIDARG;
    return Answer(record, MakeObject<SingleError>(links_[index]));
  }

 private:
  const std::vector<Link> links_;
};

std::vector<Link> LinksOf(IErrorInfo* error) {
  if (!error) return {};
  if (const auto* chained = ImplementationOf<ChainedError>(error)) return chained->Links();

  Link link;
  BString description;
  error->GetGUID(&link.iid);
  error->GetDescription(&description);
  link.description = TextView(description);
  return {link};
}

std::u16string StandardDescription(HRESULT code) {
  if (const char16_t* text = FindErrorText(code)) return text;
  if (SUCCEEDED(code)) return u"The operation succeeded.";
  return Format(u"The operation failed with the code 0x%08X.", static_cast<uint32_t>(code));
}

class ErrorChain final : public Implements<IErrorChain> {
 public:
  HRESULT GetDescription(HRESULT code, BSTR* description) override {
    return Answer(description, StandardDescription(code));
  }

  HRESULT ChainError(HRESULT code, const GUID& iid, TextView description) override {
    if (SUCCEEDED(code)) return code;

    Link link{code, iid,
              description.empty() ? StandardDescription(code) : std::u16string(description)};
    std::vector<Link> links = LinksOf(threadError);
    if (!links.empty() && links.front().code == code && description.empty()) {
      // The failure is passing through, and what is known of it says more than the standard text.
      return code;
    }
    links.insert(links.begin(), std::move(link));
    links.resize(std::min(links.size(), kLongestChain));
    HoldThreadError(MakeObject<ChainedError>(std::move(links)));
    return code;
  }
};

const auto kRegistered = RegisterClass<ErrorChain>(kErrorChainClass);

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** error) {
  return Answer(error, MakeObject<SingleError>());
}

HRESULT SetErrorInfo(uint32_t /*reserved*/, IErrorInfo* error) {
  HoldThreadError(IErrorInfoPtr(error));
  return S_OK;
}

HRESULT GetErrorInfo(uint32_t /*reserved*/, IErrorInfo** error) {
  RETURN_IF_FAILED(ClearOut(error));
  *error = std::exchange(threadError, nullptr);
  return *error ? S_OK : S_FALSE;
}

bool HasErrorInfo() { return threadError != nullptr; }

HRESULT ReportError(HRESULT code, const GUID& iid, TextView description) {
  const auto chain = CreateObject<IErrorChain>(kErrorChainClass);
  return chain ? chain->ChainError(code, iid, description) : code;
}

}  // namespace morvath
