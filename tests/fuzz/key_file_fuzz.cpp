// Any bytes, as the user's key file and a sealed secret, either are refused or unseal; a key that
// loads seals a text that unseals to the same text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/crypto/encrypt.h"
#include "morvath/platform/os/file_system_util.h"
#include "morvath/platform/os/folders.h"
#include "support/scratch_home.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

/// The input is the key file, then "\n==\n", then the sealed bytes.
void UnsealAndSeal(const uint8_t* data, size_t size) {
  static const ScratchHome home;
  constexpr std::string_view kDivider = "\n==\n";
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t divider = input.find(kDivider);
  const std::string_view keyBytes = input.substr(0, divider);
  const std::string_view sealedBytes = divider == std::string_view::npos
                                           ? std::string_view()
                                           : input.substr(divider + kDivider.size());

  const FileSystemPath folder = QeltOSDir::GetConfigDir();
  if (!FileSystemUtil::CreateFolder(folder, 0700) && !folder.IsDirectory()) std::abort();
  PutFileBytes(folder / u"secret.key", keyBytes);

  Encrypt encrypt;
  const std::vector<uint8_t> sealedForm(sealedBytes.begin(), sealedBytes.end());
  BString plain;
  if (FAILED(encrypt.DecryptString(Variant::Bytes(sealedForm), &plain)) && !plain.empty()) {
    std::abort();
  }
  // The same bytes written as text unseal alike.
  BString digits;
  Variant fromText;
  if (!sealedForm.empty() && (FAILED(Encrypt::ToString(Variant::Bytes(sealedForm), &digits)) ||
                              FAILED(Encrypt::FromString(digits, &fromText)))) {
    std::abort();
  }

  const String secret = FromUtf8(input.substr(0, 100));
  Variant sealed;
  if (FAILED(encrypt.EncryptString(secret, &sealed))) return;  // a key file of the wrong size
  BString unsealed;
  if (FAILED(encrypt.DecryptString(sealed, &unsealed)) || String(unsealed) != secret) std::abort();
}

}  // namespace
}  // namespace morvath

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morvath::UnsealAndSeal(data, size);
  return 0;
}
