# The text mode's 8x16 code page 437 font, made at build time from Debian
# console fonts by a small host tool.
find_package(ZLIB REQUIRED)
# Uni2-VGA16 gives the letters and the box drawing; the pictographs of codes
# 01h-1Fh and 7Fh that it lacks come from FullGreek-VGA16, of the same design.
set(kaloskop_font_psf
  /usr/share/consolefonts/Uni2-VGA16.psf.gz
  /usr/share/consolefonts/FullGreek-VGA16.psf.gz)
add_executable(kaloskop_mkfont ${CMAKE_CURRENT_LIST_DIR}/mkfont/mkfont.cpp)
target_link_libraries(kaloskop_mkfont PRIVATE ZLIB::ZLIB)
set(kaloskop_font_cpp ${CMAKE_CURRENT_BINARY_DIR}/font_cp437.cpp)
add_custom_command(OUTPUT ${kaloskop_font_cpp}
  COMMAND kaloskop_mkfont ${kaloskop_font_cpp} ${kaloskop_font_psf}
  DEPENDS kaloskop_mkfont ${kaloskop_font_psf}
  COMMENT "Making the 8x16 text font"
  VERBATIM)
target_sources(kaloskop_pc PRIVATE ${kaloskop_font_cpp})
