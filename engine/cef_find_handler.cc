/*
 * Ignores search reports, interim and final alike, unless a derived handler overrides this.
 */
#include "engine/cef_find_handler.h"

void CefFindHandler::OnFindResult(CefRefPtr<CefBrowser>, int, int, bool) {}
