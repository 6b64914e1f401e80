# Writes the Example kit preset (PRESET_IN) to PRESET_OUT with the example sounds at
# PRESET_EXAMPLES, an absolute folder, as a file URI. Run at configure time for the build tree and by the install step for
# the installed bundle, so the preset names the sounds wherever the bundle is copied.
foreach(var PRESET_IN PRESET_OUT PRESET_EXAMPLES)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "write_preset.cmake needs ${var}")
    endif()
endforeach()
# The characters a Turtle IRI cannot hold as they are, percent-encoded ('%' first).
set(uri "${PRESET_EXAMPLES}")
foreach(pair "%;%25" " ;%20" "<;%3C" ">;%3E" "\";%22" "{;%7B" "};%7D" "|;%7C" "^;%5E" "`;%60")
    list(GET pair 0 from)
    list(GET pair 1 to)
    string(REPLACE "${from}" "${to}" uri "${uri}")
endforeach()
string(REPLACE "\\" "%5C" uri "${uri}")
set(KIT_EXAMPLES_URI "file://${uri}")
configure_file("${PRESET_IN}" "${PRESET_OUT}" @ONLY)
