#include "page_observer.h"

#include <emscripten.h>

EM_JS(void, lmx_report_progress, (int percent), {
    if (Module['onProgress']) Module['onProgress'](percent);
});

void CPageObserver::OnProgress(int percent) {
    m_lastPercent = percent;
    lmx_report_progress(percent);
}
