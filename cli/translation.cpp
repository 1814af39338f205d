#include "translation.h"

#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <string>

namespace {

constexpr const char kDomain[] = "lmx-update";

// The folder of the running program.
std::string ProgramFolder() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    const std::string program(path, static_cast<std::size_t>(length));
    return program.substr(0, program.find_last_of('/'));
}

// The catalogs, found from where the program is rather than at a fixed
// path, so that a copy installed under any prefix or DESTDIR, or unpacked
// from the package, finds its own: a "locale" folder beside the program (the
// build tree), else the installed folder (LMX_LOCALEDIR_FROM_BINDIR, set by
// the build, is the way from the installed program's folder to it).
std::string CatalogFolder() {
    const std::string folder = ProgramFolder();
    const std::string besideProgram = folder + "/locale";
    struct stat status;
    if (stat(besideProgram.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return besideProgram;
    return folder + "/" LMX_LOCALEDIR_FROM_BINDIR;
}

}  // namespace

void StartTranslation() {
    std::setlocale(LC_ALL, "");
    bindtextdomain(kDomain, CatalogFolder().c_str());
    bind_textdomain_codeset(kDomain, "UTF-8");
    textdomain(kDomain);
}

const char* Tr(const char* english) { return gettext(english); }
