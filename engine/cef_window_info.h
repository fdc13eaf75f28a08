#pragma once

// How the engine places a new browser's window: its styles, its rectangle inside the parent
// window and how it is drawn. The engine fills `window` with the browser window it created.

#include <cstdint>

#include "engine/cef_string_types.h"
#include "engine/cef_struct_base.h"
#include "platform/platform.h"

extern "C" {

struct cef_window_info_t {
  // Extended window styles (platform::WS_EX_*).
  std::uint32_t ex_style;
  cef_string_t window_name;
  // Window styles (platform::WS_*). A popup without WS_VISIBLE is created hidden.
  std::uint32_t style;
  // The rectangle in the parent window's client coordinates.
  std::int32_t x;
  std::int32_t y;
  std::int32_t width;
  std::int32_t height;
  platform::Window parent_window;
  std::uint32_t menu;
  // The browser paints off-screen through the client's render handler instead of into a window.
  bool window_rendering_disabled;
  // Off-screen painting keeps the page's transparency.
  bool transparent_painting;
  // The browser's own window, filled by the engine.
  platform::Window window;
};

}  // extern "C"

struct CefWindowInfoTraits {
  using struct_type = cef_window_info_t;

  // This record has no size value: a new one is all zero.
  static void Init(struct_type&) {}

  static constexpr cef_string_t struct_type::*STRING_FIELDS[] = {&struct_type::window_name};
};

using CefWindowInfo = CefStructBase<CefWindowInfoTraits>;
