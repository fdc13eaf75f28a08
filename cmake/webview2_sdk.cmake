# The WebView2 SDK for the Windows build: Microsoft.Web.WebView2 from NuGet at one pinned version,
# restored by the dotnet SDK into the build folder, or taken from VELK_WEBVIEW2_SDK_DIR for a build
# without the registry. Defines the interface target webview2_sdk (WebView2.h as a system header,
# with our own EventToken.h beside it) and VELK_WEBVIEW2_LOADER_DLL, the loader the launcher
# carries beside its executable. The Linux build never includes this.

# The oldest version the registry serves here: the runtime a player needs must be at least as new
# as the SDK the binding was built with, so the oldest one that has every interface the binding
# uses reaches the most machines.
set(VELK_WEBVIEW2_VERSION 1.0.2903.40)
set(VELK_WEBVIEW2_SDK_DIR "" CACHE PATH
    "An already-restored Microsoft.Web.WebView2 package folder (holding build/native); empty: restore it with dotnet")

if(VELK_WEBVIEW2_SDK_DIR)
  set(velk_webview2_package ${VELK_WEBVIEW2_SDK_DIR})
else()
  set(velk_webview2_restore ${CMAKE_BINARY_DIR}/webview2-sdk)
  set(velk_webview2_package
      ${velk_webview2_restore}/packages/microsoft.web.webview2/${VELK_WEBVIEW2_VERSION})
  if(NOT EXISTS ${velk_webview2_package}/build/native/include/WebView2.h)
    find_program(VELK_DOTNET dotnet)
    if(NOT VELK_DOTNET)
      message(FATAL_ERROR "The Windows build restores the WebView2 SDK with dotnet, which is not "
                          "installed (scripts/install-deps.sh), or set VELK_WEBVIEW2_SDK_DIR to "
                          "a restored Microsoft.Web.WebView2 ${VELK_WEBVIEW2_VERSION} folder")
    endif()
    # A project for the SDK's own framework, so the restore needs nothing but the one package.
    execute_process(COMMAND ${VELK_DOTNET} --version OUTPUT_VARIABLE velk_dotnet_version
                    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE velk_dotnet_result)
    string(REGEX MATCH "^[0-9]+" velk_dotnet_major "${velk_dotnet_version}")
    if(NOT velk_dotnet_result EQUAL 0 OR NOT velk_dotnet_major)
      message(FATAL_ERROR "dotnet --version answered '${velk_dotnet_version}'")
    endif()
    file(WRITE ${velk_webview2_restore}/restore.csproj
"<Project Sdk=\"Microsoft.NET.Sdk\">
  <PropertyGroup>
    <TargetFramework>net${velk_dotnet_major}.0</TargetFramework>
  </PropertyGroup>
  <ItemGroup>
    <PackageDownload Include=\"Microsoft.Web.WebView2\" Version=\"[${VELK_WEBVIEW2_VERSION}]\" />
  </ItemGroup>
</Project>
")
    # Everything dotnet and NuGet write stays in the build folder: their home (NuGet's default
    # configuration and HTTP cache go below HOME, dotnet's first-use marks below DOTNET_CLI_HOME),
    # the package cache, no telemetry and no first-run banner. A source of the user's own NuGet
    # configuration is therefore not used; VELK_WEBVIEW2_SDK_DIR serves a build without it.
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env
              DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1
              HOME=${velk_webview2_restore}/home
              DOTNET_CLI_HOME=${velk_webview2_restore}/home
              NUGET_PACKAGES=${velk_webview2_restore}/packages
              ${VELK_DOTNET} restore restore.csproj --packages ${velk_webview2_restore}/packages
      WORKING_DIRECTORY ${velk_webview2_restore}
      RESULT_VARIABLE velk_restore_result
      OUTPUT_VARIABLE velk_restore_output ERROR_VARIABLE velk_restore_output)
    if(NOT velk_restore_result EQUAL 0)
      message(FATAL_ERROR "Restoring Microsoft.Web.WebView2 ${VELK_WEBVIEW2_VERSION} failed:\n"
                          "${velk_restore_output}")
    endif()
  endif()
endif()

set(velk_webview2_native ${velk_webview2_package}/build/native)
if(NOT EXISTS ${velk_webview2_native}/include/WebView2.h
   OR NOT EXISTS ${velk_webview2_native}/x64/WebView2Loader.dll)
  message(FATAL_ERROR "${velk_webview2_package} holds no build/native/include/WebView2.h and "
                      "build/native/x64/WebView2Loader.dll")
endif()
# A cache entry, so the tests and the module (made from the top folder) see it too.
set(VELK_WEBVIEW2_LOADER_DLL ${velk_webview2_native}/x64/WebView2Loader.dll CACHE INTERNAL
    "WebView2Loader.dll of the restored SDK")

# WebView2.h warns of MSVC's pragmas, so it is a system header; it includes "EventToken.h", which
# MinGW-w64 lacks and engine/webview2 supplies, checked with the project's warnings.
add_library(webview2_sdk INTERFACE)
target_include_directories(webview2_sdk SYSTEM INTERFACE ${velk_webview2_native}/include)
target_include_directories(webview2_sdk INTERFACE ${CMAKE_SOURCE_DIR}/engine/webview2)

# The runtime version the SDK was made for, which the environment options name as the oldest
# runtime they accept, as the SDK's own options object does.
file(STRINGS ${velk_webview2_native}/include/WebView2EnvironmentOptions.h velk_webview2_target
     REGEX "#define CORE_WEBVIEW_TARGET_PRODUCT_VERSION L\"[0-9.]+\"")
string(REGEX MATCH "[0-9][0-9.]+" VELK_WEBVIEW2_TARGET_VERSION "${velk_webview2_target}")
if(NOT VELK_WEBVIEW2_TARGET_VERSION)
  message(FATAL_ERROR "WebView2EnvironmentOptions.h names no CORE_WEBVIEW_TARGET_PRODUCT_VERSION")
endif()
