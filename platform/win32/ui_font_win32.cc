// Choosing a family whose glyphs cover a text, through GDI's glyph indices.

#include "platform/win32/ui_font_win32.h"

#include <vector>

namespace platform::win32 {
namespace {

constexpr const wchar_t* CHINESE_FAMILIES[] = {
    L"Microsoft YaHei UI", L"Microsoft YaHei",     L"SimSun",
    L"Noto Sans CJK SC",   L"WenQuanYi Micro Hei",
};

// Whether the font GDI makes for `family` has every glyph of `text`; with `exact`, only when it
// is that family itself and not a stand-in the font mapper chose.
bool Covers(HDC screen, const std::wstring& family, const std::wstring& text, bool exact) {
  HFONT font = ::CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, family.c_str());
  if (font == nullptr) return false;
  HGDIOBJ previous = ::SelectObject(screen, font);
  bool covers = true;
  if (exact) {
    wchar_t face[LF_FACESIZE] = {};
    ::GetTextFaceW(screen, LF_FACESIZE, face);
    covers = ::lstrcmpiW(face, family.c_str()) == 0;
  }
  if (covers && !text.empty()) {
    std::vector<WORD> glyphs(text.size());
    covers = ::GetGlyphIndicesW(screen, text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                                GGI_MARK_NONEXISTING_GLYPHS) != GDI_ERROR;
    for (WORD glyph : glyphs) {
      if (glyph == 0xFFFF) covers = false;
    }
  }
  ::SelectObject(screen, previous);
  ::DeleteObject(font);
  return covers;
}

}  // namespace

std::wstring FamilyWithGlyphs(const std::wstring& family, const std::wstring& text) {
  std::wstring drawn;
  for (wchar_t unit : text) {
    if (unit >= 0x20) drawn += unit;
  }
  HDC screen = ::GetDC(nullptr);
  std::wstring chosen = family;
  if (!Covers(screen, family, drawn, false)) {
    for (const wchar_t* candidate : CHINESE_FAMILIES) {
      if (Covers(screen, candidate, drawn, true)) {
        chosen = candidate;
        break;
      }
    }
  }
  ::ReleaseDC(nullptr, screen);
  return chosen;
}

}  // namespace platform::win32
