#pragma once

// The page the browser shows in place of a document that failed to load. It is plain HTML text
// built from the error code and the failed address alone, so every frame that fails gets the
// same page and nothing else about the browser can change it.

#include <cstdint>
#include <string>

// The engine's cache-miss error: a form's data is no longer in the cache, so its result page
// cannot be shown again without sending the form once more.
constexpr std::int32_t LOAD_ERROR_CACHE_MISS = -400;

// The page for a failed load, as UTF-8. LOAD_ERROR_CACHE_MISS gives the fixed "Expired Form
// Data" page, whatever the address. Every other code gives the "Load Failed" page, which quotes
// the UTF-8 address with its ampersands, angle brackets and double quotes written as character
// references (so the address shows literally and adds no markup) and the code in signed decimal.
std::string BuildErrorPage(std::int32_t errorCode, const std::string& failedUrl);
