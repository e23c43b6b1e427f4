# Writes the site's service worker (OUTPUT) from its template (TEMPLATE): the cache's name is
# derived from the content of every file of the site folder (SITE), and those files are the
# list the worker caches on install. The worker itself and remote-config.json (fetched from the
# network first) stay out of the list.
#
#   cmake -DSITE=dir -DTEMPLATE=web/sw.js -DOUTPUT=dir/sw.js -P WebServiceWorker.cmake
file(GLOB site_files RELATIVE "${SITE}" "${SITE}/*")
list(SORT site_files)
set(digest_input "")
set(cache_files "'./'")
foreach(name ${site_files})
  if(IS_DIRECTORY "${SITE}/${name}" OR name STREQUAL "sw.js" OR name STREQUAL "remote-config.json"
     OR name MATCHES "^\\.")
    continue()
  endif()
  file(SHA256 "${SITE}/${name}" file_digest)
  string(APPEND digest_input "${name} ${file_digest}\n")
  string(APPEND cache_files ", '${name}'")
endforeach()
file(READ "${TEMPLATE}" template_text)
string(APPEND digest_input "${template_text}")
string(SHA256 site_digest "${digest_input}")
string(SUBSTRING "${site_digest}" 0 16 PINBOUNCE_CACHE_VERSION)
set(PINBOUNCE_CACHE_FILES "${cache_files}")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
