#pragma once

// The font family the backend's own dialogs, message boxes and status panel draw a text in. A
// description names a family (the About dialog's "MS Shell Dlg", a portable "Sans") that may
// have no Chinese glyphs on the system at hand, where the text would show as empty boxes.

#include <string>

#include "platform/win32/windows_api.h"

namespace platform::win32 {

// `family` when the system's font of that name (or the one Windows substitutes for it) has a
// glyph for every character of `text` that is not a control character; otherwise the first
// installed Chinese interface font that has them all: Microsoft YaHei UI, Microsoft YaHei,
// SimSun, then the free Noto Sans CJK SC and WenQuanYi Micro Hei that other systems carry. When
// none has them, `family`. Main thread (it measures on the screen's device context).
std::wstring FamilyWithGlyphs(const std::wstring& family, const std::wstring& text);

}  // namespace platform::win32
