#pragma once

#include "morvath/model/classes/attachments.h"

namespace morvath {

/// What a class has found out about its attachments.
struct ClassAttachments {
  IAttachmentManagerPtr manager;  ///< made on demand
  bool infoRead = false;
  bool hasAttachments = false;
  bool isAttachmentTable = false;
};

}  // namespace morvath
