#pragma once

// The engine-wide settings record, read by the engine once when it starts. Each field except
// `size` is set from the engine switch named after it ("cache-path" sets `cache_path`).

#include <cstdint>

#include "engine/cef_graphics_implementation.h"
#include "engine/cef_log_severity.h"
#include "engine/cef_string_types.h"
#include "engine/cef_struct_base.h"

extern "C" {

struct cef_settings_t {
  // The size of the record as the engine's interface defines it: always 104.
  std::uint32_t size;
  // The engine runs its message loop on a thread of its own.
  bool multi_threaded_message_loop;
  // The folder of the engine's cache.
  cef_string_t cache_path;
  cef_string_t user_agent;
  cef_string_t product_version;
  cef_string_t locale;
  // The path of the engine's log file.
  cef_string_t log_file;
  // The lowest severity that is logged.
  LogSeverity log_severity;
  GraphicsImplementation graphics_implementation;
  std::uint32_t local_storage_quota;
  std::uint32_t session_storage_quota;
  // Flags for the script engine.
  cef_string_t javascript_flags;
};

}  // extern "C"

struct CefSettingsTraits {
  using struct_type = cef_settings_t;

  // The size value that the engine's interface defines for this record.
  static constexpr std::uint32_t SIZE_VALUE = 104;

  // Sets the size value; everything else of a new record is zero.
  static void Init(struct_type& record) { record.size = SIZE_VALUE; }

  static constexpr cef_string_t struct_type::*STRING_FIELDS[] = {
      &struct_type::cache_path, &struct_type::user_agent, &struct_type::product_version,
      &struct_type::locale,     &struct_type::log_file,   &struct_type::javascript_flags,
  };
};

using CefSettings = CefStructBase<CefSettingsTraits>;
