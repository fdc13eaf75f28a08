#pragma once

// A browser's client: the object that the engine asks for the handler of each kind of browser
// event. A getter that gives none leaves those events to the engine's own behaviour. The engine
// calls the getters on its own threads and releases each reference it gets.

#include "engine/cef_base.h"
#include "engine/cef_display_handler.h"
#include "engine/cef_drag_handler.h"
#include "engine/cef_find_handler.h"
#include "engine/cef_focus_handler.h"
#include "engine/cef_jsdialog_handler.h"
#include "engine/cef_keyboard_handler.h"
#include "engine/cef_life_span_handler.h"
#include "engine/cef_load_handler.h"
#include "engine/cef_menu_handler.h"
#include "engine/cef_print_handler.h"
#include "engine/cef_ref_ptr.h"
#include "engine/cef_render_handler.h"
#include "engine/cef_request_handler.h"
#include "engine/cef_v8context_handler.h"

class CefClient : public virtual CefBase {
 public:
  // Each getter returns a new reference to the handler of its kind, or none (the default).
  virtual CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler();
  virtual CefRefPtr<CefLoadHandler> GetLoadHandler();
  virtual CefRefPtr<CefRequestHandler> GetRequestHandler();
  virtual CefRefPtr<CefDisplayHandler> GetDisplayHandler();
  virtual CefRefPtr<CefFocusHandler> GetFocusHandler();
  virtual CefRefPtr<CefKeyboardHandler> GetKeyboardHandler();
  virtual CefRefPtr<CefMenuHandler> GetMenuHandler();
  virtual CefRefPtr<CefPrintHandler> GetPrintHandler();
  virtual CefRefPtr<CefFindHandler> GetFindHandler();
  virtual CefRefPtr<CefJSDialogHandler> GetJSDialogHandler();
  virtual CefRefPtr<CefV8ContextHandler> GetV8ContextHandler();
  virtual CefRefPtr<CefRenderHandler> GetRenderHandler();
  virtual CefRefPtr<CefDragHandler> GetDragHandler();
};
