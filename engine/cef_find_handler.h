#pragma once

// Results of a search in a browser's page. The engine calls this on its own threads.

#include "engine/cef_base.h"
#include "engine/cef_browser.h"
#include "engine/cef_ref_ptr.h"

class CefFindHandler : public virtual CefBase {
 public:
  // Called with the number of matches found so far by the search `identifier`; `finalUpdate`
  // is true for its last report. The default does nothing.
  virtual void OnFindResult(CefRefPtr<CefBrowser> browser, int identifier, int count,
                            bool finalUpdate);
};
