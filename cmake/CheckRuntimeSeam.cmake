# Fails when a game file includes one of the runtime's private headers ("platform/...").
# Run by the build with -DFILES=<list> -DSTAMP=<file to touch when the check passes>.
set(found "")
foreach(file IN LISTS FILES)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]platform/")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    string(APPEND found "\n  ${file}: ${line}")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "The game may include only the runtime's public headers (include/pb/):${found}")
endif()
file(TOUCH "${STAMP}")
