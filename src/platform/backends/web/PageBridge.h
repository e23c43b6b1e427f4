// The calls into the page that bridge.js provides, and the one helper that takes a text they
// return. Only the web's own runtime files include this.
#pragma once

#include <optional>
#include <string>

extern "C" {
// Texts come back in memory from malloc (null for none); takeText frees them.
int pb_storage_is_browsers();
char* pb_storage_read(const char* name);
int pb_storage_write(const char* name, const char* text);
char* pb_storage_names(const char* prefix);
void pb_page_take_prefs(const char* json);
void pb_page_event_line(const char* line);
char* pb_page_remote_config();
char* pb_page_language();
char* pb_page_decimal_separator(const char* language);
void pb_page_vibrate(int milliseconds);
}

namespace pb::web {

// The text `text` points at, and frees it; empty for null.
std::optional<std::string> takeText(char* text);

}  // namespace pb::web
