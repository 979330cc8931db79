#pragma once

// What the declaration of an interface needs.

#include <cstdint>

#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/com_ptr.h"
#include "morvath/platform/com/guid.h"
#include "morvath/platform/com/hresult.h"
#include "morvath/platform/com/text_view.h"
#include "morvath/platform/com/unknown.h"
