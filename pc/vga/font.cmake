# The text mode's 8x16 code page 437 font, made at build time from Debian
# console fonts by a small host tool.
find_package(ZLIB REQUIRED)
# Uni2-VGA16 gives the letters and the box drawing; the pictographs of codes
# 01h-1Fh and 7Fh that it lacks come from FullGreek-VGA16, of the same design.
set(KALOSKOP_CONSOLEFONTS /usr/share/consolefonts CACHE PATH
  "Folder of the console fonts Uni2-VGA16.psf.gz and FullGreek-VGA16.psf.gz")
set(kaloskop_font_psf
  ${KALOSKOP_CONSOLEFONTS}/Uni2-VGA16.psf.gz
  ${KALOSKOP_CONSOLEFONTS}/FullGreek-VGA16.psf.gz)
foreach(psf ${kaloskop_font_psf})
  if(NOT EXISTS ${psf})
    message(FATAL_ERROR "${psf} is missing: install console-setup-linux, or set "
      "KALOSKOP_CONSOLEFONTS to the folder that holds the console fonts")
  endif()
endforeach()
add_executable(kaloskop_mkfont ${CMAKE_CURRENT_LIST_DIR}/mkfont/mkfont.cpp)
target_link_libraries(kaloskop_mkfont PRIVATE ZLIB::ZLIB)
set(kaloskop_font_cpp ${CMAKE_CURRENT_BINARY_DIR}/font_cp437.cpp)
add_custom_command(OUTPUT ${kaloskop_font_cpp}
  COMMAND kaloskop_mkfont ${kaloskop_font_cpp} ${kaloskop_font_psf}
  DEPENDS kaloskop_mkfont ${kaloskop_font_psf}
  COMMENT "Making the 8x16 text font"
  VERBATIM)
target_sources(kaloskop_pc PRIVATE ${kaloskop_font_cpp})
