#pragma once

// The context menu of a browser. The engine calls these on its own threads. Each method's
// default leaves the engine's own menu in place.

#include "engine/cef_base.h"
#include "engine/cef_browser.h"
#include "engine/cef_menu_info.h"
#include "engine/cef_ref_ptr.h"
#include "engine/cef_string.h"

class CefMenuHandler : public virtual CefBase {
 public:
  // Called before the context menu described by `menuInfo` is shown. Returning true means the
  // handler dealt with it and the engine shows no menu; the default returns false.
  virtual bool OnBeforeMenu(CefRefPtr<CefBrowser> browser, const CefMenuInfo& menuInfo);

  // Called for each entry of the engine's menu; the handler may change `label`. The default
  // leaves it.
  virtual void GetMenuLabel(CefRefPtr<CefBrowser> browser, int menuId, CefString& label);

  // Called when the user picks entry `menuId`. Returning true means the handler carried it out;
  // the default returns false and the engine does.
  virtual bool OnMenuAction(CefRefPtr<CefBrowser> browser, int menuId);
};
