/*
 * Picks a MIME type from the text after the last dot of a name and stores it as the "Content-Type"
 * header when none is there yet. The lookup is a linear scan of a constant table with a binary
 * default, so a name always yields some type.
 */
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_content_type.h"

#include <string.h>

#include "ua/api/log_impl/log_component/brix_c_sdk/brix_util.h"

namespace {

// One row of the lookup table. The extension is stored without its dot, because the lookup
// compares from the character after the dot.
struct ExtensionType {
  const char* extension;
  const char* type;
};

// First match wins.
constexpr ExtensionType kTypes[] = {
    {"html", "text/html"},
    {"htm", "text/html"},
    {"shtml", "text/html"},
    {"css", "text/css"},
    {"xml", "text/xml"},
    {"mml", "text/mathml"},
    {"txt", "text/plain"},
    {"jad", "text/vnd.sun.j2me.app-descriptor"},
    {"wml", "text/vnd.wap.wml"},
    {"htc", "text/x-component"},
    {"gif", "image/gif"},
    {"jpeg", "image/jpeg"},
    {"jpg", "image/jpeg"},
    {"png", "image/png"},
    {"tif", "image/tiff"},
    {"tiff", "image/tiff"},
    {"wbmp", "image/vnd.wap.wbmp"},
    {"ico", "image/x-icon"},
    {"jng", "image/x-jng"},
    {"bmp", "image/x-ms-bmp"},
    {"svg", "image/svg+xml"},
    {"svgz", "image/svg+xml"},
    {"webp", "image/webp"},
    {"js", "application/x-javascript"},
    {"atom", "application/atom+xml"},
    {"rss", "application/rss+xml"},
    {"jar", "application/java-archive"},
    {"war", "application/java-archive"},
    {"ear", "application/java-archive"},
    {"hqx", "application/mac-binhex40"},
    {"doc", "application/msword"},
    {"pdf", "application/pdf"},
    {"ps", "application/postscript"},
    {"eps", "application/postscript"},
    {"ai", "application/postscript"},
    {"rtf", "application/rtf"},
    {"xls", "application/vnd.ms-excel"},
    {"ppt", "application/vnd.ms-powerpoint"},
    {"wmlc", "application/vnd.wap.wmlc"},
    {"kml", "application/vnd.google-earth.kml+xml"},
    {"kmz", "application/vnd.google-earth.kmz"},
    {"7z", "application/x-7z-compressed"},
    {"cco", "application/x-cocoa"},
    {"jardiff", "application/x-java-archive-diff"},
    {"jnlp", "application/x-java-jnlp-file"},
    {"run", "application/x-makeself"},
    {"pl", "application/x-perl"},
    {"pm", "application/x-perl"},
    {"prc", "application/x-pilot"},
    {"pdb", "application/x-pilot"},
    {"rar", "application/x-rar-compressed"},
    {"rpm", "application/x-redhat-package-manager"},
    {"sea", "application/x-sea"},
    {"swf", "application/x-shockwave-flash"},
    {"sit", "application/x-stuffit"},
    {"tcl", "application/x-tcl"},
    {"tk", "application/x-tcl"},
    {"der", "application/x-x509-ca-cert"},
    {"pem", "application/x-x509-ca-cert"},
    {"crt", "application/x-x509-ca-cert"},
    {"xpi", "application/x-xpinstall"},
    {"xhtml", "application/xhtml+xml"},
    {"zip", "application/zip"},
    {"wgz", "application/x-nokia-widget"},
    {"bin", "application/octet-stream"},
    {"exe", "application/octet-stream"},
    {"dll", "application/octet-stream"},
    {"deb", "application/octet-stream"},
    {"dmg", "application/octet-stream"},
    {"eot", "application/octet-stream"},
    {"iso", "application/octet-stream"},
    {"img", "application/octet-stream"},
    {"msi", "application/octet-stream"},
    {"msp", "application/octet-stream"},
    {"msm", "application/octet-stream"},
    {"m3u8", "application/x-mpegURL"},
    {"apk", "application/vnd.android.package-archive"},
    {"mid", "audio/midi"},
    {"midi", "audio/midi"},
    {"kar", "audio/midi"},
    {"mp3", "audio/mpeg"},
    {"ogg", "audio/ogg"},
    {"m4a", "audio/x-m4a"},
    {"ra", "audio/x-realaudio"},
    {"3gpp", "video/3gpp"},
    {"3gp", "video/3gpp"},
    {"mp4", "video/mp4"},
    {"mpeg", "video/mpeg"},
    {"mpg", "video/mpeg"},
    {"mov", "video/quicktime"},
    {"webm", "video/webm"},
    {"flv", "video/x-flv"},
    {"m4v", "video/x-m4v"},
    {"mng", "video/x-mng"},
    {"asx", "video/x-ms-asf"},
    {"asf", "video/x-ms-asf"},
    {"wmv", "video/x-ms-wmv"},
    {"avi", "video/x-msvideo"},
    {"ts", "video/MP2T"},
};

// Used for a null name, a name without a dot and an extension that has no row.
constexpr char kDefaultType[] = "application/octet-stream";

}  // namespace

// The result points to a string constant, so it stays valid for the whole run and must not be
// freed.
const char* brix_content_type_of(const char* name) {
  // Only the last dot counts: "a.tar.gz" is looked up as "gz", which has no row and gets the
  // default. The search does not stop at slashes, so a dot in a folder name counts when the last
  // path segment has none.
  const char* dot = name ? strrchr(name, '.') : nullptr;
  if (!dot) return kDefaultType;
  for (const ExtensionType& t : kTypes) {
    // "PHOTO.JPG" compares "JPG" with "jpg" and gives "image/jpeg". A name that ends in a dot
    // compares an empty extension, which equals no row.
    if (brx_strcasecmp(dot + 1, t.extension) == 0) return t.type;
  }
  return kDefaultType;
}

void brix_set_content_type(const char* filename, const char* key,
                           brx_table* headers) {
  // A type the caller chose wins, so this has to run after the caller's headers are in the table.
  if (!headers || brx_table_get(headers, "Content-Type")) return;
  // The key is used only when filename is null. A filename "data" with the key "a.png" gives the
  // default type, not "image/png".
  const char* name = filename ? filename : key;
  if (!name) return;
  brx_table_add(headers, "Content-Type", brix_content_type_of(name));
}
