# The browser build links libraries built from Debian's sources by
# tools/web/build-libs.sh into DALGONA_WEB_PREFIX; this gives them the
# target names the desktop build gets from pkg-config and find_package.
set(DALGONA_WEB_PREFIX "$ENV{DALGONA_WEB_PREFIX}" CACHE PATH "Libraries built for the browser")
if(NOT EXISTS "${DALGONA_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "No browser libraries in '${DALGONA_WEB_PREFIX}': build them with tools/web.sh")
endif()
set(_web "${DALGONA_WEB_PREFIX}")

# name, include folders (;-list), libraries (;-list)
function(dalgona_web_library name includes libs)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  if(includes)
    target_include_directories(${name} SYSTEM INTERFACE ${includes})
  endif()
  if(libs)
    target_link_libraries(${name} INTERFACE ${libs})
  endif()
endfunction()

dalgona_web_library(PkgConfig::SDL2 "${_web}/include/SDL2" "${_web}/lib/libSDL2.a")
dalgona_web_library(PkgConfig::SDL2_TTF "${_web}/include/SDL2;${_web}/include/freetype2"
                    "${_web}/lib/libSDL2_ttf.a;${_web}/lib/libfreetype.a")
dalgona_web_library(PNG::PNG "${_web}/include" "${_web}/lib/libpng16.a;${_web}/lib/libz.a")
dalgona_web_library(OpenSSL::Crypto "${_web}/include" "${_web}/lib/libcrypto.a")
# Header-only: the Debian packages' headers, without the rest of /usr/include.
dalgona_web_library(nlohmann_json::nlohmann_json "${_web}/headers" "")
dalgona_web_library(Boost::headers "${_web}/headers" "")
# One thread in the page: nothing to link.
dalgona_web_library(Threads::Threads "" "")
