#pragma once
// Messages in the user's language: gettext's catalog "lmx-update" when the
// locale asks for one we carry (Japanese), English otherwise.

// Takes the locale from the environment and finds the catalogs: in the
// "locale" folder beside the program (build tree), else where the program's
// installation put them.
void StartTranslation();

// The text in the user's language; `english` itself when there is none.
const char* Tr(const char* english) __attribute__((format_arg(1)));

// Marks a text that is translated where it is shown, not where it is
// defined, so that the catalog's extraction finds it.
#define N_(english) english
