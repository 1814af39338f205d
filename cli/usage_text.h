#pragma once
// --help and --version.
extern const char kUsageText[];
extern const char kVersionText[];
