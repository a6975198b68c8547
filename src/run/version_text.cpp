#include "run/version_text.hpp"

#include <mysql.h>
#include <unicode/uversion.h>

#include "tabulon_version.hpp"
#include "text/unicode.hpp"

namespace tabulon {

std::string versionText() {
  UVersionInfo icu;
  u_getVersion(icu);
  char icu_text[U_MAX_VERSION_STRING_LENGTH];
  u_versionToString(icu, icu_text);

  std::string text = "tabulon ";
  text += kTabulonVersion;
  // The versions of the libraries loaded at run time, which may be newer
  // than those the tool was built against.
  text += "\nMariaDB Connector/C ";
  text += mysql_get_client_info();
  text += "\nUnicode " + unicodeVersion() + " (ICU " + icu_text + ")\n";
  return text;
}

}  // namespace tabulon
