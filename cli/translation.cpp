#include "translation.h"

#include <libintl.h>
#include <unistd.h>

#include <clocale>
#include <string>

namespace {

constexpr const char kDomain[] = "lmx-update";

// The folder of the running program: the catalogs travel with it, in the
// build tree as in an installed copy.
std::string ProgramFolder() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    const std::string program(path, static_cast<std::size_t>(length));
    return program.substr(0, program.find_last_of('/'));
}

}  // namespace

void StartTranslation() {
    std::setlocale(LC_ALL, "");
    const std::string catalogs = ProgramFolder() + "/locale";
    bindtextdomain(kDomain, catalogs.c_str());
    bind_textdomain_codeset(kDomain, "UTF-8");
    textdomain(kDomain);
}

const char* Tr(const char* english) { return gettext(english); }
